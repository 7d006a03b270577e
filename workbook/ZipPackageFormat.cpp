// Zip packages: the .xlsx family, read by xlsx/; an OpenDocument spreadsheet is named and
// refused.

#include "WorkbookFormats.h"

#include "Package.h"
#include "TranslatingReader.h"
#include "XlsxWorkbook.h"

#include <stdexcept>

namespace vellorin {

namespace {

Translation TranslateXlsx(xlsx::XlsxWorkbook& workbook, std::size_t i, const Progress& progress,
                          const xlsx::TextSink* sink) {
    xlsx::TranslatedWorksheet sheet = workbook.Worksheet(i, progress, sink);
    std::string styles = workbook.StylesText() + sheet.MergedStyles;
    return {std::move(styles), std::move(sheet)};
}

} // namespace

std::unique_ptr<FormatReader> OpenZipPackage(FileBytes bytes, const std::string& fileName,
                                             const Progress&) {
    xlsx::Package package(std::move(bytes), fileName);
    if (package.Has("mimetype") && !package.Has("[Content_Types].xml")) {
        throw std::runtime_error("this is an OpenDocument spreadsheet (.ods)" +
                                 std::string(SaveAsAdvice));
    }
    return std::make_unique<TranslatingReader<xlsx::XlsxWorkbook, TranslateXlsx>>(
        xlsx::XlsxWorkbook(std::move(package)));
}

} // namespace vellorin
