// The reference model of the worksheet conversion, written step by step as the
// behaviour is described: positions count from 1, every search ignores ASCII letter
// case, and every cut rebuilds the whole working text and searches it again from the
// start. Slow on purpose; the fast engine must give the same results.
//
// Choices for inputs that the described steps leave open (the engine must agree):
//  1. A cut "before the first X" with no X gives empty text; so does a quoted value
//     without its closing quote (an opening quote missing too gives empty text).
//  2. The text after position 0 is the whole text. "<Table " with no ">" anywhere
//     after it is left in place (the text is not cut, which would otherwise repeat the
//     text before the marker); the first "</Table>" is still removed.
//  3. "<Column " with no "/>" after it stops the column scan; the marker and the rest
//     stay in the text.
//  4. A Column element's ss:Index is read like its width: the text after
//     "ss:Index=" and its opening quote, cut before the next double quote, blanks
//     trimmed, the number at its start (so an empty or non-numeric index is 0). It
//     sets the record's Col whatever its value; records whose Col lies outside
//     1..16384 are not stored, and a span stops at 16384. An element without
//     ss:Index follows the last column that the element before it reached, stored or
//     not (after an index of 0 comes 1; once past 16384 later elements stay past it).
//     Cols never holds more than 16384 records: overlapping elements (ss:Index going
//     back) stop adding records once it is full, so a few bytes of text can never
//     grow into unbounded records.
//  5. "<Names>" or "<WorksheetOptions " without its closing tag leaves the text as it
//     is.
//  6. Remove-every-occurrence is one left-to-right pass over non-overlapping matches;
//     what a removal joins is not searched again (" ss:AutoFitHeight=\"0\"").
//  7. "</ConditionalFormatting>" is searched from its start marker; none there stops
//     the block loop and the marker and the rest stay in the text (the row reader
//     then sees them).
//  8. A block whose "<Range>" has no "</Range>" after it gets an empty Range, and
//     only the "<Range>" tag is cut out of its rest.
//  9. "</Condition>" is searched from its "<Condition>"; none there ends the block's
//     conditions (no record for that condition).
// 10. In a condition, "</Qualifier>", "</Value1>" and "</Value2>" are searched from
//     their start tags. Without the end tag the value is empty (Qualifier 0) and only
//     the start tag is cut out of the condition text. Without "<Value1>" Value1 is
//     empty and the text stays as it is.
// 11. The Format style: "/>" is searched from "<Format "; with either missing the
//     style text is empty and sets nothing. A style with "background" but no
//     "background:" leaves Backcolor empty. "font-weight:700" sets Bold on its own.
// 12. A Cell start tag without ">" ends the row's walk; so does a Cell that is not
//     self-closing and has no "</Cell>" after it. The end marker of a walked cell is
//     searched from the start of the remaining row content, as described, so a stray
//     earlier "/>" or "</Cell>" makes the walk meet the same cell again.
// 13. "<Data" without "</Data>" after it: the data part is empty (Data "0", Type
//     "Number") and the attribute part is the element text before "<Data", with the
//     first "<Cell " and then the first "</Cell>" removed.
// 14. Row and column counters saturate at the 64-bit limits instead of overflowing.
// 15. A style ID missing from the styles text gives empty style text; a style text
//     without "</Style>" is empty too. A parent whose ID equals (ignoring case) an ID
//     already being resolved further down the chain is treated as absent.
// 16. A Border whose tag has no ">" after its position fragment gives "N".
// 17. Capacities are in bytes; a cut keeps only whole UTF-8 sequences (well-formed
//     ones: no overlong forms, no surrogates, nothing above U+10FFFF); any other byte
//     counts as a sequence of one byte.

#include "ReferenceModel.h"

#include <algorithm>
#include <limits>

namespace vellorin::reference {
namespace {

using Int = std::int64_t;

constexpr Int MaxInt = std::numeric_limits<Int>::max();
constexpr Int MinInt = std::numeric_limits<Int>::min();

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

Int Len(const std::string& text) { return static_cast<Int>(text.size()); }

// Position of the first occurrence of `fragment` at or after `start`; 0 when none.
Int Find(const std::string& text, const std::string& fragment, Int start = 1) {
    if (start < 1) {
        start = 1;
    }
    const Int n = Len(text);
    const Int m = Len(fragment);
    for (Int p = start; p + m - 1 <= n; ++p) {
        bool same = true;
        for (Int i = 0; i < m; ++i) {
            if (Lower(text[p - 1 + i]) != Lower(fragment[i])) {
                same = false;
                break;
            }
        }
        if (same) {
            return p;
        }
    }
    return 0;
}

bool Contains(const std::string& text, const std::string& fragment) {
    return Find(text, fragment) > 0;
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string Left(const std::string& text, Int n) {
    if (n <= 0) {
        return "";
    }
    return text.substr(0, static_cast<std::size_t>(std::min(n, Len(text))));
}

std::string Before(const std::string& text, Int p) { return Left(text, p - 1); }

std::string From(const std::string& text, Int p) {
    if (p < 1) {
        p = 1;
    }
    if (p > Len(text)) {
        return "";
    }
    return text.substr(static_cast<std::size_t>(p - 1));
}

std::string After(const std::string& text, Int p) { return From(text, p + 1); }

std::string Mid(const std::string& text, Int p, Int n) {
    if (n <= 0) {
        return "";
    }
    if (p < 1) {
        p = 1;
    }
    if (p > Len(text)) {
        return "";
    }
    return text.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(n));
}

std::string Right(const std::string& text, Int n) {
    if (n <= 0) {
        return "";
    }
    if (n >= Len(text)) {
        return text;
    }
    return text.substr(static_cast<std::size_t>(Len(text) - n));
}

std::string CutBefore(const std::string& text, const std::string& fragment) {
    const Int p = Find(text, fragment);
    return p == 0 ? std::string() : Before(text, p);
}

std::string RemoveFirst(const std::string& text, const std::string& fragment) {
    const Int p = Find(text, fragment);
    if (p == 0) {
        return text;
    }
    return Before(text, p) + From(text, p + Len(fragment));
}

std::string ReplaceAll(const std::string& text, const std::string& fragment,
                       const std::string& replacement) {
    std::string result;
    Int p = 1;
    for (;;) {
        const Int q = Find(text, fragment, p);
        if (q == 0) {
            result += From(text, p);
            return result;
        }
        result += Mid(text, p, q - p);
        result += replacement;
        p = q + Len(fragment);
    }
}

std::string RemoveAll(const std::string& text, const std::string& fragment) {
    return ReplaceAll(text, fragment, "");
}

std::string Trim(const std::string& text, const std::string& blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return "";
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string TrimBlanks(const std::string& text) { return Trim(text, " "); }
std::string TrimWhiteSpace(const std::string& text) { return Trim(text, " \t\r\n\v\f"); }

// The text between the double quote at or after `from` and the next one.
std::string QuotedValue(const std::string& text, Int from) {
    const Int open = Find(text, "\"", from);
    if (open == 0) {
        return "";
    }
    const Int close = Find(text, "\"", open + 1);
    if (close == 0) {
        return "";
    }
    return Mid(text, open + 1, close - open - 1);
}

// The value that starts `skip` characters after a match and ends before a quote.
std::string ValueAfter(const std::string& text, Int match, Int skip) {
    return CutBefore(From(text, match + skip), "\"");
}

// From the "<" of an element's first match up to, not including, the next ">".
std::string Segment(const std::string& text, const std::string& opening) {
    const Int p = Find(text, opening);
    if (p == 0) {
        return "";
    }
    return CutBefore(From(text, p), ">");
}

Int SaturatingAdd(Int a, Int b) {
    if (b > 0 && a > MaxInt - b) {
        return MaxInt;
    }
    if (b < 0 && a < MinInt - b) {
        return MinInt;
    }
    return a + b;
}

std::string Decimal(Int value) { return std::to_string(value); }

std::string SixDigits(Int value) {
    std::string digits = Decimal(value);
    while (digits.size() < 6) {
        digits.insert(digits.begin(), '0');
    }
    return digits;
}

// Length of the UTF-8 sequence that starts at `i`, or 1 for a byte that starts none.
std::size_t SequenceLength(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 1;
    }
    if (i + length > text.size()) {
        return 1;
    }
    if (byte(i + 1) < low || byte(i + 1) > high) {
        return 1;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 1;
        }
    }
    return length;
}

constexpr Int MaxColumn = MaxWorksheetColumn;

// One TWorksheet, with the steps as its methods.
class Worksheet {
public:
    Lists L;

    void Reset() {
        mSheet.clear();
        mStyleSheet.clear();
        L = Lists{};
        mLastColumn = 0;
    }

    void SetStyleSheet(const std::string& text) {
        mStyleSheet = text;
        if (!mSheet.empty()) {
            Process();
        }
    }

    void SetSheet(const std::string& text) {
        mSheet = text;
        if (!mStyleSheet.empty()) {
            Process();
        }
    }

private:
    std::string mSheet;
    std::string mStyleSheet;
    Int mLastColumn = 0;

    void Process() {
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

    // ---- Stripping and columns ----

    static void StripWorksheet(std::string& text) {
        const Int c = Find(text, "<Worksheet ");
        const Int f = Find(text, ">", c + 1);
        text = After(text, f);
        const Int e = Find(text, "</Worksheet>");
        text = Before(text, e);
    }

    static void StripTable(std::string& text) {
        const Int b = Find(text, "<Table ");
        const Int c = Find(text, ">", b + 1);
        if (b == 0 || c > 0) {
            text = Before(text, b) + After(text, c);
        }
        text = RemoveFirst(text, "</Table>");
    }

    void StripColumns(std::string& text) {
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

    static Int ColumnNumber(const std::string& element, Int match, Int skip) {
        return NumberAtStart(TrimBlanks(CutBefore(From(element, match + skip), "\"")));
    }

    void AddColumn(const std::string& element) {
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

    static void StripNames(std::string& text) {
        const Int b = Find(text, "<Names>");
        const Int c = Find(text, "</Names>", b + 1);
        if (b > 0 && c > 0) {
            text = Before(text, b) + Right(text, Len(text) - c - 7);
        }
    }

    static void StripWorksheetOptions(std::string& text) {
        const Int b = Find(text, "<WorksheetOptions ");
        const Int c = Find(text, "</WorksheetOptions>", b + 1);
        if (b > 0 && c > 0) {
            text = Before(text, b) + From(text, c + 19);
        }
    }

    static void StripAutoHeight(std::string& text) {
        text = RemoveAll(text, " ss:AutoFitHeight=\"0\"");
    }

    // ---- Conditional formats ----

    void DoConFormat(std::string& text) {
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

    static Int QualifierCode(const std::string& qualifier) {
        static const char* const names[] = {"Between", "Equal",      "Greater",    "GreaterOrEqual",
                                            "Less",    "LessOrEqual", "NotBetween", "NotEqual"};
        for (Int i = 0; i < 8; ++i) {
            if (SameText(qualifier, names[i])) {
                return i + 1;
            }
        }
        return 0;
    }

    // Cuts the element <tag>...</tag> out of `text` and returns its content. Without
    // its start tag `text` stays as it is; without the end tag after it only the start
    // tag is cut out. Both give empty text.
    static std::string CutElement(std::string& text, const std::string& open,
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

    void AddConFormat(const std::string& block) {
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
            cond.Value1 = CutToCapacity(CutElement(text, "<Value1>", "</Value1>"),
                                        structCond::ValueCapacity);
            if (Contains(text, "<Value2>")) {
                cond.Value2 = CutToCapacity(CutElement(text, "<Value2>", "</Value2>"),
                                            structCond::ValueCapacity);
            }
            if (Contains(text, "<Format")) {
                ReadFormatStyle(text, cond);
            }
            L.Conditions.push_back(cond);
        }
    }

    static void ReadFormatStyle(const std::string& condition, structCond& cond) {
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
                const std::string value =
                    s != 0 ? Mid(style, r + 11, s - r - 11) : From(style, r + 11);
                cond.Backcolor = CutToCapacity(value, structCond::BackcolorCapacity);
            }
        }
        if (Contains(style, "font-weight:700")) {
            cond.Bold = true;
        }
    }

    // ---- Rows and cells ----

    void DoTheRows(const std::string& text) {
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
                row = NumberAtStart(CutBefore(From(piece, m + 14), "\""));
                content = After(piece, Find(piece, ">"));
            } else {
                content = RemoveFirst(piece, "<Row>");
            }
            WalkCells(content, row);
        }
    }

    void WalkCells(std::string content, Int row) {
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

    void AddCell(const std::string& element, Int row, Int col) {
        structCell record;
        record.Row = row;
        record.Col = col;

        std::string dataPart;
        std::string attributePart;
        const Int u = Find(element, "<Data");
        if (u >= 1) {
            dataPart = RemoveFirst(CutBefore(From(element, u), "</Data>"), "<Data ");
            const Int w = Find(element, "</Data>", u);
            std::string joined = w > 0 ? Before(element, u) + From(element, w + 7)
                                       : Before(element, u);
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
            record.Formula =
                CutToCapacity(QuotedValue(attributePart, v), structCell::FormulaCapacity);
        }
        if (!record.Formula.empty()) {
            data.clear();
        }
        record.Type = CutToCapacity(type, structCell::TypeCapacity);
        record.Data = CutToCapacity(data, structCell::DataCapacity);
        L.Cells.push_back(record);
    }

    // ---- Styles ----

    void CalculateStylesRequired() {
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

    void DoStyles(const std::vector<std::string>& ids) {
        for (const auto& id : ids) {
            L.Styles.push_back(ReturnNewStyle(id));
        }
    }

    std::string GetStyle(const std::string& id) const {
        const std::string fragment = "<Style ss:ID=\"" + id + "\"";
        const Int p = Find(mStyleSheet, fragment);
        if (p == 0) {
            return "";
        }
        return CutBefore(From(mStyleSheet, p), "</Style>");
    }

    // The parent chain is gathered first and decoded from its far end, which is the
    // recursion of ReturnNewStyle and PopStyleByParent without the stack depth.
    structStyle ReturnNewStyle(const std::string& id) const {
        std::vector<std::string> ids{id};
        std::vector<std::string> texts{GetStyle(id)};
        for (;;) {
            const std::string& text = texts.back();
            const Int m = Find(text, "ss:Parent");
            if (m == 0) {
                break;
            }
            const std::string parent = ValueAfter(text, m, 11);
            const bool resolving = std::any_of(ids.begin(), ids.end(), [&](const std::string& x) {
                return SameText(x, parent);
            });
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

    structStyle DecodeStyle(const std::string& text, const std::string& id,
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
};

// ---- Source generation ----

class Writer {
public:
    void Line(const std::string& text) {
        mText += text;
        mText += "\n";
    }
    void Blank() { mText += "\n"; }
    std::string Text() const { return mText; }

private:
    std::string mText;
};

std::string BordersLine(const std::string& start, const std::vector<std::string>& items) {
    std::string line = start;
    for (const auto& item : items) {
        line += SameText(item, "Y") ? "true," : "false,";
    }
    line = Left(line, Len(line) - 1);
    return line + ")";
}

std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> items;
    Int p = 1;
    for (;;) {
        const Int q = Find(text, ",", p);
        if (q == 0) {
            items.push_back(From(text, p));
            return items;
        }
        items.push_back(Mid(text, p, q - p));
        p = q + 1;
    }
}

std::string Alignment(const std::string& value) {
    if (SameText(value, "Left")) {
        return "xlAlignLeft";
    }
    if (SameText(value, "Right")) {
        return "xlAlignRight";
    }
    if (SameText(value, "Center")) {
        return "xlAlignCenter";
    }
    return "";
}

} // namespace

std::string CutToCapacity(const std::string& value, std::size_t capacity) {
    std::size_t kept = 0;
    while (kept < value.size()) {
        const std::size_t length = SequenceLength(value, kept);
        if (kept + length > capacity) {
            break;
        }
        kept += length;
    }
    return value.substr(0, kept);
}

std::int64_t NumberAtStart(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The fraction never changes a value cut toward zero, so only the digits before
    // the point count.
    bool clamped = false;
    Int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        const Int digit = text[i] - '0';
        if (!clamped) {
            if (value > (MaxInt - digit) / 10) {
                clamped = true;
            } else {
                value = value * 10 + digit;
            }
        }
        ++i;
    }
    if (clamped) {
        return negative ? MinInt : MaxInt;
    }
    return negative ? -value : value;
}

std::string Normalise(const std::string& text) {
    std::string t = RemoveAll(text, "\r");
    t = RemoveAll(t, "\n");
    while (Contains(t, " <")) {
        t = ReplaceAll(t, " <", "<");
    }
    while (Contains(t, "> ")) {
        t = ReplaceAll(t, "> ", ">");
    }
    return t;
}

std::string DisplayName(const std::string& sheet) {
    const Int q = Find(sheet, ">");
    std::string t = q > 0 ? Left(sheet, q) : std::string();
    if (const Int n = Find(t, "ss:Name"); n > 0) {
        t = From(t, n);
    }
    t = RemoveFirst(t, "ss:Name=\"");
    t = RemoveAll(t, "\"");
    t = RemoveAll(t, ">");
    return TrimWhiteSpace(t);
}

ScanResult Scan(const std::string& text) {
    ScanResult result;
    result.RawFileText = Normalise(text);

    std::string remainder = result.RawFileText;
    for (;;) {
        const Int p = Find(remainder, "<Worksheet ");
        if (p == 0) {
            break;
        }
        const Int e = Find(remainder, "</Worksheet>", p);
        if (e > 0) {
            result.Sheets.push_back(Mid(remainder, p, e + 12 - p));
            remainder = From(remainder, e + 12);
        } else {
            result.Sheets.push_back(Mid(remainder, p, 11));
            remainder = From(remainder, p + 11);
        }
    }

    if (const Int p = Find(result.RawFileText, "<Styles>"); p > 0) {
        result.RawStyles = CutBefore(From(result.RawFileText, p + 8), "</Styles>");
    }

    for (const auto& sheet : result.Sheets) {
        result.SheetNames.push_back(DisplayName(sheet));
    }
    return result;
}

std::string StyleNewName(const std::vector<structStyle>& styles, const std::string& id) {
    for (const auto& style : styles) {
        if (SameText(style.Name, id)) {
            return style.NewName;
        }
    }
    return id;
}

std::string RenderSource(const Lists& lists) {
    Writer out;
    out.Line("dim fn As FolderItem = GetExcelFileName(\"Untitled\")");
    out.Line("if fn = nil then exit sub");
    out.Blank();
    out.Line("dim xl As new xlWorkbook");
    out.Line("xl.OutputFile = fn");
    out.Line("xl.SetZoom(125)");
    out.Line("xl.SheetDisplayGrid = false");
    out.Line("xl.SheetDisplayZeroes = false");
    out.Blank();

    out.Line("' Column Widths");
    for (const auto& col : lists.Cols) {
        out.Line("xl.SetColumnWidth(" + Decimal(col.Col) + ", " + Decimal(col.Width) + ")");
    }
    if (!lists.Cols.empty()) {
        out.Blank();
    }

    out.Line("' Styles");
    for (const auto& style : lists.Styles) {
        out.Line("xl.AddStyle(\"" + style.NewName + "\")");
        if (!style.Horiz.empty() && !Alignment(style.Horiz).empty()) {
            out.Line("xl.StyleHorizontal = " + Alignment(style.Horiz));
        }
        if (!style.Vert.empty() && !Alignment(style.Vert).empty()) {
            out.Line("xl.StyleVertical = " + Alignment(style.Vert));
        }
        if (SameText(style.Bold, "Y")) {
            out.Line("xl.StyleBold = true");
        }
        if (!style.IntColor.empty()) {
            out.Line("xl.StyleInteriorColor = \"" + style.IntColor + "\"");
        }
        if (!style.NumFormat.empty()) {
            out.Line("xl.StyleNumberFormat = \"" + style.NumFormat + "\"");
        }
        if (!style.Borders.empty()) {
            out.Line(BordersLine("xl.SetStyleBorders(", SplitAtCommas(style.Borders)));
        }
        out.Blank();
    }

    out.Line("' Cells");
    for (const auto& cell : lists.Cells) {
        const std::string at = Decimal(cell.Col) + ", " + Decimal(cell.Row);
        std::vector<std::string> lines;
        const bool noValue = cell.Data == "0" && cell.Formula.empty();
        if (!noValue && !cell.Data.empty()) {
            if (SameText(cell.Type, "DateTime") || SameText(cell.Type, "String")) {
                lines.push_back("xl.SetCellValue(" + at + ", \"" + cell.Data + "\")");
            } else if (SameText(cell.Type, "Number")) {
                lines.push_back("xl.SetCellValue(" + at + ", " + cell.Data + ")");
            }
        }
        if (!cell.Formula.empty()) {
            lines.push_back("xl.SetCellFormula(" + at + ", \"" + cell.Formula + "\")");
        }
        if (cell.MergeAcross != 0) {
            lines.push_back("xl.SetCellMergeAcross(" + at + ", " + Decimal(cell.MergeAcross) + ")");
        }
        if (cell.MergeDown != 0) {
            lines.push_back("xl.SetCellMergeDown(" + at + ", " + Decimal(cell.MergeDown) + ")");
        }
        if (!cell.Style.empty()) {
            lines.push_back("xl.SetCellStyleID(" + at + ", \"" +
                            StyleNewName(lists.Styles, cell.Style) + "\")");
        }
        // A cell without value or formula still keeps its merges and style; one that
        // is left with nothing to say writes nothing, not even the blank line.
        if (noValue && lines.empty()) {
            continue;
        }
        for (const auto& line : lines) {
            out.Line(line);
        }
        out.Blank();
    }

    if (!lists.ConFormats.empty()) {
        out.Line("' Conditional Formatting");
        for (std::size_t i = 0; i < lists.ConFormats.size(); ++i) {
            out.Line("xl.AddConditionalFormat(\"" + lists.ConFormats[i].Range + "\")");
            for (const auto& cond : lists.Conditions) {
                if (cond.ConFormatIndex != static_cast<Int>(i)) {
                    continue;
                }
                out.Line("xl.AddConFormatCondition(" + Decimal(cond.Qualifier) + ")");
                if (cond.Bold) {
                    out.Line("xl.SetConFormatConditionBold");
                }
                std::string value = "xl.AddConFormatConditionValue(\"" + cond.Value1 + "\"";
                value += cond.Value2.empty() ? ")" : ", \"" + cond.Value2 + "\")";
                out.Line(value);
                if (!cond.Backcolor.empty()) {
                    out.Line("xl.SetConFormatConditionBackColor(\"" + cond.Backcolor + "\")");
                }
                const auto flag = [](bool set) { return std::string(set ? "Y" : "N"); };
                out.Line(BordersLine("xl.SetConFormatConditionBorder(",
                                     {flag(cond.BorderTop), flag(cond.BorderBottom),
                                      flag(cond.BorderLeft), flag(cond.BorderRight)}));
            }
            out.Blank();
        }
    }

    out.Line("SaveExcelFile(xl, True)");
    return out.Text();
}

ConvertResult Convert(const std::string& sheetText, const std::string& stylesText,
                      Sequence sequence) {
    Worksheet sheet;
    sheet.Reset();
    if (sequence == Sequence::SheetThenStyles) {
        sheet.SetSheet(sheetText);
        sheet.SetStyleSheet(stylesText);
    } else {
        sheet.SetStyleSheet(stylesText);
        sheet.SetSheet(sheetText);
        if (sequence == Sequence::SheetTwice) {
            sheet.SetSheet(sheetText);
        }
    }
    ConvertResult result;
    result.Records = sheet.L;
    result.Source = RenderSource(result.Records);
    return result;
}

} // namespace vellorin::reference
