#include "SourceConversion.h"

#include "CodeDocumentLayout.h"
#include "KxUtils.h"

#include <TWorksheet.h>

namespace vellorin {

ConvertedSource ConvertWorksheet(WorksheetTexts texts) {
    // The report reads the same texts the converter is about to take over.
    LossReport losses = LossReport::Compute(texts.Sheet, texts.Styles);
    losses.Add(texts.PackageLosses);
    TWorksheet converter;
    converter.Convert(std::move(texts.Sheet), std::move(texts.Styles)); // its own copy
    ConvertedSource source = DecodeSource(KxUtils::ASCII(converter.SourceCode()));
    source.Losses = std::move(losses);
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
