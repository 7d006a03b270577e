#include "WorkbookLoader.h"

#include <FileText.h>
#include <Package.h>
#include <WorkbookScan.h>
#include <WorkbookSource.h>

#include <QFile>

namespace vellorin {

namespace {

bool IsContainer(std::string_view bytes) {
    // Zip packages (.xlsx and relatives, .ods) and compound files (.xls) go to the package
    // reader, which reads the former and names the latter.
    constexpr std::string_view compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return xlsx::Package::LooksLikeZip(bytes) || bytes.substr(0, compound.size()) == compound;
}

} // namespace

LoadedWorkbook LoadWorkbook(const QString& path) {
    const std::string fileName = QFile::encodeName(path).toStdString();
    std::string bytes = ReadWholeFile(fileName);
    if (IsContainer(bytes)) {
        LoadedWorkbook workbook;
        workbook.Package =
            std::make_shared<WorkbookSource>(WorkbookSource::Open(std::move(bytes), fileName));
        workbook.PackageLock = std::make_shared<std::mutex>();
        workbook.SheetNames = workbook.Package->SheetNames();
        workbook.Sheets.resize(workbook.SheetNames.size());
        return workbook;
    }
    WorkbookScan scan = ScanWorkbook(WorkbookTextFromBytes(std::move(bytes)));
    return {std::move(scan.RawFileText),
            std::move(scan.Sheets),
            std::move(scan.SheetNames),
            std::move(scan.RawStyles),
            nullptr,
            nullptr};
}

WorksheetTexts TextsOfWorksheet(const LoadedWorkbook& workbook, std::size_t index) {
    if (workbook.Package) {
        const std::lock_guard<std::mutex> lock(*workbook.PackageLock);
        WorkbookSource::SheetTexts texts = workbook.Package->Sheet(index);
        return {std::move(texts.Styles), std::move(texts.Sheet), std::move(texts.PackageLosses)};
    }
    return {workbook.RawStyles, workbook.Sheets.at(index), {}};
}

} // namespace vellorin
