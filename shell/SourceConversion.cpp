#include "SourceConversion.h"

#include "CodeDocumentLayout.h"
#include "KxUtils.h"

#include <TWorksheet.h>

#include <future>

namespace vellorin {

namespace {

std::string SourceOf(SheetTexts texts) {
    TWorksheet converter;
    converter.Convert(std::move(texts.Sheet), std::move(texts.Styles)); // its own copy
    return KxUtils::ASCII(converter.SourceCode());
}

} // namespace

ConvertedSource ConvertWorksheet(const LoadedWorkbook& workbook, std::size_t index) {
    if (workbook.Package) {
        // The package's texts exist only for this conversion: the report reads them first.
        SheetTexts texts = TextsOfWorksheet(workbook, index);
        LossReport losses = WorksheetReport(texts);
        ConvertedSource source = DecodeSource(SourceOf(std::move(texts)));
        source.Losses = std::move(losses);
        return source;
    }
    // The report reads the workbook's own texts on a second thread while the converter
    // parses its copy, so the code is not kept waiting for it.
    std::future<LossReport> losses = std::async(std::launch::async, [&workbook, index] {
        return WorksheetReport(workbook.Sheets.at(index), workbook.RawStyles);
    });
    ConvertedSource source = DecodeSource(SourceOf(TextsOfWorksheet(workbook, index)));
    source.Losses = losses.get();
    return source;
}

ConvertedSource DecodeSource(std::string bytes) {
    ConvertedSource source;
    QString text;
    source.Encoding = SourceEncoding::DecodeInto(bytes, text);
    source.LineEnd =
        bytes.find("\r\n") != std::string::npos ? QStringLiteral("\r\n") : QStringLiteral("\n");
    source.Grouped = CodeDocumentLayout::GroupLines(std::move(text));
    source.Bytes = std::move(bytes);
    return source;
}

} // namespace vellorin
