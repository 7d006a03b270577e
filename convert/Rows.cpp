// Rows and cells: the table's rows are numbered, their Cell elements walked and decoded.

#include "RowFeed.h"
#include "Simd.h"
#include "TWorksheet.h"
#include "TagReader.h"
#include "TextOps.h"

#include <array>
#include <cstring>
#include <vector>

namespace vellorin {

namespace {

constexpr Marker kRowStart("<Row");
constexpr Marker kRowEnd("</Row>");
constexpr Marker kRowIndex("Row ss:Index");
constexpr Marker kPlainRowStart("<Row>");
constexpr Marker kCellStart("<Cell");
constexpr std::string_view kCellTag = "<Cell "; // the start as Excel writes it
constexpr Marker kCellEnd("</Cell>");
constexpr Marker kSelfClose("/>");
constexpr Marker kDataStart("<Data");
constexpr std::string_view kDataTag = "<Data "; // the start as Excel writes it
constexpr Marker kDataEnd("</Data>");
// Excel writes a rich-text value as a prefixed data element.
constexpr Marker kPrefixedDataStart("<ss:Data");
constexpr Marker kPrefixedDataEnd("</ss:Data>");
constexpr Marker kComment("<Comment");

// The part of a cell that does not depend on where the cell stands: its fields are slices
// of the row's text or of the buffers here, which keep their room from cell to cell.
struct DecodedCell {
    CellStore::Fields fields;
    std::int64_t col = 0;
    bool hasIndex = false;
    std::string dataCopy;       // a data part whose start tag stands inside it
    std::string attributesCopy; // attribute text joined from both sides of the data element
    std::string visible;        // a rich-text value without its formatting tags
};

// The data element's two spellings: "<Data" and the prefixed one of rich text.
struct DataMarkers {
    const Marker& start;
    const Marker& end;
    std::string_view startTag; // removed from the data part, with its trailing blank
};
const DataMarkers kPlainData{kDataStart, kDataEnd, kDataTag};
const DataMarkers kPrefixedData{kPrefixedDataStart, kPrefixedDataEnd, "<ss:Data "};

// Where the cell's own prefixed data element starts. A comment holds a prefixed data
// element of its own, which is not the cell's value.
std::size_t FindPrefixedData(std::string_view element) {
    const std::size_t at = FindNoCase(element, kPrefixedDataStart);
    if (at == npos) {
        return npos;
    }
    const std::size_t comment = FindNoCase(element.substr(0, at), kComment);
    return comment == npos ? at : npos;
}

// A value holding "<" is rich text: its formatting tags go, its text and character
// references stay (in `visible`).
std::string_view VisibleValue(std::string_view value, std::string& visible) {
    if (FindByte(value, '<') == npos) {
        return CappedPrefix(value, structCell::DataCapacity);
    }
    visible.clear();
    for (std::size_t at = 0; at < value.size();) {
        const std::size_t open = value.find('<', at);
        visible.append(value.substr(at, open == npos ? npos : open - at));
        if (open == npos) {
            break;
        }
        const std::size_t close = value.find('>', open);
        at = close == npos ? value.size() : close + 1;
    }
    return CappedPrefix(visible, structCell::DataCapacity);
}

// A cell element cut into its two parts: the content of its data element, after the
// start tag's name (empty when it has none), and its own attribute text. Each is a slice of
// the element or, where cutting joins text, of the matching copy.
struct CellParts {
    std::string_view data;
    std::string_view attributes;
};

CellParts CutCell(std::string_view element, std::string& dataCopy, std::string& attributesCopy) {
    CellParts parts;
    // Excel's cells start with "<Cell " and hold no other markup around their Data element;
    // their attribute text is then a plain slice of the element.
    const bool plainStart = element.size() > kCellStart.text.size() &&
                            element[kCellStart.text.size()] == kCellTag.back();
    std::size_t dataAt = FindNoCase(element, kDataStart);
    const DataMarkers* data = &kPlainData;
    if (dataAt == npos) {
        dataAt = FindPrefixedData(element);
        data = &kPrefixedData;
    }
    if (dataAt != npos) {
        const std::size_t dataEnd = FindNoCase(element, data->end, dataAt);
        const std::size_t tagSize = data->startTag.size();
        std::string_view head = element.substr(0, dataAt);
        std::string_view tail;
        if (dataEnd != npos) {
            std::string_view dataPart = element.substr(dataAt, dataEnd - dataAt);
            const std::size_t tag = dataPart.size() >= tagSize && dataPart[tagSize - 1] == ' '
                                        ? 0
                                        : FindNoCase(dataPart, data->startTag);
            if (tag == 0) {
                dataPart.remove_prefix(tagSize);
            } else if (tag != npos) {
                dataCopy.assign(dataPart);
                dataCopy.erase(tag, tagSize);
                dataPart = dataCopy;
            }
            parts.data = dataPart;
            tail = element.substr(dataEnd + data->end.text.size());
        }
        // An unclosed Data element holds no value; the cell's attributes stand before it.
        if (head.find('<', 1) == npos && EqualsNoCase(tail, kCellEnd.text)) {
            parts.attributes = plainStart ? head.substr(kCellTag.size()) : head;
        } else {
            attributesCopy.assign(head);
            attributesCopy.append(tail);
            RemoveFirst(attributesCopy, kCellTag);
            RemoveFirst(attributesCopy, kCellEnd.text);
            parts.attributes = attributesCopy;
        }
    } else {
        const std::string_view rest =
            plainStart ? element.substr(kCellTag.size()) : std::string_view();
        const std::size_t selfClose = rest.find(kSelfClose.text);
        if (plainStart && rest.find('<') == npos &&
            selfClose + kSelfClose.text.size() == rest.size()) {
            parts.attributes = rest.substr(0, selfClose);
        } else {
            attributesCopy.assign(element);
            RemoveFirst(attributesCopy, kCellTag);
            RemoveFirst(attributesCopy, kCellStart.text);
            RemoveFirst(attributesCopy, kCellEnd.text);
            RemoveFirst(attributesCopy, kSelfClose.text);
            parts.attributes = attributesCopy;
        }
    }
    return parts;
}

// The type named in a data element's content, when it names one.
void ReadCellType(std::string_view dataPart, CellStore::Fields& cell) {
    std::string_view type;
    if (FindDataType(dataPart, type)) {
        cell.Type = CappedPrefix(type, structCell::TypeCapacity);
    }
}

// The type and value of a data element's content; a cell without one is the number 0.
void ReadCellData(std::string_view dataPart, DecodedCell& decoded) {
    CellStore::Fields& cell = decoded.fields;
    if (dataPart.empty()) {
        cell.Data = "0";
        cell.Type = "Number";
        return;
    }
    ReadCellType(dataPart, cell);
    const std::size_t tagEnd = FindByte(dataPart, '>');
    cell.Data =
        VisibleValue(tagEnd == npos ? dataPart : dataPart.substr(tagEnd + 1), decoded.visible);
}

void ReadCellAttributes(std::string_view attributes, DecodedCell& decoded) {
    CellStore::Fields& cell = decoded.fields;
    const auto at = FindPrefixedNames(attributes, kCellAttributeNames);
    if (at[kCellIndex] != npos) {
        decoded.hasIndex = true;
        decoded.col = LeadingNumber(QuotedValueFrom(attributes, at[kCellIndex]));
    }
    if (at[kCellStyleId] != npos) {
        cell.Style =
            CappedPrefix(QuotedValueFrom(attributes, at[kCellStyleId]), structCell::StyleCapacity);
    }
    if (at[kCellMergeAcross] != npos) {
        cell.MergeAcross = LeadingNumber(QuotedValueFrom(attributes, at[kCellMergeAcross]));
    }
    if (at[kCellMergeDown] != npos) {
        cell.MergeDown = LeadingNumber(QuotedValueFrom(attributes, at[kCellMergeDown]));
    }
    if (at[kCellFormula] != npos) {
        cell.Formula = CappedPrefix(QuotedValueFrom(attributes, at[kCellFormula]),
                                    structCell::FormulaCapacity);
    }
}

void ClearDecoded(DecodedCell& decoded) {
    decoded.fields = CellStore::Fields{};
    decoded.col = 0;
    decoded.hasIndex = false;
}

void ReadFormulaAndAttributes(std::string_view attributes, DecodedCell& decoded) {
    ReadCellAttributes(attributes, decoded);
    if (!decoded.fields.Formula.empty()) {
        decoded.fields.Data = {};
    }
}

void DecodeCell(std::string_view element, DecodedCell& decoded) {
    const CellParts parts = CutCell(element, decoded.dataCopy, decoded.attributesCopy);
    ClearDecoded(decoded);
    ReadCellData(parts.data, decoded);
    ReadFormulaAndAttributes(parts.attributes, decoded);
}

// Walks the Cell elements of one row's content. The end marker of each cell is searched
// from the start of what remains of the row, so text before a cell that holds such a
// marker makes the walk meet that cell again; the searches are remembered so that this
// never costs more than one pass over the row.
class CellWalk {
public:
    explicit CellWalk(std::string_view content) : mContent(content) {}

    template <typename OnCell> void Run(OnCell&& onCell) {
        std::size_t remaining = 0;
        std::int64_t column = 0;
        while (remaining < mContent.size()) {
            if (mCellAt == npos || mCellAt < remaining) {
                mCellAt = StartsWithNoCase(mContent.substr(remaining), kCellStart.text)
                              ? remaining
                              : FindNoCase(mContent, kCellStart, remaining);
                if (mCellAt == npos) {
                    return;
                }
                mElementEnd = npos;
            }
            if (mElementEnd == npos && !LocateElement()) {
                return;
            }
            column = AddSaturated(column, 1);
            column = onCell(mContent.substr(mCellAt, mElementEnd - mCellAt), mCellAt, column);
            if (remaining == mCellAt) {
                // Nothing stands before the cell, so its own end marker comes first.
                remaining = mElementEnd;
            } else {
                const Marker& marker = mSelfClosing ? kSelfClose : kCellEnd;
                remaining = FindNoCase(mContent, marker, remaining) + marker.text.size();
            }
        }
    }

private:
    bool LocateElement() {
        const std::size_t tagEnd = mContent.find('>', mCellAt);
        if (tagEnd == npos) {
            return false;
        }
        mSelfClosing = mContent[tagEnd - 1] == '/';
        if (mSelfClosing) {
            mElementEnd = tagEnd + 1;
            return true;
        }
        const std::size_t close = FindNoCase(mContent, kCellEnd, mCellAt);
        if (close == npos) {
            return false; // a start tag that is never closed ends the row
        }
        mElementEnd = close + kCellEnd.text.size();
        return true;
    }

    std::string_view mContent;
    std::size_t mCellAt = npos;
    std::size_t mElementEnd = npos;
    bool mSelfClosing = false;
};

// Stores a decoded cell at its place and returns the column the next cell counts from.
std::int64_t AppendCell(CellStore& cells, const DecodedCell& cell, std::int64_t row,
                        std::int64_t column) {
    const std::int64_t col = cell.hasIndex ? cell.col : column;
    cells.Add(cell.fields, row, col);
    return AddSaturated(col, cell.fields.MergeAcross);
}

// The first "<" or ">" in [at, end), or end.
const char* FirstAngle(const char* at, const char* end) {
    return simd::FindEither(at, end, '<', '>');
}

bool HasPrefix(const char* at, const char* end, std::string_view prefix) {
    return static_cast<std::size_t>(end - at) >= prefix.size() &&
           std::memcmp(at, prefix.data(), prefix.size()) == 0;
}

// A cell of a plain row: its attribute text and its data part, as CutCell would give them,
// and the value within the data part (after its first ">", holding no "<").
struct PlainCell {
    std::string_view attributes;
    std::string_view data; // empty for a cell without a data element
    std::string_view value;
};

// What a plain row's cell read from its texts, remembered for each place in a row: the
// cells of a column mostly repeat their attribute text and their data element's start tag,
// and what is read from either depends on its bytes alone. The texts are copies: the rows
// already read may be written over (see CellStore::BeginLoan).
struct PlainCellMemo {
    bool hasAttributes = false;
    std::string attributes;
    CellStore::Fields fields; // Style, Formula (slices of `attributes`), MergeAcross, MergeDown
    std::int64_t col = 0;
    bool hasIndex = false;
    std::uint32_t styleKey = 0;
    std::uint32_t formulaKey = 0;

    bool hasTag = false;
    std::string tag;       // the data part before its first ">"
    std::string_view type; // a slice of `tag`
    std::uint32_t typeKey = 0;
};

// The same slice of `copy` as `slice` is of `text`, which `copy` equals.
std::string_view SliceOfCopy(std::string_view slice, std::string_view text,
                             const std::string& copy) {
    if (slice.empty()) {
        return {};
    }
    return std::string_view(copy).substr(static_cast<std::size_t>(slice.data() - text.data()),
                                         slice.size());
}

// Decodes a plain row's cell into `decoded` and its keys, reusing what `memo` remembers
// for texts equal to this cell's.
void DecodePlainCell(const PlainCell& cell, DecodedCell& decoded, PlainCellMemo& memo,
                     CellStore& cells, CellStore::Keys& keys) {
    ClearDecoded(decoded);
    CellStore::Fields& fields = decoded.fields;
    if (cell.data.empty()) {
        fields.Data = "0";
        fields.Type = "Number";
        keys.Type = cells.TypeKey(fields.Type);
    } else {
        const std::string_view tag = cell.data.substr(0, cell.value.data() - 1 - cell.data.data());
        if (memo.hasTag && SameBytes(memo.tag, tag)) {
            fields.Type = memo.type;
            keys.Type = memo.typeKey;
        } else {
            ReadCellType(cell.data, fields);
            keys.Type = cells.TypeKey(fields.Type);
            // The type comes from the tag alone when the tag starts with the attribute and
            // holds both quotes of its value.
            const std::size_t open = FindByte(tag, '"');
            memo.hasTag = StartsWithNoCase(tag, kDataTypeName) && open != npos &&
                          FindByte(tag, '"', open + 1) != npos;
            memo.tag.assign(tag);
            memo.type = memo.hasTag ? SliceOfCopy(fields.Type, tag, memo.tag) : std::string_view();
            memo.typeKey = keys.Type;
        }
        fields.Data = CappedPrefix(cell.value, structCell::DataCapacity);
    }
    if (memo.hasAttributes && SameBytes(memo.attributes, cell.attributes)) {
        fields.Style = memo.fields.Style;
        fields.Formula = memo.fields.Formula;
        fields.MergeAcross = memo.fields.MergeAcross;
        fields.MergeDown = memo.fields.MergeDown;
        decoded.col = memo.col;
        decoded.hasIndex = memo.hasIndex;
        keys.Style = memo.styleKey;
        keys.Formula = memo.formulaKey;
    } else {
        ReadCellAttributes(cell.attributes, decoded);
        keys.Style = cells.StyleKey(fields.Style);
        keys.Formula = cells.FormulaKey(fields.Formula);
        memo.hasAttributes = true;
        memo.attributes.assign(cell.attributes);
        memo.fields = CellStore::Fields{};
        memo.fields.Style = SliceOfCopy(fields.Style, cell.attributes, memo.attributes);
        memo.fields.Formula = SliceOfCopy(fields.Formula, cell.attributes, memo.attributes);
        memo.fields.MergeAcross = fields.MergeAcross;
        memo.fields.MergeDown = fields.MergeDown;
        memo.col = decoded.col;
        memo.hasIndex = decoded.hasIndex;
        memo.styleKey = keys.Style;
        memo.formulaKey = keys.Formula;
    }
    if (!fields.Formula.empty()) {
        fields.Data = {};
    }
}

// Reads the plain cell at `at` (see ReadPlainRow) into `cells` and returns where the next
// one starts; nullptr for a cell of any other shape.
const char* ReadPlainCell(const char* at, const char* cellsEnd, std::vector<PlainCell>& cells) {
    constexpr std::string_view kBareCell = "<Cell>";
    constexpr std::string_view kEmptyCell = "<Cell/>";
    constexpr std::string_view kDataClose = "</Data></Cell>";
    const char* data;
    std::string_view attributes;
    if (HasPrefix(at, cellsEnd, kCellTag)) {
        const char* const from = at + kCellTag.size();
        const char* const cellTagEnd = FirstAngle(from, cellsEnd);
        if (cellTagEnd == cellsEnd || *cellTagEnd != '>') {
            return nullptr;
        }
        if (cellTagEnd[-1] == '/') {
            cells.push_back({std::string_view(from, cellTagEnd - 1 - from), {}, {}});
            return cellTagEnd + 1;
        }
        attributes = std::string_view(from, cellTagEnd + 1 - from);
        data = cellTagEnd + 1;
    } else if (HasPrefix(at, cellsEnd, kBareCell)) {
        // Without attributes the whole start tag is the attribute text, which names none.
        attributes = std::string_view(at, kBareCell.size());
        data = at + kBareCell.size();
    } else if (HasPrefix(at, cellsEnd, kEmptyCell)) {
        cells.push_back({});
        return at + kEmptyCell.size();
    } else {
        return nullptr;
    }
    if (!HasPrefix(data, cellsEnd, kDataTag)) {
        return nullptr;
    }
    const char* const dataTagEnd = FirstAngle(data + kDataTag.size(), cellsEnd);
    if (dataTagEnd == cellsEnd || *dataTagEnd != '>') {
        return nullptr;
    }
    const std::string_view rest(dataTagEnd + 1, cellsEnd - dataTagEnd - 1);
    const std::size_t valueEnd = FindByte(rest, '<');
    if (valueEnd == npos || !HasPrefix(rest.data() + valueEnd, cellsEnd, kDataClose)) {
        return nullptr;
    }
    const char* const close = rest.data() + valueEnd;
    const char* const dataPart = data + kDataTag.size();
    cells.push_back(
        {attributes, std::string_view(dataPart, close - dataPart), rest.substr(0, valueEnd)});
    return close + kDataClose.size();
}

// Reads a row in the shape Excel writes, and nothing else: "<Row", attributes and ">",
// then cells each "<Cell " ATTRIBUTES "/>", "<Cell/>", or "<Cell " ATTRIBUTES ">" or
// "<Cell>" followed by "<Data " DATA-ATTRIBUTES ">" VALUE "</Data></Cell>", then "</Row>"
// ending the piece; or "<Row" ATTRIBUTES "/>" alone. No attribute text holds "<" or ">",
// and no value holds "<". Every "<" of the row is then a tag of that shape, so the markers
// the general walk searches for stand only where this reading puts them, and it gives the
// same cells. `rowText` is the piece without its end tag. Returns false for any other
// shape, which the general walk takes, and for a row of more cells than a worksheet has
// columns, so the list of cells stays small whatever the text.
bool ReadPlainRow(std::string_view piece, std::string_view& rowText,
                  std::vector<PlainCell>& cells) {
    cells.clear();
    const char* const begin = piece.data();
    const char* const end = begin + piece.size();
    if (!HasPrefix(begin, end, kRowStart.text)) {
        return false;
    }
    const char* const tagEnd = FirstAngle(begin + kRowStart.text.size(), end);
    if (tagEnd == end || *tagEnd != '>') {
        return false;
    }
    if (tagEnd[-1] == '/') {
        if (tagEnd + 1 != end) {
            return false;
        }
        rowText = piece;
        return true;
    }
    if (end - (tagEnd + 1) < static_cast<std::ptrdiff_t>(kRowEnd.text.size()) ||
        std::memcmp(end - kRowEnd.text.size(), kRowEnd.text.data(), kRowEnd.text.size()) != 0) {
        return false;
    }
    const char* const cellsEnd = end - kRowEnd.text.size();
    constexpr auto kMostCells = static_cast<std::size_t>(MaxWorksheetColumn);
    for (const char* at = tagEnd + 1; at < cellsEnd;) {
        if (cells.size() == kMostCells) {
            return false;
        }
        at = ReadPlainCell(at, cellsEnd, cells);
        if (at == nullptr) {
            return false;
        }
    }
    rowText = piece.substr(0, piece.size() - kRowEnd.text.size());
    return true;
}

// The row number a row's text sets with "Row ss:Index", or `row` when it holds none.
std::int64_t RowNumberOf(std::string_view rowText, std::int64_t row, std::size_t& indexAt) {
    indexAt = FindNoCase(rowText, kRowIndex);
    if (indexAt == npos) {
        return row;
    }
    return LeadingNumber(ValueAfterName(rowText, indexAt, kRowIndex.text.size()));
}

// Numbers the rows and adds their cells, keeping the room of the cell last decoded and
// what the plain rows' cells remember from one row to the next.
class RowReader {
public:
    explicit RowReader(CellStore& cells) : mCells(cells) {}

    // Adds a row in the shape Excel writes (see ReadPlainRow); false for any other piece,
    // which is then left untouched.
    bool ReadPlain(std::string_view piece) {
        std::string_view rowText;
        if (!ReadPlainRow(piece, rowText, mPlain)) {
            return false;
        }
        mRow = AddSaturated(mRow, 1);
        if (EqualsNoCase(rowText, "<Row/>")) {
            return true;
        }
        std::size_t indexAt = npos;
        const std::int64_t row = RowNumberOf(rowText, mRow, indexAt);
        mRow = row;
        std::int64_t column = 0;
        for (std::size_t c = 0; c < mPlain.size(); ++c) {
            column = AddSaturated(column, 1);
            CellStore::Keys keys;
            DecodePlainCell(mPlain[c], mLast, mMemos[c % mMemos.size()], mCells, keys);
            const std::int64_t col = mLast.hasIndex ? mLast.col : column;
            mCells.Add(mLast.fields, keys, row, col);
            column = AddSaturated(col, mLast.fields.MergeAcross);
        }
        return true;
    }

    // Adds a row piece of any shape.
    void ReadGeneral(std::string_view piece) {
        // The row's text without its "</Row>" markers; one at the very end, as Excel
        // writes it, leaves a plain slice of the text.
        const std::size_t rowEnd = FindNoCase(piece, kRowEnd);
        if (rowEnd != npos && rowEnd + kRowEnd.text.size() == piece.size()) {
            piece.remove_suffix(kRowEnd.text.size());
        } else if (rowEnd != npos) {
            mCopy.assign(piece);
            RemoveAll(mCopy, kRowEnd);
            piece = mCopy;
        }
        if (piece.empty()) {
            return;
        }
        mRow = AddSaturated(mRow, 1);
        if (EqualsNoCase(piece, "<Row/>")) {
            return;
        }
        std::size_t indexAt = npos;
        const std::int64_t row = RowNumberOf(piece, mRow, indexAt);
        mRow = row;
        const std::string_view content = RowContent(piece, indexAt != npos);

        // Cells met again (see CellWalk) decode to the same record but for their place.
        std::size_t lastElementAt = npos;
        CellWalk(content).Run([&](std::string_view element, std::size_t at, std::int64_t column) {
            if (at != lastElementAt) {
                DecodeCell(element, mLast);
                lastElementAt = at;
            }
            return AppendCell(mCells, mLast, row, column);
        });
    }

private:
    // What follows the row's start tag: after its first ">" when it sets the row number,
    // otherwise the piece without its first "<Row>".
    std::string_view RowContent(std::string_view piece, bool indexed) {
        if (indexed) {
            const std::size_t tagEnd = piece.find('>');
            return tagEnd == npos ? piece : piece.substr(tagEnd + 1);
        }
        const std::size_t plainStart = FindNoCase(piece, kPlainRowStart);
        if (plainStart == 0) {
            return piece.substr(kPlainRowStart.text.size());
        }
        if (plainStart == npos) {
            return piece;
        }
        if (piece.data() != mCopy.data()) {
            mCopy.assign(piece);
        }
        mCopy.erase(plainStart, kPlainRowStart.text.size());
        return mCopy;
    }

    CellStore& mCells;
    std::int64_t mRow = 0;
    std::string mCopy; // a row whose markers stand inside it, where cutting them joins text
    DecodedCell mLast; // the cell last decoded, whose room the next one reuses
    std::vector<PlainCell> mPlain;
    std::array<PlainCellMemo, 32> mMemos;
};

} // namespace

class RowFeed::Reader : public RowReader {
public:
    using RowReader::RowReader;
};

RowFeed::RowFeed(CellStore& cells) : mReader(std::make_unique<Reader>(cells)), mCells(cells) {}

RowFeed::~RowFeed() = default;

void RowFeed::Read(std::string_view piece) {
    const bool first = mFirst;
    mFirst = false;
    if (piece.empty()) {
        return;
    }
    // The piece before the first marker is never a plain row.
    if (first || !mReader->ReadPlain(piece)) {
        mReader->ReadGeneral(piece);
    }
}

void RowFeed::Add(std::string_view text, bool last, const Progress* progress) {
    std::size_t begin = 0;
    // Each next marker is found as its piece comes up, so the piece is read while it is
    // still in the cache.
    std::size_t next = FindNoCase(text, kRowStart);
    if (!mCarry.empty() || mFirst) {
        // The waiting piece goes on to the first marker here.
        const std::size_t end = next == npos ? text.size() : next;
        if (next == npos && !last) {
            mCarry.append(text);
            return;
        }
        if (mCarry.empty()) {
            Read(text.substr(0, end));
        } else {
            mCarry.append(text.substr(0, end));
            Read(mCarry);
            mCarry.clear();
        }
        begin = next;
        if (next != npos) {
            next = FindNoCase(text, kRowStart, next + 1);
        }
    }
    // Progress is told once a megabyte; without a listener the mark is never reached.
    constexpr std::size_t kTellEvery = std::size_t{1} << 20;
    std::size_t tellAt = progress ? kTellEvery : npos;
    while (begin != npos) {
        if (begin >= tellAt) {
            (*progress)(static_cast<double>(begin) / static_cast<double>(text.size()));
            tellAt = begin + kTellEvery;
        }
        if (next == npos && !last) {
            mCarry.assign(text.substr(begin));
            return;
        }
        const std::size_t end = next == npos ? text.size() : next;
        const std::string_view piece = text.substr(begin, end - begin);
        mCells.LendUpTo(piece.data()); // nothing before the piece is read again
        begin = next;
        if (next != npos) {
            next = FindNoCase(text, kRowStart, next + 1);
        }
        Read(piece);
    }
}

void TWorksheet::DoTheRows(std::string_view all) {
    RowFeed(Cells).Add(all, true, mProgress);
}

} // namespace vellorin
