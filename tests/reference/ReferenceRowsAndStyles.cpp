// The reference TWorksheet: rows and cells, then the styles the cells use.

#include "ReferenceWorksheet.h"

#include <algorithm>

namespace vellorin::reference {

using namespace text;

void Worksheet::DoTheRows(const std::string& text) {
    std::vector<std::string> pieces;
    Int p = Find(text, "<Row");
    pieces.push_back(p == 0 ? text : Before(text, p));
    while (p > 0) {
        const Int q = Find(text, "<Row", p + 1);
        pieces.push_back(q == 0 ? From(text, p) : Mid(text, p, q - p));
        p = q;
    }
    for (auto& piece : pieces) {
        piece = RemoveAll(piece, "</Row>");
    }
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [](const std::string& piece) { return piece.empty(); }),
                 pieces.end());

    Int row = 0;
    for (const auto& piece : pieces) {
        row = SaturatingAdd(row, 1);
        if (SameText(piece, "<Row/>")) {
            continue;
        }
        std::string content;
        const Int m = Find(piece, "Row ss:Index");
        if (m > 0) {
            row = NumberAtStart(ValueAfter(piece, m, 14));
            content = After(piece, Find(piece, ">"));
        } else {
            content = RemoveFirst(piece, "<Row>");
        }
        WalkCells(content, row);
    }
}

void Worksheet::WalkCells(std::string content, Int row) {
    Int col = 0;
    while (!content.empty()) {
        const Int g = Find(content, "<Cell");
        if (g == 0) {
            return;
        }
        const std::string s = From(content, g);
        const Int h = Find(s, ">");
        if (h == 0) {
            return;
        }
        std::string element;
        std::string marker;
        if (Mid(s, h - 1, 1) == "/") {
            element = Left(s, h);
            marker = "/>";
        } else {
            const Int k = Find(s, "</Cell>");
            if (k == 0) {
                return;
            }
            element = Left(s, k + 6);
            marker = "</Cell>";
        }
        col = SaturatingAdd(col, 1);
        AddCell(element, row, col);
        const structCell& last = L.Cells.back();
        col = SaturatingAdd(last.Col, last.MergeAcross);
        content = From(content, Find(content, marker) + Len(marker));
    }
}

namespace {

// Rich text keeps its visible text: every run from a "<" to the next ">" (or to the
// end) goes.
std::string WithoutTags(const std::string& value) {
    std::string rest = value;
    std::string visible;
    for (Int p = Find(rest, "<"); p > 0; p = Find(rest, "<")) {
        visible += Before(rest, p);
        const Int q = Find(rest, ">", p);
        rest = q == 0 ? "" : After(rest, q);
    }
    return visible + rest;
}

} // namespace

void Worksheet::AddCell(const std::string& element, Int row, Int col) {
    structCell record;
    record.Row = row;
    record.Col = col;

    std::string dataPart;
    std::string attributePart;
    // The cell's data element, or else its prefixed form (rich text) when it stands
    // before any comment, whose own prefixed data element is not the cell's value.
    std::string open = "<Data";
    std::string close = "</Data>";
    Int u = Find(element, open);
    if (u == 0) {
        const Int prefixed = Find(element, "<ss:Data");
        const Int comment = Find(element, "<Comment");
        if (prefixed > 0 && (comment == 0 || comment > prefixed)) {
            open = "<ss:Data";
            close = "</ss:Data>";
            u = prefixed;
        }
    }
    if (u >= 1) {
        dataPart = RemoveFirst(CutBefore(From(element, u), close), open + " ");
        const Int w = Find(element, close, u);
        std::string joined =
            w > 0 ? Before(element, u) + From(element, w + Len(close)) : Before(element, u);
        attributePart = RemoveFirst(RemoveFirst(joined, "<Cell "), "</Cell>");
    } else {
        attributePart = element;
        attributePart = RemoveFirst(attributePart, "<Cell ");
        attributePart = RemoveFirst(attributePart, "<Cell");
        attributePart = RemoveFirst(attributePart, "</Cell>");
        attributePart = RemoveFirst(attributePart, "/>");
    }

    std::string type;
    std::string data;
    if (!dataPart.empty()) {
        const Int v = Find(dataPart, "ss:Type");
        if (v >= 1) {
            type = QuotedValue(dataPart, v);
        }
        const Int y = Find(dataPart, ">");
        data = From(dataPart, y + 1);
        if (Contains(data, "<")) {
            data = WithoutTags(data);
        }
    } else {
        data = "0";
        type = "Number";
    }

    std::string formula;
    if (const Int v = Find(attributePart, "ss:Index"); v >= 1) {
        record.Col = NumberAtStart(QuotedValue(attributePart, v));
    }
    if (const Int v = Find(attributePart, "ss:StyleID"); v >= 1) {
        record.Style = CutToCapacity(QuotedValue(attributePart, v), structCell::StyleCapacity);
    }
    if (const Int v = Find(attributePart, "ss:MergeAcross"); v >= 1) {
        record.MergeAcross = NumberAtStart(QuotedValue(attributePart, v));
    }
    if (const Int v = Find(attributePart, "ss:MergeDown"); v >= 1) {
        record.MergeDown = NumberAtStart(QuotedValue(attributePart, v));
    }
    if (const Int v = Find(attributePart, "ss:Formula"); v >= 1) {
        record.Formula = CutToCapacity(QuotedValue(attributePart, v), structCell::FormulaCapacity);
    }
    if (!record.Formula.empty()) {
        data.clear();
    }
    record.Type = CutToCapacity(type, structCell::TypeCapacity);
    record.Data = CutToCapacity(data, structCell::DataCapacity);
    L.Cells.push_back(record);
}

void Worksheet::CalculateStylesRequired() {
    std::vector<std::string> ids;
    for (const auto& cell : L.Cells) {
        bool add = true;
        for (const auto& entry : ids) {
            if (cell.Style.empty()) {
                add = false;
                break;
            }
            if (SameText(cell.Style, entry)) {
                add = false;
                break;
            }
        }
        if (add) {
            ids.push_back(cell.Style);
        }
    }
    for (std::size_t i = ids.size(); i-- > 0;) {
        if (ids[i].empty()) {
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (!ids.empty()) {
        DoStyles(ids);
    }
}

void Worksheet::DoStyles(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        L.Styles.push_back(ReturnNewStyle(id));
    }
}

std::string Worksheet::GetStyle(const std::string& id) const {
    const std::string fragment = "<Style ss:ID=\"" + id + "\"";
    const Int p = Find(mStyleSheet, fragment);
    if (p == 0) {
        return "";
    }
    return CutBefore(From(mStyleSheet, p), "</Style>");
}

structStyle Worksheet::ReturnNewStyle(const std::string& id) const {
    std::vector<std::string> ids{id};
    std::vector<std::string> texts{GetStyle(id)};
    for (;;) {
        const std::string& text = texts.back();
        const Int m = Find(text, "ss:Parent");
        if (m == 0) {
            break;
        }
        const std::string parent = ValueAfter(text, m, 11);
        const bool resolving = std::any_of(
            ids.begin(), ids.end(), [&](const std::string& x) { return SameText(x, parent); });
        if (resolving) {
            break;
        }
        ids.push_back(parent);
        texts.push_back(GetStyle(parent));
    }

    structStyle record;
    for (std::size_t i = ids.size(); i-- > 0;) {
        structStyle start;
        start.Bold = "N";
        if (i + 1 < ids.size()) {
            start = record; // PopStyleByParent: the parent's record, names emptied
            start.Name.clear();
            start.NewName.clear();
        }
        record = DecodeStyle(texts[i], ids[i], start);
    }
    return record;
}

structStyle Worksheet::DecodeStyle(const std::string& text, const std::string& id,
                                   structStyle record) const {
    record.Name = CutToCapacity(id, structStyle::NameCapacity);

    if (Contains(text, "<Alignment")) {
        const std::string a = Segment(text, "<Alignment");
        if (const Int m = Find(a, "ss:Horizontal"); m > 0) {
            record.Horiz = CutToCapacity(ValueAfter(a, m, 15), structStyle::HorizCapacity);
        }
        if (const Int m = Find(a, "ss:Vertical"); m > 0) {
            record.Vert = CutToCapacity(ValueAfter(a, m, 13), structStyle::VertCapacity);
        }
    }
    if (Contains(text, "<Font")) {
        if (Contains(Segment(text, "<Font"), "ss:Bold=\"1\"")) {
            record.Bold = "Y";
        }
    }
    if (Contains(text, "<Interior")) {
        const std::string segment = Segment(text, "<Interior");
        if (const Int m = Find(segment, "ss:Color"); m > 0) {
            record.IntColor =
                CutToCapacity(ValueAfter(segment, m, 10), structStyle::IntColorCapacity);
        }
    }
    if (Contains(text, "<NumberFormat")) {
        const std::string segment = Segment(text, "<NumberFormat");
        if (const Int m = Find(segment, "ss:Format"); m > 0) {
            record.NumFormat =
                CutToCapacity(ValueAfter(segment, m, 11), structStyle::NumFormatCapacity);
        }
    }
    if (const Int m = Find(text, "<Borders>"); m > 0) {
        const std::string block = CutBefore(From(text, m + 9), "</Borders>");
        std::string flags;
        const char* const positions[] = {"Top", "Bottom", "Left", "Right"};
        for (int i = 0; i < 4; ++i) {
            const std::string fragment =
                std::string("<Border ss:Position=\"") + positions[i] + "\"";
            bool weighted = false;
            if (const Int p = Find(block, fragment); p > 0) {
                const std::string tag = From(block, p);
                const Int close = Find(tag, ">");
                weighted = close > 0 && Contains(Left(tag, close), "ss:Weight=\"1\"");
            }
            flags += weighted ? "Y" : "N";
            if (i < 3) {
                flags += ",";
            }
        }
        record.Borders = CutToCapacity(flags, structStyle::BordersCapacity);
    }
    if (record.Horiz.empty() && record.Vert.empty() && record.Borders.empty() &&
        record.IntColor.empty() && record.NumFormat.empty()) {
        record.Horiz = "Left";
    }
    record.NewName = CutToCapacity("KXS" + SixDigits(static_cast<Int>(L.Styles.size())),
                                   structStyle::NewNameCapacity);
    return record;
}

} // namespace vellorin::reference
