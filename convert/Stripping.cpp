// Reducing a worksheet text to its rows, and reading its Column elements.

#include "ElementCutter.h"
#include "TWorksheet.h"
#include "TagReader.h"
#include "TextOps.h"

namespace vellorin {

void TWorksheet::StripWorksheet(SheetText& text, Piece piece) {
    if (piece != Piece::Tail) {
        const std::size_t open = text.Find(Marker("<Worksheet "));
        const std::size_t tagEnd = text.View().find('>', open == npos ? 0 : open + 1);
        if (tagEnd != npos) {
            text.Erase(0, tagEnd + 1);
        }
    }
    if (piece != Piece::Head) {
        const std::size_t close = text.Find(Marker("</Worksheet>"));
        text.Truncate(close == npos ? 0 : close);
    }
}

void TWorksheet::StripTable(SheetText& text, Piece piece) {
    if (piece != Piece::Tail) {
        const std::size_t open = text.Find(Marker("<Table "));
        const std::size_t tagEnd = text.View().find('>', open == npos ? 0 : open + 1);
        if (tagEnd != npos) {
            // Without attributes the start tag is not "<Table ", and everything up to the
            // first ">" goes, which is that tag when the table comes first.
            const std::size_t from = open == npos ? 0 : open;
            text.Erase(from, tagEnd + 1 - from);
        }
    }
    if (piece != Piece::Head) {
        constexpr std::string_view kClose = "</Table>";
        const std::size_t close = text.Find(Marker(kClose));
        if (close != npos) {
            text.Erase(close, kClose.size());
        }
    }
}

void TWorksheet::StripColumns(SheetText& text) {
    CutElements(text, "<Column ", "/>", [this](std::string_view element) { AddColumn(element); });
}

void TWorksheet::AddColumn(std::string_view element) {
    structColumn record;
    std::int64_t index = 0;
    record.Col = ColumnNumber(element, "ss:Index=", index) ? index : AddSaturated(mLastColumn, 1);
    ColumnNumber(element, "ss:Width=", record.Width);
    ColumnNumber(element, "ss:Span=", record.Span);

    // Records exist only for worksheet columns 1 to MaxWorksheetColumn; a span stops there.
    // A worksheet has no more columns than that, so records beyond that many can only
    // define columns again: they are not kept, or elements that each restart at a low
    // ss:Index with a wide span would multiply a small text into gigabytes.
    const std::int64_t first = record.Col;
    const std::int64_t last = AddSaturated(first, record.Span > 0 ? record.Span : 0);
    mLastColumn = last;
    const std::int64_t from = std::max<std::int64_t>(first, 1);
    const std::int64_t to = std::min<std::int64_t>(last, MaxWorksheetColumn);
    constexpr auto kMostRecords = static_cast<std::size_t>(MaxWorksheetColumn);
    for (std::int64_t col = from; col <= to && Cols.size() < kMostRecords; ++col) {
        record.Col = col;
        Cols.push_back(record);
    }
}

void TWorksheet::StripNames(SheetText& text) {
    constexpr std::string_view kClose = "</Names>";
    const std::size_t open = text.Find(Marker("<Names>"));
    if (open == npos) {
        return;
    }
    const std::size_t close = text.Find(Marker(kClose), open + 1);
    if (close != npos) {
        text.Erase(open, close + kClose.size() - open);
    }
}

void TWorksheet::StripWorksheetOptions(SheetText& text) {
    constexpr std::string_view kClose = "</WorksheetOptions>";
    const std::size_t open = text.Find(Marker("<WorksheetOptions "));
    if (open == npos) {
        return;
    }
    const std::size_t close = text.Find(Marker(kClose), open + 1);
    if (close != npos) {
        text.Erase(open, close + kClose.size() - open);
    }
}

void TWorksheet::StripAutoHeight(SheetText& text) {
    constexpr Marker kAutoHeight(" ss:AutoFitHeight=\"0\"");
    text.RemoveAll(kAutoHeight);
}

} // namespace vellorin
