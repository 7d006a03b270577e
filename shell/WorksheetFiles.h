#pragma once
// Every worksheet of a workbook saved as generated source, one file each, as the command
// line's --all -o FOLDER writes them. Runs on a worker thread; it touches no widget.

#include <Progress.h>
#include <SheetFileName.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vellorin {

struct SavedWorksheets {
    QStringList Written; // the names of the files written, in workbook order
    QStringList Failed;  // "worksheet: reason" for each one that could not be written
    bool Stopped = false;
};

// Reads the workbook at `path` through the door and writes the source of each worksheet into
// `folder`, each file written whole or not at all. A worksheet that fails is noted and the
// rest are still written. `stop` is looked at between worksheets; `progress` is given the
// worksheet's number (from 1), the count and its name, and returns the progress to follow
// its conversion. Throws std::runtime_error when the workbook cannot be read.
SavedWorksheets SaveEveryWorksheet(
    const QString& path, const QString& folder, const std::atomic<bool>& stop,
    const std::function<Progress(std::size_t number, std::size_t count)>& progress = {});

} // namespace vellorin
