#include "WorkbookLoader.h"

#include <FileText.h>
#include <HugePages.h>
#include <WorkbookScan.h>
#include <WorkbookSource.h>

#include <QFile>

namespace vellorin {

namespace {

// The share of opening a 2003 text spent reading the file, the rest going to the scan: on a
// generated workbook of 200 MB the reading takes a fifth to a quarter (50 to 80 ms of 230 to
// 300).
constexpr double kReadingShare = 0.25;

} // namespace

LoadedWorkbook LoadWorkbook(const QString& path, const Progress& progress) {
    const std::string fileName = QFile::encodeName(path).toStdString();
    std::string bytes =
        ReadWholeFile(fileName, DefaultInputLimit(), StepOf(progress, 0, kReadingShare));
    // Every format but the 2003 text goes to its reader at the front door.
    if (!WorkbookSource::IsSpreadsheetText(bytes)) {
        LoadedWorkbook workbook;
        workbook.Source =
            std::make_shared<WorkbookSource>(WorkbookSource::Open(std::move(bytes), fileName));
        workbook.SourceLock = std::make_shared<std::mutex>();
        workbook.SheetNames = workbook.Source->SheetNames();
        workbook.Sheets.resize(workbook.SheetNames.size());
        return workbook;
    }
    WorkbookScan scan =
        ScanWorkbook(WorkbookTextFromBytes(std::move(bytes)), StepOf(progress, kReadingShare, 1));
    LoadedWorkbook workbook;
    for (const std::string& name : scan.SheetNames) {
        workbook.SheetNameLosses.push_back(WorkbookNamesOf(scan.RawFileText, name));
    }
    workbook.Sheets = std::move(scan.Sheets);
    workbook.SheetNames = std::move(scan.SheetNames);
    workbook.RawStyles = std::move(scan.RawStyles);
    return workbook;
}

std::string CopyOfText(const std::string& text) {
    std::string copy;
    ReserveLarge(copy, text.size());
    AppendInSlices(copy, text);
    return copy;
}

SheetTexts TextsOfWorksheet(const LoadedWorkbook& workbook, std::size_t index,
                            const Progress& progress) {
    if (workbook.Source) {
        const std::lock_guard<std::mutex> lock(*workbook.SourceLock);
        return workbook.Source->Sheet(index, progress);
    }
    return {CopyOfText(workbook.RawStyles), CopyOfText(workbook.Sheets.at(index)), {}};
}

} // namespace vellorin
