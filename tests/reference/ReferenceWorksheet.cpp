// The reference TWorksheet: its texts, the parse pipeline, the stripping steps with
// the column records, and the conditional formats.

#include "ReferenceWorksheet.h"

#include <algorithm>

namespace vellorin::reference {

using namespace text;

namespace {
constexpr Int MaxColumn = MaxWorksheetColumn;
} // namespace

void Worksheet::Reset() {
    mSheet.clear();
    mStyleSheet.clear();
    L = Lists{};
    mLastColumn = 0;
}

void Worksheet::SetStyleSheet(const std::string& text) {
    mStyleSheet = text;
    if (!mSheet.empty()) {
        Process();
    }
}

void Worksheet::SetSheet(const std::string& text) {
    mSheet = text;
    if (!mStyleSheet.empty()) {
        Process();
    }
}

void Worksheet::Process() {
    std::string text = mSheet;
    StripWorksheet(text);
    StripTable(text);
    StripColumns(text);
    StripNames(text);
    StripWorksheetOptions(text);
    StripAutoHeight(text);
    DoConFormat(text);
    DoTheRows(text);
    CalculateStylesRequired();
}

void Worksheet::StripWorksheet(std::string& text) {
    const Int c = Find(text, "<Worksheet ");
    const Int f = Find(text, ">", c + 1);
    text = After(text, f);
    const Int e = Find(text, "</Worksheet>");
    text = Before(text, e);
}

void Worksheet::StripTable(std::string& text) {
    const Int b = Find(text, "<Table ");
    const Int c = Find(text, ">", b + 1);
    if (b == 0 || c > 0) {
        text = Before(text, b) + After(text, c);
    }
    text = RemoveFirst(text, "</Table>");
}

void Worksheet::StripColumns(std::string& text) {
    Int f = Find(text, "<Column ");
    Int g = Find(text, "/>", f + 1);
    while (f > 0) {
        if (g == 0) {
            return;
        }
        AddColumn(Mid(text, f, g - f + 2));
        text = Before(text, f) + From(text, g + 2);
        f = Find(text, "<Column ");
        g = Find(text, "/>", f + 1);
    }
}

Int Worksheet::ColumnNumber(const std::string& element, Int match, Int skip) {
    return NumberAtStart(TrimBlanks(ValueAfter(element, match, skip)));
}

void Worksheet::AddColumn(const std::string& element) {
    structColumn record;
    record.Col = mLastColumn + 1;
    if (const Int i = Find(element, "ss:Index="); i > 0) {
        record.Col = ColumnNumber(element, i, 10);
    }
    if (const Int c = Find(element, "ss:Width="); c > 0) {
        record.Width = ColumnNumber(element, c, 10);
    }
    if (const Int e = Find(element, "ss:Span="); e > 0) {
        record.Span = ColumnNumber(element, e, 9);
    }
    // A worksheet has 16384 columns, and Cols never holds more records than that,
    // however the elements overlap.
    const auto store = [this](const structColumn& r) {
        if (r.Col >= 1 && r.Col <= MaxColumn && static_cast<Int>(L.Cols.size()) < MaxColumn) {
            L.Cols.push_back(r);
        }
    };
    store(record);
    Int remaining = record.Span;
    while (remaining > 0 && record.Col < MaxColumn) {
        if (record.Col < 0) {
            // Columns below 1 are never stored: pass over them in one step.
            const Int gap = record.Col == MinInt ? MaxInt : -record.Col;
            const Int step = std::min(remaining, gap);
            record.Col += step;
            remaining -= step;
            continue;
        }
        record.Col += 1;
        remaining -= 1;
        store(record);
    }
    mLastColumn = std::min(record.Col, MaxColumn + 1);
}

void Worksheet::StripNames(std::string& text) {
    const Int b = Find(text, "<Names>");
    const Int c = Find(text, "</Names>", b + 1);
    if (b > 0 && c > 0) {
        text = Before(text, b) + Right(text, Len(text) - c - 7);
    }
}

void Worksheet::StripWorksheetOptions(std::string& text) {
    const Int b = Find(text, "<WorksheetOptions ");
    const Int c = Find(text, "</WorksheetOptions>", b + 1);
    if (b > 0 && c > 0) {
        text = Before(text, b) + From(text, c + 19);
    }
}

void Worksheet::StripAutoHeight(std::string& text) {
    text = RemoveAll(text, " ss:AutoFitHeight=\"0\"");
}

void Worksheet::DoConFormat(std::string& text) {
    for (;;) {
        const Int g = Find(text, "<ConditionalFormatting ");
        if (g == 0) {
            return;
        }
        const Int e = Find(text, "</ConditionalFormatting>", g);
        if (e == 0) {
            return;
        }
        const Int h = e + 24;
        AddConFormat(Mid(text, g, h - g));
        text = Before(text, g) + From(text, h);
    }
}

Int Worksheet::QualifierCode(const std::string& qualifier) {
    static const char* const names[] = {"Between", "Equal",       "Greater",    "GreaterOrEqual",
                                        "Less",    "LessOrEqual", "NotBetween", "NotEqual"};
    for (Int i = 0; i < 8; ++i) {
        if (SameText(qualifier, names[i])) {
            return i + 1;
        }
    }
    return 0;
}

std::string Worksheet::CutElement(std::string& text, const std::string& open,
                                  const std::string& close) {
    const Int w = Find(text, open);
    if (w == 0) {
        return "";
    }
    const Int openLength = Len(open);
    const Int x = Find(text, close, w);
    if (x == 0) {
        text = Before(text, w) + From(text, w + openLength);
        return "";
    }
    std::string content = Mid(text, w + openLength, x - w - openLength);
    text = Before(text, w) + From(text, x + Len(close));
    return content;
}

void Worksheet::AddConFormat(const std::string& block) {
    std::string rest = After(block, Find(block, ">"));
    rest = RemoveFirst(rest, "</ConditionalFormatting>");
    rest = TrimBlanks(rest);

    structConFormat format;
    const Int g = Find(rest, "<Range>");
    if (g > 0) {
        const std::string afterTag = From(rest, g + 7);
        const Int k = Find(afterTag, "</Range>");
        if (k > 0) {
            format.Range = CutToCapacity(Before(afterTag, k), structConFormat::RangeCapacity);
            rest = Before(rest, g) + From(rest, g + 6 + k + 8);
        } else {
            rest = Before(rest, g) + afterTag;
        }
    }
    L.ConFormats.push_back(format);
    const Int index = static_cast<Int>(L.ConFormats.size()) - 1;

    while (Contains(rest, "<Condition>")) {
        structCond cond;
        cond.ConFormatIndex = index;
        const Int k = Find(rest, "<Condition>");
        const Int l = Find(rest, "</Condition>", k);
        if (l == 0) {
            return;
        }
        std::string text = Mid(rest, k + 11, l - k - 11);
        rest = Before(rest, k) + From(rest, l + 12);

        if (Contains(text, "<Qualifier>")) {
            cond.Qualifier = QualifierCode(CutElement(text, "<Qualifier>", "</Qualifier>"));
        }
        cond.Value1 =
            CutToCapacity(CutElement(text, "<Value1>", "</Value1>"), structCond::ValueCapacity);
        if (Contains(text, "<Value2>")) {
            cond.Value2 =
                CutToCapacity(CutElement(text, "<Value2>", "</Value2>"), structCond::ValueCapacity);
        }
        if (Contains(text, "<Format")) {
            ReadFormatStyle(text, cond);
        }
        L.Conditions.push_back(cond);
    }
}

void Worksheet::ReadFormatStyle(const std::string& condition, structCond& cond) {
    const Int a = Find(condition, "<Format ");
    if (a == 0) {
        return;
    }
    const Int b = Find(condition, "/>", a);
    if (b == 0) {
        return;
    }
    std::string style = Mid(condition, a + 8, b - a - 8);
    style = RemoveFirst(style, "Style='");
    style = RemoveFirst(style, "'");

    if (Contains(style, "border-top:.")) {
        cond.BorderTop = true;
    }
    if (Contains(style, "border-bottom:.")) {
        cond.BorderBottom = true;
    }
    if (Contains(style, "border-left:.")) {
        cond.BorderLeft = true;
    }
    if (Contains(style, "border-right:.")) {
        cond.BorderRight = true;
    }
    if (Contains(style, "border:")) {
        cond.BorderTop = cond.BorderBottom = cond.BorderLeft = cond.BorderRight = true;
    }
    if (Contains(style, "background")) {
        const Int r = Find(style, "background:");
        if (r > 0) {
            const Int s = Find(style, ";", r);
            const std::string value = s != 0 ? Mid(style, r + 11, s - r - 11) : From(style, r + 11);
            cond.Backcolor = CutToCapacity(value, structCond::BackcolorCapacity);
        }
    }
    if (Contains(style, "font-weight:700")) {
        cond.Bold = true;
    }
}

} // namespace vellorin::reference
