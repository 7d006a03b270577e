/*
 * Rewrites R1C1 formula text into A1 notation as seen from the cell at (row, col), and turns bare
 * R1C1 references into CellArea bounds. Translator walks the formula with one cursor. It copies
 * strings, array constants, error literals, numbers, workbook and table brackets and names
 * unchanged. Each reference it recognizes goes through ReadReference, ReadPart and ReadAxis into a
 * Reference, and back out through AppendReference and AppendPart. Resolve wraps relative offsets
 * around MaxRow and MaxCol, while an absolute number off the sheet turns the reference into
 * "#REF!". AreaOf and AreasOf reuse the same parser for references standing alone.
 */
#include "FormulaA1.h"

#include <algorithm>

namespace vellorin::targets {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Characters that continue a name, a function name or a reference.
bool IsWordChar(char c) {
    // Bytes at or above 0x80, such as each byte of a UTF-8 character, count as word characters, so
    // non-ASCII names are copied as one word.
    const auto u = static_cast<unsigned char>(c);
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '?' || c == '\\' || u >= 0x80;
}

// One side of an R1C1 reference: "R[-1]C", "R2", "C[3]", "RC".
struct Part {
    bool HasRow = false, HasCol = false;
    // A part is absolute only when digits follow the letter without brackets; "R" alone and "R[n]"
    // are relative.
    bool RowAbsolute = false, ColAbsolute = false;
    std::int64_t Row = 0, Col = 0; // the number, or the offset of a relative part
};

// Reads "R", "R5" or "R[-2]" (with `letter` R or C) at `pos`. Returns false when the text
// there is not that.
bool ReadAxis(std::string_view text, std::size_t& pos, char letter, bool& present, bool& absolute,
              std::int64_t& value) {
    // The letter test ignores case by setting bit 0x20, so "r5" matches 'R'. When the letter is
    // absent this returns true without touching pos or the outputs, and ReadPart decides whether
    // anything was read.
    if (pos >= text.size() || (text[pos] | 0x20) != (letter | 0x20)) {
        return true;
    }
    std::size_t at = pos + 1;
    present = true;
    absolute = false;
    value = 0;
    if (at < text.size() && text[at] == '[') {
        ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            negative = text[at] == '-';
            ++at;
        }
        const std::size_t digits = at;
        // At most nine digits are taken, so value stays below one billion; a tenth digit leaves
        // `at` on a digit, the ']' test below fails and the text is not a reference.
        while (at < text.size() && IsDigit(text[at]) && at - digits < 9) {
            value = value * 10 + (text[at] - '0');
            ++at;
        }
        // Empty brackets "R[]", a missing ']' and too many digits all reject the whole part.
        if (at == digits || at >= text.size() || text[at] != ']') {
            return false;
        }
        value = negative ? -value : value;
        pos = at + 1;
        return true;
    }
    const std::size_t digits = at;
    while (at < text.size() && IsDigit(text[at]) && at - digits < 9) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at < text.size() && IsDigit(text[at])) {
        return false; // longer than any sheet: a name
    }
    // With no digits the axis means offset 0, the origin itself; "RC" read from (4, 2) resolves to
    // row 4, column 2.
    absolute = at > digits;
    pos = at;
    return true;
}

// A reference part at `pos`, ending where a reference may end. Advances `pos` past it.
bool ReadPart(std::string_view text, std::size_t& pos, Part& part) {
    std::size_t at = pos;
    part = Part{};
    // The row axis is looked for first, so "C2R3" stops after "C2", meets a word character and is
    // rejected.
    if (!ReadAxis(text, at, 'R', part.HasRow, part.RowAbsolute, part.Row) ||
        !ReadAxis(text, at, 'C', part.HasCol, part.ColAbsolute, part.Col)) {
        return false;
    }
    if (!part.HasRow && !part.HasCol) {
        return false;
    }
    // A part followed by a word character, '(' or a sheet or workbook mark starts a name, a call
    // or a sheet prefix, so "ROUND", "RC(" and "R1C1!" are left to OnWord.
    if (at < text.size() && (IsWordChar(text[at]) || text[at] == '(' || text[at] == '!' ||
                             text[at] == '[' || text[at] == '\'')) {
        return false;
    }
    pos = at;
    return true;
}

// The row or column a part names from `origin`; 0 when an absolute number is off the sheet.
std::int64_t Resolve(bool absolute, std::int64_t value, std::int64_t origin, std::int64_t limit) {
    if (absolute) {
        return value >= 1 && value <= limit ? value : 0;
    }
    // Relative offsets wrap instead of failing: from row 1, R[-1] gives ((0 - 1) % limit + limit)
    // % limit = limit - 1, so the result is limit, the last row. Adding limit before the second
    // modulo keeps the C++ remainder of a negative number non-negative.
    const std::int64_t zeroBased = ((origin - 1 + value) % limit + limit) % limit;
    return zeroBased + 1;
}

struct Reference {
    Part First, Second;
    // When Range is false only First is used.
    bool Range = false;
};

// Parts of the same kind (both cells, both whole rows or both whole columns) join as one A1 range.
bool SameKind(const Part& a, const Part& b) {
    return a.HasRow == b.HasRow && a.HasCol == b.HasCol;
}

// Appends the A1 text of one part standing alone (whole rows and columns as a range of one).
bool AppendPart(std::string& out, const Part& part, std::int64_t row, std::int64_t col,
                bool alone) {
    // A missing axis gets placeholder 1, which is never printed; only a resolved 0 means failure.
    const std::int64_t r = part.HasRow ? Resolve(part.RowAbsolute, part.Row, row, MaxRow) : 1;
    const std::int64_t c = part.HasCol ? Resolve(part.ColAbsolute, part.Col, col, MaxCol) : 1;
    if (r == 0 || c == 0) {
        return false;
    }
    const auto rowText = [&] { return (part.RowAbsolute ? "$" : "") + std::to_string(r); };
    const auto colText = [&] { return (part.ColAbsolute ? "$" : "") + ColumnName(c); };
    if (part.HasRow && part.HasCol) {
        out += colText() + rowText();
    } else if (part.HasRow) {
        out += rowText();
        // A whole row or column standing alone needs both ends in A1, so R3 becomes "3:3" and C2
        // becomes "B:B".
        if (alone) {
            out += ":" + rowText();
        }
    } else {
        out += colText();
        if (alone) {
            out += ":" + colText();
        }
    }
    return true;
}

bool AppendReference(std::string& out, const Reference& ref, std::int64_t row, std::int64_t col) {
    std::string text;
    // Matching kinds join as "A1:B2"; mixed kinds write each side in its standalone form around
    // the colon.
    if (ref.Range && SameKind(ref.First, ref.Second)) {
        // The text is built in a local string so a failing part leaves out untouched. Each `(text
        // += ':', true)` appends the colon inside the condition and never stops it.
        if (!AppendPart(text, ref.First, row, col, false) || !(text += ':', true) ||
            !AppendPart(text, ref.Second, row, col, false)) {
            return false;
        }
    } else if (!AppendPart(text, ref.First, row, col, true) ||
               (ref.Range &&
                (!(text += ':', true) || !AppendPart(text, ref.Second, row, col, true)))) {
        return false;
    }
    out += text;
    return true;
}

// A reference (a part, or two joined by ":") at `pos`.
bool ReadReference(std::string_view text, std::size_t& pos, Reference& ref) {
    std::size_t at = pos;
    if (!ReadPart(text, at, ref.First)) {
        return false;
    }
    ref.Range = false;
    // If no part follows the colon, the colon stays unread and the reference is a single part; the
    // colon is later copied as an operator.
    if (at < text.size() && text[at] == ':') {
        std::size_t second = at + 1;
        if (ReadPart(text, second, ref.Second)) {
            ref.Range = true;
            at = second;
        }
    }
    pos = at;
    return true;
}

// An unquoted sheet name that A1 would read as something else.
bool NeedsQuotes(std::string_view name) {
    if (name.empty() || IsDigit(name.front())) {
        return true;
    }
    std::size_t pos = 0;
    // One to three letters followed only by digits reads as an A1 cell; the loop stops at three
    // letters, so "ABCD12" is not caught here.
    while (pos < name.size() && IsLetter(name[pos]) && pos < 3) {
        ++pos;
    }
    std::size_t digits = pos;
    while (digits < name.size() && IsDigit(name[digits])) {
        ++digits;
    }
    if (pos > 0 && digits > pos && digits == name.size()) {
        return true; // "AB12" reads as a cell
    }
    Part part;
    std::size_t at = 0;
    // A name that is wholly an R1C1 part, such as "R2C3" or "RC", also needs quotes.
    return ReadPart(name, at, part) && at == name.size();
}

// Holds a view of the formula and the caller's output string by reference, so both must outlive
// Run. mPos is the single cursor every handler advances.
class Translator {
public:
    Translator(std::string_view text, std::int64_t row, std::int64_t col, std::string& out)
        : mText(text), mRow(row), mCol(col), mOut(out) {}

    // Every branch of Step moves past at least the character at mPos, so the loop ends.
    void Run() {
        mOut.reserve(mOut.size() + mText.size() + 8);
        while (mPos < mText.size()) {
            Step();
        }
    }

private:
    char At(std::size_t pos) const { return pos < mText.size() ? mText[pos] : '\0'; }

    void CopyTo(std::size_t end) {
        mOut.append(mText.substr(mPos, end - mPos));
        mPos = end;
    }

    // Returns the index just past the closing quote. A doubled "" is an escaped quote, and an
    // unterminated string runs to the end of the text.
    std::size_t StringEnd(std::size_t open) const {
        std::size_t pos = open + 1;
        while (pos < mText.size()) {
            if (mText[pos] == '"') {
                if (At(pos + 1) != '"') {
                    return pos + 1;
                }
                ++pos;
            }
            ++pos;
        }
        return mText.size();
    }

    std::size_t WordEnd(std::size_t pos) const {
        while (pos < mText.size() && IsWordChar(mText[pos])) {
            ++pos;
        }
        return pos;
    }

    // Depth counting makes "[a[b]c]" end after the outer ']'; an unclosed bracket runs to the end
    // of the text.
    std::size_t BracketEnd(std::size_t open) const {
        std::size_t depth = 0;
        std::size_t pos = open;
        for (; pos < mText.size(); ++pos) {
            if (mText[pos] == '[') {
                ++depth;
            } else if (mText[pos] == ']' && --depth == 0) {
                return pos + 1;
            }
        }
        return pos;
    }

    void Step() {
        const char c = mText[mPos];
        if (c == '"') {
            CopyTo(StringEnd(mPos));
        } else if (c == '{') {
            // Array constants are copied whole, skipping strings so a '}' inside quotes does not
            // end them.
            std::size_t pos = mPos + 1;
            while (pos < mText.size() && mText[pos] != '}') {
                pos = mText[pos] == '"' ? StringEnd(pos) : pos + 1;
            }
            CopyTo(pos < mText.size() ? pos + 1 : pos);
        } else if (c == '#') {
            // Error literals such as "#N/A" or "#DIV/0!" are copied with their '/', stopping right
            // after a '?' so "#NAME?" ends there; a trailing '!' is kept with them.
            std::size_t pos = mPos + 1;
            while (pos < mText.size() && (IsWordChar(mText[pos]) || mText[pos] == '/')) {
                if (mText[pos++] == '?') {
                    break;
                }
            }
            CopyTo(At(pos) == '!' ? pos + 1 : pos);
        } else if (c == '\'') {
            OnQuote();
        } else if (c == '[') {
            CopyTo(BracketEnd(mPos)); // [Book.xlsx] before a sheet name
        } else if (IsDigit(c)) {
            // A token starting with a digit is copied as one word, so numbers such as "1E5" are
            // never read as references.
            CopyTo(WordEnd(mPos));
        } else if (IsWordChar(c)) {
            OnWord();
        } else {
            mOut += c;
            ++mPos;
        }
    }

    void OnQuote() {
        // '' inside a quoted sheet name is an escaped quote; only a quoted name followed by '!'
        // gets the reference after it translated.
        std::size_t pos = mPos + 1;
        while (pos < mText.size()) {
            if (mText[pos] == '\'') {
                if (At(pos + 1) != '\'') {
                    break;
                }
                ++pos;
            }
            ++pos;
        }
        CopyTo(pos < mText.size() ? pos + 1 : pos);
        if (At(mPos) == '!') {
            CopyTo(mPos + 1);
            AfterPrefix();
        }
    }

    // What follows "Sheet!": a reference, a name, or an error.
    void AfterPrefix() {
        Reference ref;
        std::size_t pos = mPos;
        // When no reference follows, nothing is written here and the next Step copies the name or
        // error after the prefix.
        if (ReadReference(mText, pos, ref)) {
            WriteReference(ref, pos);
        }
    }

    void WriteReference(const Reference& ref, std::size_t end) {
        // A reference with an absolute number off the sheet is replaced as a whole by "#REF!", and
        // the cursor still moves past it.
        if (!AppendReference(mOut, ref, mRow, mCol)) {
            mOut += "#REF!";
        }
        mPos = end;
    }

    void OnWord() {
        Reference ref;
        std::size_t pos = mPos;
        // References are tried before names, so "RC" or "R2C3" is translated unless what follows
        // makes ReadPart reject it.
        if (ReadReference(mText, pos, ref)) {
            WriteReference(ref, pos);
            return;
        }
        const std::size_t end = WordEnd(mPos);
        // A word followed by '!' is a sheet name; "Sheet1:Sheet3!" is a span of sheets and needs a
        // non-empty name after the colon.
        if (At(end) == '!' ||
            (At(end) == ':' && At(WordEnd(end + 1)) == '!' && WordEnd(end + 1) > end + 1)) {
            // Sheet!ref or Sheet1:Sheet3!ref
            const std::size_t bang = At(end) == '!' ? end : WordEnd(end + 1);
            const std::string_view prefix = mText.substr(mPos, bang - mPos);
            // Only a single sheet name is quoted: "R1C1!RC" becomes "'R1C1'!" followed by the
            // translated reference, while a span of sheets is copied as written.
            if (At(end) == '!' && NeedsQuotes(prefix)) {
                mOut += '\'';
                mOut += prefix;
                mOut += '\'';
                mPos = bang;
            } else {
                CopyTo(bang);
            }
            CopyTo(mPos + 1);
            AfterPrefix();
            return;
        }
        CopyTo(end);
        // A bracket right after a name is a table column specifier and is copied unchanged.
        if (At(mPos) == '[') {
            CopyTo(BracketEnd(mPos)); // Table[Column]
        }
    }

    std::string_view mText;
    std::int64_t mRow, mCol;
    std::string& mOut;
    std::size_t mPos = 0;
};

// A missing axis covers the whole sheet, 1 through MaxRow or MaxCol. valid is only ever cleared,
// so one off-sheet part makes the whole range invalid.
CellArea AreaFrom(const Part& part, std::int64_t row, std::int64_t col, bool& valid) {
    CellArea area;
    if (part.HasRow) {
        area.FirstRow = area.LastRow = Resolve(part.RowAbsolute, part.Row, row, MaxRow);
    } else {
        area.FirstRow = 1, area.LastRow = MaxRow;
    }
    if (part.HasCol) {
        area.FirstCol = area.LastCol = Resolve(part.ColAbsolute, part.Col, col, MaxCol);
    } else {
        area.FirstCol = 1, area.LastCol = MaxCol;
    }
    valid = valid && area.FirstRow != 0 && area.FirstCol != 0;
    return area;
}

} // namespace

std::string ColumnName(std::int64_t column) {
    std::string letters;
    // Bijective base 26: for 28, 27 % 26 gives 'B', then n = 27 / 26 = 1 gives 'A', so "AB". Zero
    // or negative columns yield "A".
    for (std::int64_t n = column; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters.empty() ? "A" : letters;
}

std::string CellName(std::int64_t row, std::int64_t column, bool absolute) {
    const char* mark = absolute ? "$" : "";
    return mark + ColumnName(column) + mark + std::to_string(row);
}

std::string AreaName(const CellArea& area, bool absolute) {
    std::string text = CellName(area.FirstRow, area.FirstCol, absolute);
    // A one-cell area is written without a colon.
    if (area.LastRow != area.FirstRow || area.LastCol != area.FirstCol) {
        text += ':' + CellName(area.LastRow, area.LastCol, absolute);
    }
    return text;
}

std::string FormulaToA1(std::string_view formula, std::int64_t row, std::int64_t col) {
    std::string out;
    Translator(formula, row, col, out).Run();
    return out;
}

std::optional<CellArea> AreaOf(std::string_view reference, std::int64_t row, std::int64_t col) {
    Reference ref;
    std::size_t pos = 0;
    // The whole text must be one reference with nothing after it; sheet prefixes, spaces or
    // trailing text give nullopt.
    if (!ReadReference(reference, pos, ref) || pos != reference.size()) {
        return std::nullopt;
    }
    bool valid = true;
    CellArea area = AreaFrom(ref.First, row, col, valid);
    if (ref.Range) {
        const CellArea second = AreaFrom(ref.Second, row, col, valid);
        // min and max put the corners in order, so "R5C3:R2C1" gives rows 2 to 5 and columns 1 to
        // 3.
        area.FirstRow = std::min(area.FirstRow, second.FirstRow);
        area.FirstCol = std::min(area.FirstCol, second.FirstCol);
        area.LastRow = std::max(area.LastRow, second.LastRow);
        area.LastCol = std::max(area.LastCol, second.LastCol);
    }
    if (!valid) {
        return std::nullopt;
    }
    return area;
}

std::vector<CellArea> AreasOf(std::string_view ranges, std::int64_t row, std::int64_t col) {
    std::vector<CellArea> areas;
    std::size_t pos = 0;
    // Looping while pos <= size still reads the piece after the last comma. Empty or unreadable
    // pieces are skipped without error, and empty input gives an empty vector.
    while (pos <= ranges.size()) {
        std::size_t end = ranges.find(',', pos);
        if (end == std::string_view::npos) {
            end = ranges.size();
        }
        if (auto area = AreaOf(ranges.substr(pos, end - pos), row, col)) {
            areas.push_back(*area);
        }
        pos = end + 1;
    }
    return areas;
}

} // namespace vellorin::targets
