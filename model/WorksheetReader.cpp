// Reading a worksheet's text into the model: one walk over its tags, with a stack of the
// open elements that closes whatever is left open when an ancestor closes.

#include "HugePages.h"
#include "Markup.h"
#include "Ranges.h"
#include "StyleReading.h"
#include "WorkbookScan.h"
#include "WorksheetModel.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace vellorin::model {

// Compilation stops if Cell's size changes. Reserve asks for one Cell per "<Cell" in the text and
// hands that whole block to PreferHugePages, so this size sets how much memory a large sheet
// takes.
static_assert(sizeof(Cell) == 24, "a cell is kept in 24 bytes");

namespace {

// The elements whose children the reader tells apart; everything else is Other.
enum class El : std::uint8_t {
    // Index 0 pairs with the empty entry of kElementNames, which the name search skips. As a
    // parent it stands for "no recognised parent", which is what Top gives on an empty stack, so a
    // top-level Worksheet is classified against Other.
    Other,
    Worksheet,
    Names,
    Table,
    Row,
    Cell,
    WorksheetOptions,
    PageSetup,
    Print,
    Panes,
    Pane,
    ConditionalFormatting,
    Condition,
    DataValidation,
    PageBreaks,
    ColBreaks,
    ColBreak,
    RowBreaks,
    RowBreak,
    Count
};

// Indexed by El's numeric value, so the order here must follow the enum exactly; ElementOfName
// turns a matched position straight back into an El with a cast.
constexpr std::array<std::string_view, static_cast<std::size_t>(El::Count)> kElementNames = {
    "",
    "Worksheet",
    "Names",
    "Table",
    "Row",
    "Cell",
    "WorksheetOptions",
    "PageSetup",
    "Print",
    "Panes",
    "Pane",
    "ConditionalFormatting",
    "Condition",
    "DataValidation",
    "PageBreaks",
    "ColBreaks",
    "ColBreak",
    "RowBreaks",
    "RowBreak"};

// Gives the El whose name equals the local name, or Other, without looking at where the element
// stands; Classify then decides whether that name counts where it appears. Length checks come
// first, so most names are rejected before any comparison.
El ElementOfName(std::string_view local) {
    // The names of cells and rows, met most, first.
    if (local.size() == 4 && NameIs(local, "Cell")) {
        return El::Cell;
    }
    if (local.size() == 3) {
        return NameIs(local, "Row") ? El::Row : El::Other;
    }
    // "Cell" and "Pane" are the shortest names left (four letters) and "ConditionalFormatting" is
    // the longest (21), so nothing outside that range can match. "Row" is the only three-letter
    // name.
    if (local.size() < 4 || local.size() > 21) {
        return El::Other;
    }
    // Starts at 1 to skip Other's empty entry. A four-letter name that was not "Cell" can still
    // match "Pane" here.
    for (std::size_t i = 1; i < kElementNames.size(); ++i) {
        if (NameIs(local, kElementNames[i])) {
            return static_cast<El>(i);
        }
    }
    return El::Other;
}

// What an element named `named` (ElementOfName) is where it stands: a name means a
// container only under its parent.
El Classify(El named, El parent) {
    // Each recognised name keeps its id only directly under its expected parent, which is itself a
    // classified id taken from the stack. For example, a "Row" directly under Worksheet, or under
    // an unrecognised element inside Table, becomes Other. Its attributes are then not read as a
    // row, and its Cell children become Other in turn.
    switch (named) {
    case El::Worksheet:
        return parent == El::Other ? named : El::Other;
    case El::Names:
    case El::Table:
    case El::WorksheetOptions:
    case El::ConditionalFormatting:
    case El::DataValidation:
    case El::PageBreaks:
        return parent == El::Worksheet ? named : El::Other;
    case El::Row:
        return parent == El::Table ? named : El::Other;
    case El::Cell:
        return parent == El::Row ? named : El::Other;
    case El::PageSetup:
    case El::Print:
    case El::Panes:
        return parent == El::WorksheetOptions ? named : El::Other;
    case El::Pane:
        return parent == El::Panes ? named : El::Other;
    case El::Condition:
        return parent == El::ConditionalFormatting ? named : El::Other;
    case El::ColBreaks:
    case El::RowBreaks:
        return parent == El::PageBreaks ? named : El::Other;
    case El::ColBreak:
        return parent == El::ColBreaks ? named : El::Other;
    case El::RowBreak:
        return parent == El::RowBreaks ? named : El::Other;
    default:
        return El::Other;
    }
}

// Open elements deeper than this are not followed (their tags are read as if they stood
// at this depth).
constexpr std::size_t kMaxDepth = 4096;

// Every row, column and span step goes through this, so values read from Index, Span or
// MergeAcross are added with AddSaturated rather than plain addition.
std::int64_t Saturated(std::int64_t a, std::int64_t b) {
    return AddSaturated(a, b);
}

// A whole number attribute, clamped to the 64-bit range; `fallback` when unreadable.
std::int64_t LongOr(std::string_view value, std::int64_t fallback) {
    // Example: " 12 " trims to "12" and yields what LeadingNumber reads. "", "  " and "abc" yield
    // fallback without calling LeadingNumber.
    value = TrimAll(value);
    if (value.empty()) {
        return fallback;
    }
    const char first = value.front();
    // A leading sign or '.' is let through, so "-3" and ".5" go to LeadingNumber; any other first
    // character makes the value unreadable.
    if (!(first >= '0' && first <= '9') && first != '-' && first != '+' && first != '.') {
        return fallback;
    }
    return LeadingNumber(value);
}

// One entry per Pane element, filled at the ends of its children by ReadPaneValue; Finish picks
// one of them for the sheet view. Number stays -1 when the pane has no readable Number.
struct PaneEntry {
    std::int32_t Number = -1;
    std::int32_t ActiveRow = 0; // 0-based
    std::int32_t ActiveColumn = 0;
    std::string RangeSelection;
};

// A single pass over one worksheet's text that writes into a WorksheetModel as it goes. Run is
// meant to be called once, since the stack, counters and pending cell start from their initial
// values only at construction. The string views held in its fields point into the text, which must
// outlive the reader.
class SheetReader {
public:
    // mParts is bound through model.Workbook, which must already be set; ReadWorksheetModel sets
    // it before constructing the reader.
    SheetReader(std::string_view text, WorksheetModel& model)
        : mText(text), mModel(model), mParts(*model.Workbook) {}

    void Run() {
        // Reserve runs before any cell is stored, so the vectors and the text pool are sized once
        // and their pages can be offered for huge pages before they are touched.
        Reserve();
        std::size_t at = 0;
        while (true) {
            const Tag tag = NextTag(mText, at);
            if (tag.Kind == TagKind::End_Of_Text) {
                break;
            }
            // Advanced past the tag first, so each handler below only returns a later position
            // when it consumes more than the tag.
            at = tag.End;
            if (tag.Kind == TagKind::End) {
                CloseElement(tag);
                continue;
            }
            const El parent = Top();
            // Data and Comment inside a cell are read whole, content included, and are never
            // pushed, so the walk never sees their inner tags.
            if (parent == El::Cell && NameIs(tag.Local, "Data")) {
                at = ReadData(tag);
                continue;
            }
            if (parent == El::Cell && NameIs(tag.Local, "Comment")) {
                at = ReadComment(tag);
                continue;
            }
            at = OpenElement(tag);
        }
        // Whatever is still open at the end of the text is closed innermost first, with its
        // content running to the end of the text, and is counted as left unclosed. A cell still on
        // the stack is finished through this.
        while (!mStack.empty()) {
            ++mModel.LeftOut.UnclosedElements;
            PopTop(mText.size());
        }
        Finish();
    }

private:
    // One open element. id is its classified El. local is kept to match end tags by name, even for
    // Other elements. contentAt is the offset just past its start tag, from which PopTop slices
    // the content.
    struct Open {
        El id;
        std::string_view local;
        std::size_t contentAt;
    };

    // Room for the cells the text can hold, counted in a quick pass first: a vector that
    // doubles as it fills would hold up to twice its room at its peak. A cell has at most
    // one formula; the room of formulas never written is never taken from the system.
    void Reserve() {
        // Counts every '<' directly followed by "Cell". End tags start with "</" and are not
        // counted, while other names beginning with "Cell" are, so the figure can run high but
        // only costs untouched room.
        std::size_t cells = 0;
        for (std::size_t at = FindByte(mText, '<'); at != npos; at = FindByte(mText, '<', at + 1)) {
            cells += mText.compare(at + 1, 4, "Cell") == 0;
        }
        // One slot per counted cell for both vectors, since a cell yields at most one Cell and at
        // most one Formula.
        mModel.Cells.reserve(cells);
        mModel.Formulas.reserve(cells);
        // Every byte of the pool comes from its own bytes of the text (decoding only
        // shortens), so the text's size is room enough; the pages never written are never
        // taken from the system. Large buffers are asked for huge pages before they are
        // first touched: a page fault per 4 KB is a large share of the time otherwise.
        ReserveLarge(mModel.Texts, mText.size());
        PreferHugePages(mModel.Cells.data(), mModel.Cells.capacity() * sizeof(Cell));
        PreferHugePages(mModel.Formulas.data(), mModel.Formulas.capacity() * sizeof(Formula));
    }

    El Top() const { return mStack.empty() ? El::Other : mStack.back().id; }
    El Parent(std::size_t index) const { return index == 0 ? El::Other : mStack[index - 1].id; }

    // Opens the element of a start tag; returns where the walk goes on.
    std::size_t OpenElement(const Tag& tag) {
        // A row or column starts in its table and a cell in its row, whatever was left open.
        const El named = ElementOfName(tag.Local);
        // "Column" has no El of its own, so it is tested by name. Recovery only happens when a
        // Table is open with a Row or Cell above it; a Row nested in some other unclosed element
        // with no row open is left alone and classified as Other.
        if ((named == El::Row || NameIs(tag.Local, "Column")) && Top() != El::Table &&
            Count(El::Table) > 0 && Count(El::Row) + Count(El::Cell) > 0) {
            CloseUpTo(El::Table, tag.At);
        } else if (named == El::Cell && Top() != El::Row && Count(El::Row) > 0 &&
                   Count(El::Cell) > 0) {
            // A cell start inside a still open cell closes everything above the innermost Row,
            // including that cell, which FinishCell then stores.
            CloseUpTo(El::Row, tag.At);
        }
        const El parent = Top();
        const El id = Classify(named, parent);
        OnStart(tag, id, parent);
        // A self-closing element gets its end straight away with empty content and is never
        // pushed; a self-closing Cell is finished here through OnEnd.
        if (tag.Kind == TagKind::SelfClosing) {
            OnEnd(id, tag.Local, {}, parent);
            return tag.End;
        }
        if (id == El::Cell) {
            std::size_t next = 0;
            // The fast path consumes the body and the end tag, so the cell is finished here and
            // never goes on the stack.
            if (ReadPlainCellBody(tag.End, next)) {
                FinishCell();
                return next;
            }
        }
        // OnStart has already run for this element, but it is not pushed, so no OnEnd follows for
        // it and mOpenCount stays equal to what the stack holds.
        if (mStack.size() >= kMaxDepth) {
            return tag.End;
        }
        // The push and the count change together, because Count relies on mOpenCount matching the
        // ids on the stack; PopTop undoes both.
        mStack.push_back({id, tag.Local, tag.End});
        ++mOpenCount[static_cast<std::size_t>(id)];
        return tag.End;
    }

    // The rest of a cell in the shape Excel writes most, read at once: its data element as
    // <Data ss:Type="T">value</Data></Cell>, or nothing before </Cell>. False (nothing read)
    // for any other shape, which the walk then reads tag by tag.
    bool ReadPlainCellBody(std::size_t from, std::size_t& next) {
        // The patterns are matched byte for byte. Any other prefix, spacing, quoting or extra
        // attribute on Data makes the match fail, and the tag-by-tag path takes over.
        static constexpr std::string_view kDataStart = "<Data ss:Type=\"";
        static constexpr std::string_view kDataEnd = "</Data></Cell>";
        static constexpr std::string_view kCellEnd = "</Cell>";
        // Example: rest = <Data ss:Type="Number">42</Data></Cell>. kDataStart is 15 bytes, the
        // closing quote is at 21 and '>' at 22. The value starts at 23, and the '<' at 25 begins
        // kDataEnd (14 bytes). So next = from + 39 and the type is "Number".
        const std::string_view rest = mText.substr(from);
        if (rest.starts_with(kCellEnd)) {
            next = from + kCellEnd.size();
            return true;
        }
        if (!rest.starts_with(kDataStart)) {
            return false;
        }
        const std::size_t typeEnd = FindByte(rest, '"', kDataStart.size());
        // The closing quote must be followed at once by '>', so a second attribute after Type
        // sends the cell to the slow path.
        if (typeEnd == npos || typeEnd + 1 >= rest.size() || rest[typeEnd + 1] != '>') {
            return false;
        }
        const std::size_t valueAt = typeEnd + 2;
        const std::size_t valueEnd = FindByte(rest, '<', valueAt);
        // The first '<' after the value must start "</Data></Cell>". A value holding markup, such
        // as rich text runs, fails here and is read by ReadData instead.
        if (valueEnd == npos || !rest.substr(valueEnd).starts_with(kDataEnd)) {
            return false;
        }
        next = from + valueEnd + kDataEnd.size();
        PendingCell& cell = mCell;
        // A skipped cell still has its body consumed, but nothing is written to the pool.
        if (!cell.active || cell.skip) {
            return true;
        }
        cell.hasData = true;
        // This path never sets ticked, since it only accepts a Data tag whose one attribute is the
        // type.
        cell.type = TypeOf(rest.substr(kDataStart.size(), typeEnd - kDataStart.size()));
        std::string& pool = mModel.Texts;
        cell.valueAt = pool.size();
        AppendDecoded(pool, rest.substr(valueAt, valueEnd - valueAt));
        cell.valueSize = pool.size() - cell.valueAt;
        return true;
    }

    std::uint32_t Count(El id) const { return mOpenCount[static_cast<std::size_t>(id)]; }

    // Ends the innermost open element; its content runs from contentAt to contentEnd, the position
    // of the tag that ended it. OnEnd runs before the entry is removed, with the parent read from
    // the entry below, so handlers see the same parent the element was classified under.
    void PopTop(std::size_t contentEnd) {
        // Copied rather than referenced, since pop_back below destroys the entry.
        const Open open = mStack.back();
        const std::size_t index = mStack.size() - 1;
        const std::string_view content = mText.substr(
            open.contentAt, contentEnd > open.contentAt ? contentEnd - open.contentAt : 0);
        OnEnd(open.id, open.local, content, Parent(index));
        --mOpenCount[static_cast<std::size_t>(open.id)];
        mStack.pop_back();
    }

    // Closes the open elements above the innermost `id`, which stays open.
    void CloseUpTo(El id, std::size_t at) {
        while (!mStack.empty() && mStack.back().id != id) {
            ++mModel.LeftOut.UnclosedElements;
            PopTop(at);
        }
    }

    // Ends elements for an end tag. A name equal to the top's local name closes just the top.
    // Otherwise, only a recognised name with an open entry of that id closes anything: every entry
    // above it is popped and counted as unclosed, then it is popped. Example: in
    // <Row><Cell><Font></Row>, Font and Cell are closed and counted, then Row is closed.
    void CloseElement(const Tag& tag) {
        if (mStack.empty()) {
            return;
        }
        if (NameIs(mStack.back().local, tag.Local)) {
            PopTop(tag.At);
            return;
        }
        const El named = ElementOfName(tag.Local);
        // Count is by classified id, so an end tag for a Row that was classified as Other is
        // ignored here unless it matched the top.
        if (named == El::Other || Count(named) == 0) {
            return; // an end tag that closes nothing open
        }
        while (!mStack.empty()) {
            const bool match = mStack.back().id == named;
            if (!match) {
                ++mModel.LeftOut.UnclosedElements;
            }
            PopTop(tag.At);
            if (match) {
                return;
            }
        }
    }

    // ---------------------------------------------------------------------------------
    // Starts and ends

    void OnStart(const Tag& tag, El id, El parent) {
        // Recognised containers are handled by their own id; anything else is handled by what its
        // parent is. So a child such as FreezePanes is read from its start tag, whatever its
        // content.
        switch (id) {
        case El::Worksheet:
            ReadWorksheetTag(tag);
            return;
        case El::Table:
            ReadTableTag(tag);
            return;
        case El::Row:
            ReadRowTag(tag);
            return;
        case El::Cell:
            ReadCellTag(tag);
            return;
        case El::ConditionalFormatting:
            mModel.ConditionalFormats.emplace_back();
            return;
        case El::Condition:
            if (!mModel.ConditionalFormats.empty()) {
                mModel.ConditionalFormats.back().Conditions.emplace_back();
            }
            return;
        case El::DataValidation:
            mModel.DataValidations.emplace_back();
            return;
        case El::Pane:
            mPanes.emplace_back();
            return;
        default:
            break;
        }
        const std::string_view name = tag.Local;
        // Children whose meaning lies in their attributes or their mere presence are read here, at
        // the start; children whose meaning lies in their text are read in OnEnd.
        switch (parent) {
        case El::Worksheet:
            if (NameIs(name, "AutoFilter")) {
                ReadAutoFilterTag(tag);
            }
            return;
        case El::Names:
            if (NameIs(name, "NamedRange")) {
                mModel.Names.push_back(ReadNamedRange(tag));
            }
            return;
        case El::Table:
            if (NameIs(name, "Column")) {
                ReadColumnTag(tag);
            }
            return;
        case El::WorksheetOptions:
            ReadOptionFlag(name);
            return;
        case El::PageSetup:
            ReadPageSetupTag(tag);
            return;
        case El::Print:
            ReadPrintFlag(name);
            return;
        case El::Condition:
            if (NameIs(name, "Format")) {
                ReadFormatTag(tag);
            }
            return;
        case El::DataValidation:
            ReadValidationFlag(name);
            return;
        default:
            return;
        }
    }

    // Called once for each element that ends, from PopTop or straight after a self-closing start.
    // A Cell end stores the pending cell, and a Row end clears mInRow. For other ids, the end is
    // read by the parent, with content being the raw text between the tags (empty for self-closing
    // ones).
    void OnEnd(El id, std::string_view name, std::string_view content, El parent) {
        switch (id) {
        case El::Cell:
            FinishCell();
            return;
        case El::Row:
            mInRow = false;
            return;
        default:
            break;
        }
        switch (parent) {
        case El::WorksheetOptions:
            ReadOptionValue(name, content);
            return;
        case El::Print:
            ReadPrintValue(name, content);
            return;
        case El::Pane:
            ReadPaneValue(name, content);
            return;
        case El::ConditionalFormatting:
            if (NameIs(name, "Range") && !mModel.ConditionalFormats.empty()) {
                ConditionalFormat& format = mModel.ConditionalFormats.back();
                // The visible text is kept as written and then parsed; ranges beyond the sheet
                // edge are counted through the pointer passed in.
                format.RangeText = VisibleText(content);
                format.Ranges = ReadRangeList(format.RangeText, &mModel.LeftOut.RangesPastEdge);
            }
            return;
        case El::Condition:
            ReadConditionValue(name, content);
            return;
        case El::DataValidation:
            ReadValidationValue(name, content);
            return;
        case El::ColBreak:
            if (NameIs(name, "Column")) {
                mModel.Page.ColumnBreaks.push_back(WholeOr(VisibleText(content), 0));
            }
            return;
        case El::RowBreak:
            if (NameIs(name, "Row")) {
                mModel.Page.RowBreaks.push_back(WholeOr(VisibleText(content), 0));
            }
            return;
        default:
            return;
        }
    }

    // ---------------------------------------------------------------------------------
    // The worksheet, its table, columns and rows

    void ReadWorksheetTag(const Tag& tag) {
        ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
            if (NameIs(name, "Name")) {
                mModel.Name = Decoded(value);
            } else if (NameIs(name, "Protected")) {
                mModel.Protection.Protected = IsOn(value);
            } else if (NameIs(name, "RightToLeft")) {
                mModel.View.RightToLeft = IsOn(value);
            }
        });
    }

    // The style an ss:StyleID value names. The values met are remembered as written, in a
    // small table by a hash of their bytes, then in a map.
    std::int32_t StyleOf(std::string_view id) {
        // The hash is the length followed by a base-31 roll over the bytes. Example: "s1" gives 2,
        // then 2*31+115 = 177, then 177*31+49 = 5536, and 5536 % 256 = 160, so it lands in slot
        // 160. A slot holds one id; a different id landing there replaces it after the map lookup.
        std::size_t hash = id.size();
        for (const char c : id) {
            hash = hash * 31 + static_cast<unsigned char>(c);
        }
        StyleSlot& slot = mStyleSlots[hash % mStyleSlots.size()];
        std::int32_t index = kNoStyle;
        // An unfilled slot has a null view and is never taken as a hit, whatever the id.
        if (slot.id.data() != nullptr && slot.id == id) {
            index = slot.index;
        } else {
            // Keys are views into the text as written, so one style written with different
            // character references gets separate entries. Each is resolved once by FindStyle on
            // the decoded id.
            const auto known = mStyleCache.find(id);
            if (known != mStyleCache.end()) {
                index = known->second;
            } else {
                index = mParts.FindStyle(Decoded(id));
                // kNoStyle results are cached too, so an unknown id is looked up in the workbook
                // only once.
                mStyleCache.emplace(id, index);
            }
            slot = {id, index};
        }
        // Counted on every reference, cached or not, so the figure counts uses of unknown ids
        // rather than distinct ids.
        if (index == kNoStyle) {
            ++mModel.LeftOut.UnknownStyles;
        }
        return index;
    }

    void ReadTableTag(const Tag& tag) {
        TableDefaults& table = mModel.Table;
        ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
            if (NameIs(name, "DefaultColumnWidth")) {
                table.DefaultColumnWidth = NumberOr(value, table.DefaultColumnWidth);
            } else if (NameIs(name, "DefaultRowHeight")) {
                table.DefaultRowHeight = NumberOr(value, table.DefaultRowHeight);
            } else if (NameIs(name, "StyleID")) {
                table.Style = StyleOf(value);
            } else if (NameIs(name, "ExpandedColumnCount")) {
                table.ExpandedColumnCount = LongOr(value, table.ExpandedColumnCount);
            } else if (NameIs(name, "ExpandedRowCount")) {
                table.ExpandedRowCount = LongOr(value, table.ExpandedRowCount);
            }
        });
        // Each Table restarts row and column numbering at 1 for elements that omit Index.
        mNextRow = 1;
        mNextColumn = 1;
    }

    // An Index of 0, or an unreadable one, counts as absent, so the column follows the previous
    // one. Span counts the extra columns after the first.
    void ReadColumnTag(const Tag& tag) {
        Column column;
        std::int64_t index = 0;
        std::int64_t span = 0;
        ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
            if (NameIs(name, "Index")) {
                index = LongOr(value, 0);
            } else if (NameIs(name, "Span")) {
                span = std::max<std::int64_t>(0, LongOr(value, 0));
            } else if (NameIs(name, "Width")) {
                column.Width = std::max(0.0, NumberOr(value, column.Width));
            } else if (NameIs(name, "Hidden")) {
                column.Hidden = IsOn(value);
            } else if (NameIs(name, "AutoFitWidth")) {
                column.AutoFitWidth = IsOn(value);
            } else if (NameIs(name, "StyleID")) {
                column.Style = StyleOf(value);
            } else if (NameIs(name, "OutlineLevel")) {
                column.OutlineLevel = std::clamp(WholeOr(value, 0), 0, 7);
            }
        });
        // Example: after a column ending at 2, a Column with no Index and Span="2" covers 3 to 5,
        // and the next one starts at 6. A following Index="10" starts at 10 instead.
        const std::int64_t first = index != 0 ? index : mNextColumn;
        const std::int64_t last = Saturated(first, span);
        // Advanced before the edge check, so a column dropped as past the edge still moves the
        // next column on.
        mNextColumn = Saturated(last, 1);
        if (first < 1 || first > kMaxColumns) {
            ++mModel.LeftOut.ColumnsPastEdge;
            return;
        }
        column.First = static_cast<std::int32_t>(first);
        column.Last = static_cast<std::int32_t>(std::min<std::int64_t>(last, kMaxColumns));
        mModel.Columns.push_back(column);
    }

    void ReadRowTag(const Tag& tag) {
        Row row;
        std::int64_t index = 0;
        std::int64_t span = 0;
        // Whether the row carries anything worth storing: a height, a style, Hidden switched on,
        // or a non-zero outline level. AutoFitHeight alone does not count.
        bool sets = false;
        ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
            if (NameIs(name, "Index")) {
                index = LongOr(value, 0);
            } else if (NameIs(name, "Span")) {
                span = std::max<std::int64_t>(0, LongOr(value, 0));
            } else if (NameIs(name, "Height")) {
                row.Height = std::max(0.0, NumberOr(value, row.Height));
                sets = true;
            } else if (NameIs(name, "Hidden")) {
                row.Hidden = IsOn(value);
                sets = sets || row.Hidden;
            } else if (NameIs(name, "AutoFitHeight")) {
                row.AutoFitHeight = IsOn(value);
            } else if (NameIs(name, "StyleID")) {
                row.Style = StyleOf(value);
                sets = true;
            } else if (NameIs(name, "OutlineLevel")) {
                row.OutlineLevel = std::clamp(WholeOr(value, 0), 0, 7);
                sets = sets || row.OutlineLevel != 0;
            }
        });
        const std::int64_t first = index != 0 ? index : mNextRow;
        const std::int64_t last = Saturated(first, span);
        // As with columns, numbering moves on even when the row itself is dropped, and every cell
        // of the new row restarts at column 1.
        mNextRow = Saturated(last, 1);
        mRowNextColumn = 1;
        mInRow = true;
        // Kept even when the row is not stored, so CellFont can start a cell's rich text from the
        // row's style.
        mRowStyle = row.Style;
        if (first < 1 || first > kMaxRows) {
            // A row past the edge sets mRow to 0, which makes ReadCellTag skip all its cells.
            mRow = 0;
            ++mModel.LeftOut.RowsPastEdge;
            return;
        }
        mRow = static_cast<std::int32_t>(first);
        if (!sets) {
            return;
        }
        // A spanning row sets every row it spans; no more rows than a sheet holds are kept.
        const std::int64_t end = std::min<std::int64_t>(last, kMaxRows);
        for (std::int64_t r = first; r <= end; ++r) {
            // The limit is on the number of stored Row entries over the whole sheet. Once reached,
            // this row tag counts one row past the edge and the rest of its span is dropped.
            if (mModel.Rows.size() >= static_cast<std::size_t>(kMaxRows) * 2) {
                ++mModel.LeftOut.RowsPastEdge;
                break;
            }
            row.Index = static_cast<std::int32_t>(r);
            mModel.Rows.push_back(row);
        }
    }

    // ---------------------------------------------------------------------------------
    // Cells

    struct PendingCell {
        // One pending cell is reused for every cell. active is set from its start tag until
        // FinishCell, and skip marks a cell outside the sheet. The views point into the worksheet
        // text, valueAt and valueSize point into the model's text pool, and runs is moved out when
        // the cell is stored.
        bool active = false;
        bool skip = false;
        std::int32_t row = 0;
        std::int32_t column = 0;
        std::int32_t style = kNoStyle;
        std::int64_t mergeAcross = 0;
        std::int64_t mergeDown = 0;
        std::string_view formula;
        std::string_view arrayRange;
        std::string_view href;
        std::string_view screenTip;
        bool hasData = false;
        CellType type = CellType::Blank;
        bool ticked = false;
        std::uint64_t valueAt = 0;
        std::uint64_t valueSize = 0;
        std::vector<TextRun> runs;
        bool hasComment = false;
    };

    // Every field is reset because the same PendingCell serves each cell in turn, and runs may be
    // a moved-from vector. row and column are set only for cells that are kept.
    void ReadCellTag(const Tag& tag) {
        PendingCell& cell = mCell;
        cell.active = true;
        cell.skip = false;
        cell.style = kNoStyle;
        cell.mergeAcross = 0;
        cell.mergeDown = 0;
        cell.formula = {};
        cell.arrayRange = {};
        cell.href = {};
        cell.screenTip = {};
        cell.hasData = false;
        cell.type = CellType::Blank;
        cell.ticked = false;
        cell.valueAt = 0;
        cell.valueSize = 0;
        cell.runs.clear();
        cell.hasComment = false;
        std::int64_t index = 0;
        ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
            // Switching on the first letter, folded by FoldCase, means each attribute is compared
            // against at most two names.
            switch (name.empty() ? '\0' : FoldCase(name.front())) {
            case 'i':
                if (NameIs(name, "Index")) {
                    index = LongOr(value, 0);
                }
                break;
            case 's':
                if (NameIs(name, "StyleID")) {
                    cell.style = StyleOf(value);
                }
                break;
            case 'm':
                if (NameIs(name, "MergeAcross")) {
                    cell.mergeAcross = std::max<std::int64_t>(0, LongOr(value, 0));
                } else if (NameIs(name, "MergeDown")) {
                    cell.mergeDown = std::max<std::int64_t>(0, LongOr(value, 0));
                }
                break;
            case 'f':
                if (NameIs(name, "Formula")) {
                    cell.formula = value;
                }
                break;
            case 'a':
                if (NameIs(name, "ArrayRange")) {
                    cell.arrayRange = value;
                }
                break;
            case 'h':
                if (NameIs(name, "HRef")) {
                    cell.href = value;
                } else if (NameIs(name, "HRefScreenTip")) {
                    cell.screenTip = value;
                }
                break;
            default:
                break;
            }
        });
        // Example: a cell at column 2 with MergeAcross="3" covers columns 2 to 5, so the next cell
        // without Index goes to column 6.
        const std::int64_t column = index != 0 ? index : mRowNextColumn;
        mRowNextColumn = Saturated(Saturated(column, cell.mergeAcross), 1);
        // The column moves on even for skipped cells. A cell outside an open row, in a row past
        // the edge, or outside 1..kMaxColumns is skipped and counted once.
        if (!mInRow || mRow == 0 || column < 1 || column > kMaxColumns) {
            cell.skip = true;
            ++mModel.LeftOut.CellsPastEdge;
            return;
        }
        cell.row = mRow;
        cell.column = static_cast<std::int32_t>(column);
    }

    // Trims the ss:Type text and maps it to a CellType; any other text, including an empty or
    // missing type, counts as String.
    CellType TypeOf(std::string_view type) {
        type = TrimAll(type);
        if (NameIs(type, "Number")) {
            return CellType::Number;
        }
        if (NameIs(type, "Boolean")) {
            return CellType::Boolean;
        }
        if (NameIs(type, "Error")) {
            return CellType::Error;
        }
        if (NameIs(type, "DateTime")) {
            return CellType::DateTime;
        }
        return CellType::String;
    }

    // The font rich text in the cell starts from.
    const FontProperties& CellFont() const {
        // Uses the cell's own style first, then the row's, then the workbook's default; when none
        // of them is set, a static empty FontProperties is returned.
        std::int32_t style = mCell.style;
        if (style == kNoStyle) {
            style = mRowStyle != kNoStyle ? mRowStyle : mParts.DefaultStyle;
        }
        static const FontProperties none;
        return style == kNoStyle ? none
                                 : mParts.Styles[static_cast<std::size_t>(style)].Properties.Font;
    }

    // A Data element of the open cell; returns where the walk goes on.
    std::size_t ReadData(const Tag& tag) {
        // Reads a Data element of the current cell whole. A start tag takes the content up to its
        // end tag, and the walk resumes after that end tag; a self-closing tag has empty content.
        // Only the first Data of a kept cell is used; later ones are consumed and ignored.
        PendingCell& cell = mCell;
        std::string_view content;
        std::size_t next = tag.End;
        if (tag.Kind == TagKind::Start) {
            std::size_t after = 0;
            const std::size_t end = FindEndTag(mText, tag.Qualified, tag.End, after, true);
            // With no end tag, the walk resumes right after the start tag, so the would-be content
            // is read as ordinary tags.
            if (end == npos) {
                ++mModel.LeftOut.UnclosedElements;
                return tag.End; // an unclosed Data element holds no value
            }
            content = mText.substr(tag.End, end - tag.End);
            next = after;
        }
        if (!cell.active || cell.skip || cell.hasData) {
            return next;
        }
        std::string_view type;
        ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
            if (NameIs(name, "Type")) {
                type = value;
            } else if (NameIs(name, "Ticked")) {
                cell.ticked = IsOn(value);
            }
        });
        cell.hasData = true;
        cell.type = TypeOf(type);
        std::string& pool = mModel.Texts;
        cell.valueAt = pool.size();
        // Content holding markup is split into formatted runs whose text goes into the pool,
        // starting from the cell's font; plain content is decoded straight into the pool. Either
        // way, valueAt and valueSize cover the text added.
        if (FindByte(content, '<') != npos) {
            cell.runs = ReadRuns(content, CellFont(), pool);
        } else {
            AppendDecoded(pool, content);
        }
        cell.valueSize = pool.size() - cell.valueAt;
        return next;
    }

    // A Comment element of the open cell; returns where the walk goes on.
    std::size_t ReadComment(const Tag& tag) {
        // Reads a Comment of the current cell the same way ReadData reads Data: whole, resuming
        // after its end tag, and keeping only the first comment per kept cell.
        PendingCell& cell = mCell;
        std::string_view content;
        std::size_t next = tag.End;
        if (tag.Kind == TagKind::Start) {
            std::size_t after = 0;
            const std::size_t end = FindEndTag(mText, tag.Qualified, tag.End, after, true);
            if (end == npos) {
                ++mModel.LeftOut.UnclosedElements;
                return tag.End;
            }
            content = mText.substr(tag.End, end - tag.End);
            next = after;
        }
        if (!cell.active || cell.skip || cell.hasComment) {
            return next;
        }
        Comment& comment = mComment;
        // Cleared first, since mComment may still hold what a previous cell's comment left after
        // being moved out.
        comment = Comment{};
        ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
            if (NameIs(name, "Author")) {
                comment.Author = Decoded(value);
            } else if (NameIs(name, "ShowAlways")) {
                comment.Shown = IsOn(value);
            }
        });
        // The text lies in the comment's Data element.
        const Tag data = NextTag(content, 0);
        if (data.Kind == TagKind::Start && NameIs(data.Local, "Data")) {
            std::size_t after = 0;
            std::size_t end = FindEndTag(content, data.Qualified, data.End, after);
            if (end == npos) {
                end = content.size();
            }
            comment.Runs =
                ReadRuns(content.substr(data.End, end - data.End), FontProperties{}, comment.Text);
        }
        cell.hasComment = true;
        return next;
    }

    // Stores the pending cell and what hangs off it; called when a Cell element ends, or by the
    // fast path in OpenElement. It clears active first, so a second call for the same cell does
    // nothing.
    void FinishCell() {
        PendingCell& cell = mCell;
        if (!cell.active || cell.skip) {
            cell.active = false;
            return;
        }
        cell.active = false;
        const bool merged = cell.mergeAcross > 0 || cell.mergeDown > 0;
        // A cell with nothing to keep is dropped: no data, style, formula, merge, comment or
        // hyperlink. A bare <Cell/> has still moved the column on in ReadCellTag.
        if (!cell.hasData && cell.style == kNoStyle && cell.formula.empty() && !merged &&
            !cell.hasComment && cell.href.empty()) {
            return;
        }
        // The position the cell is about to take in Cells; formulas and rich texts refer to their
        // cell by it. Cells are appended in order, so these indices only grow, which keeps
        // Formulas and RichTexts sorted for the binary searches in FormulaOf and RunsOf.
        const std::size_t index = mModel.Cells.size();
        Cell stored;
        stored.Row = cell.row;
        stored.Column = cell.column;
        stored.Style = cell.style;
        stored.ValueAt = cell.valueAt;
        // The pool offset stays 64-bit, while the length is stored in 32 bits and capped at the
        // 32-bit maximum.
        stored.ValueSize = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(cell.valueSize, std::numeric_limits<std::uint32_t>::max()));
        stored.TypeCode = static_cast<std::uint8_t>(cell.hasData ? cell.type : CellType::Blank);
        std::uint8_t flags = cell.ticked ? kCellTicked : 0;
        if (!cell.formula.empty()) {
            flags |= kCellHasFormula;
            Formula formula;
            formula.CellIndex = index;
            formula.Text.At = mModel.Texts.size();
            AppendDecoded(mModel.Texts, cell.formula);
            formula.Text.Size = mModel.Texts.size() - formula.Text.At;
            if (!cell.arrayRange.empty()) {
                formula.ArrayText = Decoded(cell.arrayRange);
                // The array range is read relative to the cell's own row and column. On failure it
                // is counted, and the formula is still stored with its text.
                if (!ReadArea(formula.ArrayText, cell.row, cell.column, formula.Array)) {
                    ++mModel.LeftOut.RangesPastEdge;
                }
            }
            mModel.Formulas.push_back(std::move(formula));
        }
        if (!cell.runs.empty()) {
            flags |= kCellHasRuns;
            mModel.RichTexts.push_back({index, std::move(cell.runs)});
        }
        if (cell.hasComment) {
            flags |= kCellHasComment;
            // The comment gets its cell's position only here, when the cell is stored.
            mComment.Row = cell.row;
            mComment.Column = cell.column;
            mModel.Comments.push_back(std::move(mComment));
        }
        if (!cell.href.empty()) {
            flags |= kCellHasHyperlink;
            mModel.Hyperlinks.push_back(
                {cell.row, cell.column, Decoded(cell.href), Decoded(cell.screenTip)});
        }
        stored.Flags = flags;
        mModel.Cells.push_back(stored);
        // Example: a cell at row 3, column 2 with MergeDown="1" and MergeAcross="2" gives a merge
        // over rows 3 to 4 and columns 2 to 4. A merge running past the sheet is counted but still
        // stored, cut at the last row and column.
        if (merged) {
            const std::int64_t lastRow = Saturated(cell.row, cell.mergeDown);
            const std::int64_t lastColumn = Saturated(cell.column, cell.mergeAcross);
            if (lastRow > kMaxRows || lastColumn > kMaxColumns) {
                ++mModel.LeftOut.RangesPastEdge;
            }
            mModel.Merges.push_back(
                {cell.row, cell.column,
                 static_cast<std::int32_t>(std::min<std::int64_t>(lastRow, kMaxRows)),
                 static_cast<std::int32_t>(std::min<std::int64_t>(lastColumn, kMaxColumns))});
        }
    }

    // ---------------------------------------------------------------------------------
    // Names, filter, options

    static DefinedName ReadNamedRange(const Tag& tag) {
        DefinedName name;
        ForEachLocalAttribute(tag, [&](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "Name")) {
                name.Name = Decoded(value);
            } else if (NameIs(attribute, "RefersTo")) {
                name.RefersTo = Decoded(value);
            } else if (NameIs(attribute, "Hidden")) {
                name.Hidden = IsOn(value);
            }
        });
        return name;
    }

    // Reads the Range attribute of an AutoFilter against row 1, column 1. A range that fails to
    // read leaves an empty area and is counted.
    void ReadAutoFilterTag(const Tag& tag) {
        ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
            if (NameIs(name, "Range")) {
                mModel.AutoFilterText = Decoded(value);
                mModel.AutoFilter = {};
                if (!ReadArea(mModel.AutoFilterText, 1, 1, mModel.AutoFilter)) {
                    mModel.AutoFilter = {};
                    ++mModel.LeftOut.RangesPastEdge;
                }
            }
        });
    }

    // Called for the start of every child of WorksheetOptions: the presence of a flag element
    // turns it on, whatever its content. Children whose names begin with "Allow" are kept by name
    // in the protection's allowed list.
    void ReadOptionFlag(std::string_view name) {
        SheetView& view = mModel.View;
        if (NameIs(name, "Selected")) {
            view.Selected = true;
        } else if (NameIs(name, "FreezePanes")) {
            view.FrozenPanes = true;
        } else if (NameIs(name, "FrozenNoSplit")) {
            view.FrozenNoSplit = true;
        } else if (NameIs(name, "DoNotDisplayGridlines")) {
            view.HideGridlines = true;
        } else if (NameIs(name, "DoNotDisplayHeadings")) {
            view.HideHeadings = true;
        } else if (NameIs(name, "DoNotDisplayZeros")) {
            view.HideZeros = true;
        } else if (NameIs(name, "DoNotDisplayOutline")) {
            view.HideOutline = true;
        } else if (NameIs(name, "DisplayRightToLeft")) {
            view.RightToLeft = true;
        } else if (NameIs(name, "ShowPageBreakZoom")) {
            view.PageBreakPreview = true;
        } else if (NameIs(name, "FitToPage")) {
            mModel.Page.FitToPage = true;
        } else if (StartsWithNoCase(name, "Allow")) {
            mModel.Protection.Allowed.emplace_back(name);
        }
    }

    // Called for the end of every child of WorksheetOptions, with that child's text. Example:
    // Visible holding "SheetHidden" sets Hidden and clears VeryHidden; any other text clears both.
    void ReadOptionValue(std::string_view name, std::string_view content) {
        SheetView& view = mModel.View;
        const std::string value = VisibleText(content);
        const std::string_view text = TrimAll(value);
        if (NameIs(name, "Visible")) {
            view.Hidden = NameIs(text, "SheetHidden");
            view.VeryHidden = NameIs(text, "SheetVeryHidden");
        } else if (NameIs(name, "Zoom")) {
            // Unreadable zooms become 0; others are clamped to 0..400.
            view.Zoom = std::clamp(WholeOr(text, 0), 0, 400);
        } else if (NameIs(name, "TabColorIndex")) {
            view.TabColourIndex = WholeOr(text, -1);
        } else if (NameIs(name, "SplitHorizontal")) {
            view.SplitHorizontal = std::max(0.0, NumberOr(text, 0));
        } else if (NameIs(name, "SplitVertical")) {
            view.SplitVertical = std::max(0.0, NumberOr(text, 0));
        } else if (NameIs(name, "TopRowBottomPane")) {
            view.TopRowBottomPane = std::max(0, WholeOr(text, 0));
        } else if (NameIs(name, "LeftColumnRightPane")) {
            view.LeftColumnRightPane = std::max(0, WholeOr(text, 0));
        } else if (NameIs(name, "TopRowVisible")) {
            view.TopRowVisible = std::max(0, WholeOr(text, 0));
        } else if (NameIs(name, "LeftColumnVisible")) {
            view.LeftColumnVisible = std::max(0, WholeOr(text, 0));
        } else if (NameIs(name, "ActivePane")) {
            view.ActivePane = WholeOr(text, -1);
        } else if (NameIs(name, "ProtectObjects")) {
            mModel.Protection.Objects = IsOn(text);
        } else if (NameIs(name, "ProtectScenarios")) {
            mModel.Protection.Scenarios = IsOn(text);
        } else if (NameIs(name, "ProtectContents")) {
            // Only ever switches protection on, so a Protected attribute set on the Worksheet tag
            // is not cleared by a ProtectContents that reads as off.
            mModel.Protection.Protected = mModel.Protection.Protected || IsOn(text);
        } else if (NameIs(name, "EnableSelection")) {
            mModel.Protection.EnableSelection = std::string(text);
        }
    }

    // Reads the attributes of one child of PageSetup, chosen by the child's name: Layout, Header,
    // Footer or PageMargins. Other children are ignored.
    void ReadPageSetupTag(const Tag& tag) {
        PageSetup& page = mModel.Page;
        const std::string_view element = tag.Local;
        ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
            if (NameIs(element, "Layout")) {
                if (NameIs(name, "Orientation")) {
                    page.Orientation = Decoded(value);
                } else if (NameIs(name, "CenterHorizontal")) {
                    page.CenterHorizontal = IsOn(value);
                } else if (NameIs(name, "CenterVertical")) {
                    page.CenterVertical = IsOn(value);
                } else if (NameIs(name, "StartPageNumber")) {
                    page.StartPageNumber = WholeOr(value, 0);
                }
            } else if (NameIs(element, "Header") || NameIs(element, "Footer")) {
                const bool header = NameIs(element, "Header");
                if (NameIs(name, "Margin")) {
                    (header ? page.HeaderMargin : page.FooterMargin) =
                        std::max(0.0, NumberOr(value, -1));
                } else if (NameIs(name, "Data")) {
                    (header ? page.Header : page.Footer) = Decoded(value);
                }
            } else if (NameIs(element, "PageMargins")) {
                const double margin = std::max(0.0, NumberOr(value, 0));
                if (NameIs(name, "Left")) {
                    page.MarginLeft = margin;
                } else if (NameIs(name, "Right")) {
                    page.MarginRight = margin;
                } else if (NameIs(name, "Top")) {
                    page.MarginTop = margin;
                } else if (NameIs(name, "Bottom")) {
                    page.MarginBottom = margin;
                }
            }
        });
    }

    void ReadPrintFlag(std::string_view name) {
        PageSetup& page = mModel.Page;
        if (NameIs(name, "Gridlines")) {
            page.PrintGridlines = true;
        } else if (NameIs(name, "RowColHeadings")) {
            page.PrintHeadings = true;
        } else if (NameIs(name, "LeftToRight")) {
            page.LeftToRight = true;
        } else if (NameIs(name, "BlackAndWhite")) {
            page.BlackAndWhite = true;
        } else if (NameIs(name, "DraftQuality")) {
            page.DraftQuality = true;
        }
    }

    void ReadPrintValue(std::string_view name, std::string_view content) {
        PageSetup& page = mModel.Page;
        const std::string value = VisibleText(content);
        if (NameIs(name, "FitWidth")) {
            // An unreadable fit count becomes 1; the scale is clamped to 0..400 and becomes 0 when
            // unreadable.
            page.FitWidth = std::max(0, WholeOr(value, 1));
        } else if (NameIs(name, "FitHeight")) {
            page.FitHeight = std::max(0, WholeOr(value, 1));
        } else if (NameIs(name, "PaperSizeIndex")) {
            page.PaperSize = std::max(0, WholeOr(value, 0));
        } else if (NameIs(name, "Scale")) {
            page.Scale = std::clamp(WholeOr(value, 0), 0, 400);
        } else if (NameIs(name, "CommentsLayout")) {
            page.CommentsLayout = std::string(TrimAll(value));
        }
    }

    // Values of Pane children go to the last pane opened. Rows and columns are kept 0-based and
    // clamped to the sheet; Finish adds 1.
    void ReadPaneValue(std::string_view name, std::string_view content) {
        if (mPanes.empty()) {
            return;
        }
        PaneEntry& pane = mPanes.back();
        const std::string value = VisibleText(content);
        if (NameIs(name, "Number")) {
            pane.Number = WholeOr(value, -1);
        } else if (NameIs(name, "ActiveRow")) {
            pane.ActiveRow = std::clamp(WholeOr(value, 0), 0, kMaxRows - 1);
        } else if (NameIs(name, "ActiveCol")) {
            pane.ActiveColumn = std::clamp(WholeOr(value, 0), 0, kMaxColumns - 1);
        } else if (NameIs(name, "RangeSelection")) {
            pane.RangeSelection = std::string(TrimAll(value));
        }
    }

    // ---------------------------------------------------------------------------------
    // Conditional formats and validation

    void ReadFormatTag(const Tag& tag) {
        // Applies to the last condition of the last conditional format; its Style attribute is
        // kept decoded and parsed by ReadFormatCss.
        if (mModel.ConditionalFormats.empty() ||
            mModel.ConditionalFormats.back().Conditions.empty()) {
            return;
        }
        Condition& condition = mModel.ConditionalFormats.back().Conditions.back();
        ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
            if (NameIs(name, "Style")) {
                condition.FormatText = Decoded(value);
                condition.Format = ReadFormatCss(condition.FormatText);
            }
        });
    }

    void ReadConditionValue(std::string_view name, std::string_view content) {
        if (mModel.ConditionalFormats.empty() ||
            mModel.ConditionalFormats.back().Conditions.empty()) {
            return;
        }
        Condition& condition = mModel.ConditionalFormats.back().Conditions.back();
        if (NameIs(name, "Qualifier")) {
            condition.Qualifier = std::string(TrimAll(VisibleText(content)));
        } else if (NameIs(name, "Value1")) {
            condition.Value1 = VisibleText(content);
        } else if (NameIs(name, "Value2")) {
            condition.Value2 = VisibleText(content);
        }
    }

    void ReadValidationFlag(std::string_view name) {
        if (mModel.DataValidations.empty()) {
            return;
        }
        DataValidation& validation = mModel.DataValidations.back();
        if (NameIs(name, "UseBlank")) {
            validation.IgnoreBlank = true;
        } else if (NameIs(name, "ComboHide")) {
            validation.HideDropDown = true;
        } else if (NameIs(name, "CellRangeList")) {
            validation.CellRangeList = true;
        } else if (NameIs(name, "InputHide")) {
            validation.HideInput = true;
        }
    }

    // Range is parsed into ranges as well as kept as text. The other known children are kept as
    // their visible text through the field pointer, and unknown ones are ignored.
    void ReadValidationValue(std::string_view name, std::string_view content) {
        if (mModel.DataValidations.empty()) {
            return;
        }
        DataValidation& validation = mModel.DataValidations.back();
        std::string* field = nullptr;
        if (NameIs(name, "Range")) {
            validation.RangeText = VisibleText(content);
            validation.Ranges = ReadRangeList(validation.RangeText, &mModel.LeftOut.RangesPastEdge);
            return;
        }
        if (NameIs(name, "Type")) {
            field = &validation.Type;
        } else if (NameIs(name, "Qualifier")) {
            field = &validation.Qualifier;
        } else if (NameIs(name, "Value")) {
            field = &validation.Value;
        } else if (NameIs(name, "Min")) {
            field = &validation.Min;
        } else if (NameIs(name, "Max")) {
            field = &validation.Max;
        } else if (NameIs(name, "InputTitle")) {
            field = &validation.InputTitle;
        } else if (NameIs(name, "InputMessage")) {
            field = &validation.InputMessage;
        } else if (NameIs(name, "ErrorStyle")) {
            field = &validation.ErrorStyle;
        } else if (NameIs(name, "ErrorTitle")) {
            field = &validation.ErrorTitle;
        } else if (NameIs(name, "ErrorMessage")) {
            field = &validation.ErrorMessage;
        }
        if (field) {
            *field = VisibleText(content);
        }
    }

    // ---------------------------------------------------------------------------------
    // After the walk

    // The name's RefersTo when it names this sheet's print area or titles.
    bool IsSheetName(const DefinedName& name) const {
        // Accepts a reference that, after an optional leading '=', starts with the sheet name and
        // '!' or with the quoted name and '!'. Example: for a sheet named Sales,
        // "=Sales!R1C1:R5C3" matches.
        std::string_view refers = name.RefersTo;
        if (!refers.empty() && refers.front() == '=') {
            refers.remove_prefix(1);
        }
        const std::string& sheet = mModel.Name;
        if (StartsWithNoCase(refers, sheet) && refers.substr(sheet.size()).starts_with("!")) {
            return true;
        }
        // The quoted form doubles each apostrophe in the name, so a sheet named Q1's is matched as
        // 'Q1''s'!.
        std::string quoted = "'";
        for (const char c : sheet) {
            quoted.push_back(c);
            if (c == '\'') {
                quoted.push_back('\'');
            }
        }
        quoted += "'!";
        return StartsWithNoCase(refers, quoted);
    }

    // Sheet-level Print_Area and Print_Titles names are applied first, and the last of each wins.
    // Workbook-level names then only fill what is still empty, and only when they refer to this
    // sheet.
    void Finish() {
        PageSetup& page = mModel.Page;
        for (const DefinedName& name : mModel.Names) {
            if (NameIs(name.Name, "Print_Area")) {
                page.PrintArea = name.RefersTo;
            } else if (NameIs(name.Name, "Print_Titles")) {
                page.PrintTitles = name.RefersTo;
            }
        }
        for (const DefinedName& name : mParts.Names) {
            if (page.PrintArea.empty() && NameIs(name.Name, "Print_Area") && IsSheetName(name)) {
                page.PrintArea = name.RefersTo;
            } else if (page.PrintTitles.empty() && NameIs(name.Name, "Print_Titles") &&
                       IsSheetName(name)) {
                page.PrintTitles = name.RefersTo;
            }
        }
        if (!mPanes.empty()) {
            // The first pane is the default; the last pane whose Number equals the view's
            // ActivePane replaces it. Its 0-based position becomes the 1-based active cell.
            const PaneEntry* chosen = &mPanes.front();
            for (const PaneEntry& pane : mPanes) {
                if (pane.Number == mModel.View.ActivePane) {
                    chosen = &pane;
                }
            }
            mModel.View.ActiveRow = chosen->ActiveRow + 1;
            mModel.View.ActiveColumn = chosen->ActiveColumn + 1;
            mModel.View.RangeSelection = chosen->RangeSelection;
        }
    }

    std::string_view mText;
    WorksheetModel& mModel;
    const WorkbookParts& mParts;
    std::vector<Open> mStack;
    // For each classified id, how many entries of that id are in mStack; Count reads it for the
    // recovery checks.
    std::array<std::uint32_t, static_cast<std::size_t>(El::Count)> mOpenCount{};
    std::int64_t mNextRow = 1;
    // The next column for Column elements; mRowNextColumn is the next column for cells of the
    // current row.
    std::int64_t mNextColumn = 1;
    std::int64_t mRowNextColumn = 1;
    std::int32_t mRow = 0; // 0 while the row is past the edge
    std::int32_t mRowStyle = kNoStyle;
    bool mInRow = false;
    PendingCell mCell;
    std::vector<PaneEntry> mPanes;
    struct StyleSlot {
        std::string_view id;
        std::int32_t index = kNoStyle;
    };
    // A direct-mapped table of recently seen style ids, checked before mStyleCache; the 256 slots
    // are indexed by the hash modulo their count.
    std::array<StyleSlot, 256> mStyleSlots{};
    std::unordered_map<std::string_view, std::int32_t> mStyleCache;
    Comment mComment; // the open cell's comment, when it has one
};

} // namespace

// Reads one worksheet against the shared workbook parts. An empty WorkbookParts stands in when
// none is given, so the reader's reference to it is always bound.
WorksheetModel ReadWorksheetModel(std::string_view sheet,
                                  std::shared_ptr<const WorkbookParts> workbook) {
    WorksheetModel model;
    model.Workbook = workbook ? std::move(workbook) : std::make_shared<const WorkbookParts>();
    SheetReader(sheet, model).Run();
    return model;
}

// Reads the workbook's parts from its styles first, then each worksheet range found in the text,
// with all worksheets sharing the same parts.
WorkbookModel ReadWorkbookModel(std::string_view normalisedText) {
    WorkbookModel workbook;
    workbook.Workbook = ReadWorkbookParts(FindStyles(normalisedText), normalisedText);
    for (const SheetRange& range : FindWorksheets(normalisedText)) {
        workbook.Worksheets.push_back(ReadWorksheetModel(
            normalisedText.substr(range.Begin, range.End - range.Begin), workbook.Workbook));
    }
    return workbook;
}

// A binary search by cell index, which works because FinishCell appends formulas in increasing
// cell order. Returns null when the cell has no formula.
const Formula* WorksheetModel::FormulaOf(std::size_t cellIndex) const {
    const auto found = std::lower_bound(
        Formulas.begin(), Formulas.end(), cellIndex,
        [](const Formula& formula, std::size_t index) { return formula.CellIndex < index; });
    return found != Formulas.end() && found->CellIndex == cellIndex ? &*found : nullptr;
}

const RichText* WorksheetModel::RunsOf(std::size_t cellIndex) const {
    const auto found = std::lower_bound(
        RichTexts.begin(), RichTexts.end(), cellIndex,
        [](const RichText& text, std::size_t index) { return text.CellIndex < index; });
    return found != RichTexts.end() && found->CellIndex == cellIndex ? &*found : nullptr;
}

// Resolves the style a cell shows: its own, then one on its row, then one on a column span holding
// it, then the table's, then the workbook default. Rows and columns are searched from the end, so
// a later entry wins over an earlier one for the same place.
std::int32_t WorksheetModel::EffectiveStyle(const Cell& cell) const {
    if (cell.Style != kNoStyle) {
        return cell.Style;
    }
    for (auto row = Rows.rbegin(); row != Rows.rend(); ++row) {
        if (row->Index == cell.Row && row->Style != kNoStyle) {
            return row->Style;
        }
    }
    for (auto column = Columns.rbegin(); column != Columns.rend(); ++column) {
        if (column->First <= cell.Column && cell.Column <= column->Last &&
            column->Style != kNoStyle) {
            return column->Style;
        }
    }
    if (Table.Style != kNoStyle) {
        return Table.Style;
    }
    return Workbook ? Workbook->DefaultStyle : kNoStyle;
}

// Returns null when there is no workbook or the index lies outside 0..Styles.size()-1.
const Style* WorksheetModel::StyleAt(std::int32_t index) const {
    if (!Workbook || index < 0 || static_cast<std::size_t>(index) >= Workbook->Styles.size()) {
        return nullptr;
    }
    return &Workbook->Styles[static_cast<std::size_t>(index)];
}

} // namespace vellorin::model
