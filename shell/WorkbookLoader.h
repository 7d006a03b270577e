#pragma once
// Turning a workbook file into what the window lists and converts. Runs on a worker
// thread; it touches no widget.

#include <FormatReader.h>
#include <Progress.h>

#include <QString>

#include <memory>
#include <mutex>

#include <string>
#include <vector>

namespace vellorin {

class WorkbookSource;

// The file types the open dialog offers, as an extension list ("xls;xml"). Every
// format the loader reads is named here, and only here.
inline const QString WorkbookExtensions = QStringLiteral("xlsx;xlsm;xltx;xltm;xml;xls");

struct LoadedWorkbook {
    std::vector<std::string> Sheets;     // worksheet texts, workbook order
    std::vector<std::string> SheetNames; // display name of each entry of Sheets
    std::string RawStyles;               // the styles text, empty when there is none
    // The workbook-level names that refer to each entry of Sheets. They are read when the
    // workbook is, so the whole text need not be kept beside its worksheets.
    std::vector<LossReport> SheetNameLosses;
    // A workbook a format reader translates (an .xlsx package, an .xls compound file) is kept
    // as it is: a worksheet is translated only when it is converted, so Sheets holds one empty
    // entry per worksheet and RawStyles stays empty.
    std::shared_ptr<WorkbookSource> Source;
    std::shared_ptr<std::mutex> SourceLock; // conversions of one such workbook take turns
};

// A copy of a text that may be huge, in memory that takes few page faults to fill.
std::string CopyOfText(const std::string& text);

// The styles text and the worksheet text that converting worksheet `index` needs.
// `progress` follows the reading of a package's worksheet.
SheetTexts TextsOfWorksheet(const LoadedWorkbook& workbook, std::size_t index,
                            const Progress& progress = {});

// Reads the file and cuts it into worksheets and styles. Throws std::runtime_error
// naming the reason when the file cannot be read or decoded, std::bad_alloc when memory
// runs out. A file holding no worksheets is returned with empty lists. `progress` follows
// the reading of the file and, for a 2003 text, its normalising and the cutting out of its
// worksheets, as one rising share; a package's worksheets are read as they are converted.
LoadedWorkbook LoadWorkbook(const QString& path, const Progress& progress = {});

} // namespace vellorin
