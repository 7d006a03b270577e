// Zip packages: the .xlsx family, read by xlsx/, and binary workbooks (.xlsb, whose workbook
// part is workbook.bin), read by xlsb/; an OpenDocument spreadsheet is named and refused.

#include "WorkbookFormats.h"

#include "Package.h"
#include "TranslatingReader.h"
#include "XlsbWorkbook.h"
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

Translation TranslateXlsb(xlsb::XlsbWorkbook& workbook, std::size_t i, const Progress& progress,
                          const xlsx::TextSink* sink) {
    xlsb::XlsbWorkbook::Texts texts = workbook.Worksheet(i, progress, sink);
    return {std::move(texts.Styles), std::move(texts.Sheet)};
}

} // namespace

std::unique_ptr<FormatReader> OpenZipPackage(FileBytes bytes, const std::string& fileName,
                                             const Progress&) {
    xlsx::Package package(std::move(bytes), fileName);
    if (package.Has("mimetype") && !package.Has("[Content_Types].xml")) {
        throw std::runtime_error("this is an OpenDocument spreadsheet (.ods)" +
                                 std::string(SaveAsAdvice));
    }
    if (xlsb::XlsbWorkbook::IsBinaryWorkbook(package)) {
        return std::make_unique<TranslatingReader<xlsb::XlsbWorkbook, TranslateXlsb>>(
            xlsb::XlsbWorkbook(std::move(package)));
    }
    return std::make_unique<TranslatingReader<xlsx::XlsxWorkbook, TranslateXlsx>>(
        xlsx::XlsxWorkbook(std::move(package)));
}

} // namespace vellorin
