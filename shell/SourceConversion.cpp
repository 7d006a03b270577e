#include "SourceConversion.h"

#include "CodeDocumentLayout.h"
#include "KxUtils.h"

#include <TWorksheet.h>

namespace vellorin {

ConvertedSource ConvertWorksheet(std::string styles, std::string sheet) {
    TWorksheet converter;
    converter.SetStyleSheet(std::move(styles));
    converter.SetSheetConsumed(std::move(sheet)); // its own copy: parsed where it lies
    return DecodeSource(KxUtils::ASCII(converter.SourceCode()));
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
