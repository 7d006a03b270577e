// Rendering the parsed lists as generated source.

#include "TWorksheet.h"
#include "TextOps.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>

namespace vellorin {

namespace {

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

// The most one record's lines can take, from the record fields' capacities: a stored text
// is written at most twice over (when every byte is a quote), a number takes at most 20
// characters, and no line's own words and line end pass kLineBytes.
namespace bound {
constexpr std::size_t kLineBytes = 64;
constexpr std::size_t kNumber = 20; // "-9223372036854775808"
constexpr std::size_t kFlag = 6;    // "false,"
constexpr std::size_t Quoted(std::size_t capacity) {
    return 2 * capacity;
}
constexpr std::size_t kColumn = kLineBytes + 2 * kNumber;
// A comma-separated list of N bytes has at most N + 1 items.
constexpr std::size_t kStyle =
    8 * kLineBytes + Quoted(structStyle::NewNameCapacity) + Quoted(structStyle::IntColorCapacity) +
    Quoted(structStyle::NumFormatCapacity) + (structStyle::BordersCapacity + 1) * kFlag;
// A cell names its style by the new name, or by its own style ID when no record has it.
constexpr std::size_t kCell =
    6 * kLineBytes + 12 * kNumber + Quoted(structCell::DataCapacity) +
    Quoted(structCell::FormulaCapacity) +
    Quoted(std::max(structCell::StyleCapacity, structStyle::NewNameCapacity));
constexpr std::size_t kConFormat = kLineBytes + Quoted(structConFormat::RangeCapacity);
constexpr std::size_t kCondition = 6 * kLineBytes + kNumber +
                                   2 * Quoted(structCond::ValueCapacity) +
                                   Quoted(structCond::BackcolorCapacity) + 4 * kFlag;
// Headings, blank lines and the opening and closing lines written between two records.
constexpr std::size_t kBetweenRecords = 16 * kLineBytes;
constexpr std::size_t kRecord = std::max({kColumn, kStyle, kCell, kConFormat, kCondition});
} // namespace bound

// Collects the text in a fixed buffer and hands it on in large pieces. Room is made before
// each record, and no record's lines come near kSlack bytes, so appends never check.
class SourceWriter {
public:
    explicit SourceWriter(const std::function<void(std::string_view)>& sink)
        : mSink(sink), mBuffer(new char[kFlushSize + kSlack]) {}

    SourceWriter& operator<<(std::string_view text) {
        std::memcpy(mBuffer.get() + mUsed, text.data(), text.size());
        mUsed += text.size();
        return *this;
    }
    // A literal: its length is known here, so the copy is a few moves, not a call.
    template <std::size_t N> SourceWriter& operator<<(const char (&literal)[N]) {
        std::memcpy(mBuffer.get() + mUsed, literal, N - 1);
        mUsed += N - 1;
        return *this;
    }
    SourceWriter& operator<<(std::int64_t number) {
        const auto result =
            std::to_chars(mBuffer.get() + mUsed, mBuffer.get() + mUsed + bound::kNumber, number);
        mUsed = static_cast<std::size_t>(result.ptr - mBuffer.get());
        return *this;
    }
    // A stored text inside a string literal: each double quote is written twice, as
    // the language spells a quote within a literal.
    SourceWriter& Quoted(std::string_view text) {
        for (std::size_t quote = text.find('"'); quote != npos; quote = text.find('"')) {
            *this << text.substr(0, quote + 1) << "\"";
            text.remove_prefix(quote + 1);
        }
        return *this << text;
    }
    void EndLine() { *this << kLineEnd; }
    void Line(std::string_view text) {
        *this << text;
        EndLine();
    }
    // Called before each record.
    void MakeRoom() {
        if (mUsed >= mFlushSize) {
            Flush();
        }
    }
    void Flush() {
        if (mUsed > 0) {
            mSink(std::string_view(mBuffer.get(), mUsed));
            mFlushed += mUsed;
            mUsed = 0;
        }
        // A large source goes on in larger pieces: each piece handed on costs a write.
        if (mFlushSize < kLargeFlushSize && mFlushed >= kLargeFlushSize) {
            mBuffer.reset(new char[kLargeFlushSize + kSlack]);
            mFlushSize = kLargeFlushSize;
        }
    }

private:
    // The buffer starts below the size malloc maps afresh for each request, so converting
    // a small worksheet touches no new pages.
    static constexpr std::size_t kFlushSize = 48 << 10;
    static constexpr std::size_t kLargeFlushSize = 1 << 20;
    static constexpr std::size_t kSlack = 64 << 10;
    static_assert(bound::kRecord + bound::kBetweenRecords <= kSlack,
                  "a record's lines could overrun the buffer between two MakeRoom calls");
    const std::function<void(std::string_view)>& mSink;
    std::unique_ptr<char[]> mBuffer;
    std::size_t mFlushSize = kFlushSize;
    std::size_t mFlushed = 0;
    std::size_t mUsed = 0;
};

// `head`, then "true" or "false" for each flag `nextFlag` yields (an empty optional ends
// the list), separated by commas, then ")".
template <typename NextFlag>
void WriteFlagList(SourceWriter& out, std::string_view head, NextFlag nextFlag) {
    out << head;
    bool first = true;
    while (const std::optional<bool> flag = nextFlag()) {
        if (!first) {
            out << ",";
        }
        out << (*flag ? "true" : "false");
        first = false;
    }
    out << ")";
    out.EndLine();
}

void WriteOpening(SourceWriter& out) {
    out.Line("dim fn As FolderItem = GetExcelFileName(\"Untitled\")");
    out.Line("if fn = nil then exit sub");
    out.EndLine();
    out.Line("dim xl As new xlWorkbook");
    out.Line("xl.OutputFile = fn");
    out.Line("xl.SetZoom(125)");
    out.Line("xl.SheetDisplayGrid = false");
    out.Line("xl.SheetDisplayZeroes = false");
    out.EndLine();
}

void WriteColumns(SourceWriter& out, const std::vector<structColumn>& columns) {
    out.Line("' Column Widths");
    for (const structColumn& column : columns) {
        out.MakeRoom();
        out << "xl.SetColumnWidth(" << column.Col << ", " << column.Width << ")";
        out.EndLine();
    }
    if (!columns.empty()) {
        out.EndLine();
    }
}

void WriteStyle(SourceWriter& out, const structStyle& style) {
    out.MakeRoom();
    out << "xl.AddStyle(\"";
    out.Quoted(style.NewName) << "\")";
    out.EndLine();
    const auto alignment = [&out](std::string_view value, std::string_view property) {
        std::string_view constant;
        if (EqualsNoCase(value, "Left")) {
            constant = "xlAlignLeft";
        } else if (EqualsNoCase(value, "Right")) {
            constant = "xlAlignRight";
        } else if (EqualsNoCase(value, "Center")) {
            constant = "xlAlignCenter";
        } else {
            return;
        }
        out << property << constant;
        out.EndLine();
    };
    alignment(style.Horiz, "xl.StyleHorizontal = ");
    alignment(style.Vert, "xl.StyleVertical = ");
    if (EqualsNoCase(style.Bold, "Y")) {
        out.Line("xl.StyleBold = true");
    }
    if (!style.IntColor.empty()) {
        out << "xl.StyleInteriorColor = \"";
        out.Quoted(style.IntColor) << "\"";
        out.EndLine();
    }
    if (!style.NumFormat.empty()) {
        out << "xl.StyleNumberFormat = \"";
        out.Quoted(style.NumFormat) << "\"";
        out.EndLine();
    }
    if (!style.Borders.empty()) {
        // One flag per comma-separated item; an empty item is still an item.
        std::optional<std::string_view> rest = style.Borders;
        WriteFlagList(out, "xl.SetStyleBorders(", [&rest]() -> std::optional<bool> {
            if (!rest) {
                return std::nullopt;
            }
            const std::size_t comma = rest->find(',');
            const bool flag = EqualsNoCase(rest->substr(0, comma), "Y");
            if (comma == npos) {
                rest.reset();
            } else {
                rest->remove_prefix(comma + 1);
            }
            return flag;
        });
    }
    out.EndLine();
}

void WriteStyles(SourceWriter& out, const std::vector<structStyle>& styles) {
    out.Line("' Styles");
    for (const structStyle& style : styles) {
        WriteStyle(out, style);
    }
}

// The "col, row" text of a cell's lines, written once for each cell. Neighbouring cells
// mostly share their row, whose digits are then kept.
class CellPlace {
public:
    std::string_view Of(std::int64_t col, std::int64_t row) {
        if (!mHasRow || row != mRow) {
            const auto result = std::to_chars(mRowDigits, mRowDigits + sizeof mRowDigits, row);
            mRowSize = static_cast<std::size_t>(result.ptr - mRowDigits);
            mRow = row;
            mHasRow = true;
        }
        const auto result = std::to_chars(mText, mText + bound::kNumber, col);
        char* at = result.ptr;
        *at++ = ',';
        *at++ = ' ';
        std::memcpy(at, mRowDigits, mRowSize);
        return std::string_view(mText, static_cast<std::size_t>(at + mRowSize - mText));
    }

private:
    std::int64_t mRow = 0;
    bool mHasRow = false;
    char mRowDigits[bound::kNumber];
    std::size_t mRowSize = 0;
    char mText[2 * bound::kNumber + 2];
};

// How a cell's value is written, by its type.
enum class ValueKind : unsigned char { kText, kNumber, kNone };

ValueKind ValueKindOf(std::string_view type) {
    if (EqualsNoCase(type, "DateTime") || EqualsNoCase(type, "String")) {
        return ValueKind::kText;
    }
    return EqualsNoCase(type, "Number") ? ValueKind::kNumber : ValueKind::kNone;
}

// `styleName` is the generated name of the cell's style, read only when it has one;
// `kind` is ValueKindOf(cell.Type).
void WriteCell(SourceWriter& out, const CellStore::View& cell, std::string_view styleName,
               ValueKind kind, CellPlace& places) {
    out.MakeRoom();
    const std::string_view place = places.Of(cell.Col, cell.Row);
    const bool noValue = cell.Data == "0" && cell.Formula.empty();
    bool wrote = false;
    if (!noValue && !cell.Data.empty()) {
        if (kind == ValueKind::kText) {
            out << "xl.SetCellValue(" << place << ", \"";
            out.Quoted(cell.Data) << "\")";
            out.EndLine();
        } else if (kind == ValueKind::kNumber) {
            out << "xl.SetCellValue(" << place << ", " << cell.Data << ")";
            out.EndLine();
        }
    }
    if (!cell.Formula.empty()) {
        out << "xl.SetCellFormula(" << place << ", \"";
        out.Quoted(cell.Formula) << "\")";
        out.EndLine();
    }
    if (cell.MergeAcross != 0) {
        out << "xl.SetCellMergeAcross(" << place << ", " << cell.MergeAcross << ")";
        out.EndLine();
        wrote = true;
    }
    if (cell.MergeDown != 0) {
        out << "xl.SetCellMergeDown(" << place << ", " << cell.MergeDown << ")";
        out.EndLine();
        wrote = true;
    }
    if (!cell.Style.empty()) {
        out << "xl.SetCellStyleID(" << place << ", \"";
        out.Quoted(styleName) << "\")";
        out.EndLine();
        wrote = true;
    }
    // A cell whose value is "0" (as is every cell without a data element) and that has no
    // formula writes only its merges and style, and nothing at all without them. Any other
    // cell ends with a blank line, even when none of its lines was written.
    if (!noValue || wrote) {
        out.EndLine();
    }
}

void WriteCondition(SourceWriter& out, const structCond& cond) {
    out.MakeRoom();
    out << "xl.AddConFormatCondition(" << cond.Qualifier << ")";
    out.EndLine();
    if (cond.Bold) {
        out.Line("xl.SetConFormatConditionBold");
    }
    out << "xl.AddConFormatConditionValue(\"";
    out.Quoted(cond.Value1) << "\"";
    if (!cond.Value2.empty()) {
        out << ", \"";
        out.Quoted(cond.Value2) << "\")";
    } else {
        out << ")";
    }
    out.EndLine();
    if (!cond.Backcolor.empty()) {
        out << "xl.SetConFormatConditionBackColor(\"";
        out.Quoted(cond.Backcolor) << "\")";
        out.EndLine();
    }
    const std::array<bool, 4> borders = {cond.BorderTop, cond.BorderBottom, cond.BorderLeft,
                                         cond.BorderRight};
    std::size_t next = 0;
    WriteFlagList(out, "xl.SetConFormatConditionBorder(", [&]() -> std::optional<bool> {
        return next < borders.size() ? std::optional<bool>(borders[next++]) : std::nullopt;
    });
}

void WriteConditionalFormats(SourceWriter& out, const std::vector<structConFormat>& blocks,
                             const std::vector<structCond>& conditions) {
    if (blocks.empty()) {
        return;
    }
    out.Line("' Conditional Formatting");
    // Conditions grouped under their block, each group in list order.
    std::vector<std::vector<std::size_t>> byBlock(blocks.size());
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const std::int64_t block = conditions[i].ConFormatIndex;
        if (block >= 0 && static_cast<std::uint64_t>(block) < blocks.size()) {
            byBlock[static_cast<std::size_t>(block)].push_back(i);
        }
    }
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        out.MakeRoom();
        out << "xl.AddConditionalFormat(\"";
        out.Quoted(blocks[b].Range) << "\")";
        out.EndLine();
        for (const std::size_t i : byBlock[b]) {
            WriteCondition(out, conditions[i]);
        }
        out.EndLine();
    }
}

} // namespace

const std::string& TWorksheet::NewNameOf(const CellStore::View& cell,
                                         std::vector<std::string>& newNames,
                                         std::vector<bool>& named) const {
    if (!named[cell.StyleKey]) {
        newNames[cell.StyleKey] = StyleNewName(cell.Style);
        named[cell.StyleKey] = true;
    }
    return newNames[cell.StyleKey];
}

std::string TWorksheet::SourceCode() const {
    std::string text;
    WriteSourceCode([&text](std::string_view piece) { text.append(piece); });
    return text;
}

void TWorksheet::WriteSourceCode(const std::function<void(std::string_view)>& sink,
                                 const Progress& progress) const {
    SourceWriter out(sink);
    WriteOpening(out);
    WriteColumns(out, Cols);
    WriteStyles(out, Styles);

    out.Line("' Cells");
    // Each distinct style text is looked up once.
    std::vector<std::string> newNames(Cells.StyleKeyCount());
    std::vector<bool> named(Cells.StyleKeyCount(), false);
    // Each distinct type text is read once.
    std::vector<ValueKind> kinds(Cells.TypeKeyCount());
    for (std::uint32_t key = 0; key < kinds.size(); ++key) {
        kinds[key] = ValueKindOf(Cells.TypeOfKey(key));
    }
    CellPlace places;
    const auto write = [&](const CellStore::View& cell) {
        WriteCell(out, cell,
                  cell.Style.empty() ? std::string_view() : NewNameOf(cell, newNames, named),
                  kinds[cell.TypeKey], places);
    };
    if (!progress) {
        Cells.ForEach(write);
    } else {
        constexpr std::size_t kTellEvery = 1 << 16; // cells
        const double cells = static_cast<double>(std::max<std::size_t>(Cells.Size(), 1));
        std::size_t done = 0;
        Cells.ForEach([&](const CellStore::View& cell) {
            write(cell);
            if (++done % kTellEvery == 0) {
                progress(static_cast<double>(done) / cells);
            }
        });
    }

    WriteConditionalFormats(out, ConFormats, Conditions);
    out.Line("SaveExcelFile(xl, True)");
    out.Flush();
    if (progress) {
        progress(1.0);
    }
}

} // namespace vellorin
