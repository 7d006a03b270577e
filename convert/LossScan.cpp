// The one pass over a worksheet text that finds what its generated source will not
// rebuild. It walks the text from tag to tag; rows and cells are numbered the way Excel
// numbers them, so the places it names are the workbook's own.

#include "LossKinds.h"
#include "LossReport.h"
#include "LossStyles.h"
#include "Records.h"
#include "Simd.h"
#include "TagReader.h"
#include "TextOps.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace vellorin {

namespace {

using namespace loss;

constexpr std::uint32_t Bit(Kind kind) {
    return std::uint32_t{1} << kind;
}

// The kinds a cell's style can carry, each counted once per style.
constexpr Kind kStyleKinds[] = {kCutTexts,         kFonts,     kAlignment, kBorders,
                                kInteriorPatterns, kProtection};

constexpr Marker kDataEnd("</Data>");
// The length of a data element's name with its "<" and the blank after it.
constexpr std::size_t DataNameSize(bool prefixed) {
    return prefixed ? std::string_view("<ss:Data ").size() : std::string_view("<Data ").size();
}
constexpr Marker kPrefixedDataEnd("</ss:Data>");
constexpr Marker kCommentEnd("</Comment>");
constexpr Marker kConditionalEnd("</ConditionalFormatting>");
constexpr Marker kValidationEnd("</DataValidation>");

// The first `c` at or after `from`; in markup it mostly stands a few places on.
inline std::size_t NearFind(std::string_view text, char c, std::size_t from) {
    return simd::FindByteNear(text, c, from);
}

bool IsTrue(std::string_view value) {
    return EqualsNoCase(value, "1") || EqualsNoCase(value, "True");
}

// True when a condition's Format style asks for more than the source writes: bold (read
// only with a background), a background, and side borders written with a leading point.
bool FormatBeyondSource(std::string_view style) {
    const bool background = FindNoCase(style, "background:") != npos;
    bool beyond = false;
    std::size_t at = 0;
    while (at < style.size() && !beyond) {
        std::size_t end = style.find(';', at);
        if (end == npos) {
            end = style.size();
        }
        const std::string_view property = TrimSpaces(style.substr(at, end - at));
        at = end + 1;
        const std::size_t colon = property.find(':');
        const std::string_view name = TrimSpaces(property.substr(0, colon));
        const std::string_view value =
            colon == npos ? std::string_view() : TrimSpaces(property.substr(colon + 1));
        if (property.empty() || EqualsNoCase(name, "background") || EqualsNoCase(name, "border")) {
            continue;
        }
        if (EqualsNoCase(name, "font-weight")) {
            beyond = !(background && value == "700");
        } else if (StartsWithNoCase(name, "border-")) {
            beyond = !StartsWithNoCase(value, ".");
        } else {
            beyond = true;
        }
    }
    return beyond;
}

class SheetScan {
public:
    SheetScan(std::string_view text, const StyleLosses& styles) : mText(text), mStyles(styles) {}

    void Run();
    void MoveInto(LossReport& report) { mTally.MoveInto(report); }

private:
    std::size_t OnTag(std::string_view name, std::string_view tag, std::size_t at,
                      std::size_t next);
    void OnRow(std::string_view tag);
    void OnColumn(std::string_view tag);
    void OnCell(std::string_view tag);
    // Returns where the scan goes on: at the data element's end tag, or just after its
    // start tag when it has none.
    std::size_t OnData(std::size_t at, std::string_view tag, bool prefixed);
    void OnCellStyle(std::string_view id);
    std::size_t OnConditionalFormatting(std::size_t at);
    std::size_t OnDataValidation(std::size_t at);
    void OnOption(std::string_view name, std::string_view tag, std::size_t contentAt);
    void Finish();

    // The current cell's name, made only when a place is kept.
    auto Here() const {
        return [row = mRow, column = mColumn] { return CellName(row, column); };
    }

    std::string_view mText;
    const StyleLosses& mStyles;
    Tally mTally;

    std::int64_t mRow = 0;    // the current row
    std::int64_t mRowEnd = 0; // the last row the current row element covers
    std::int64_t mColumn = 0;
    std::int64_t mColumnEnd = 0;
    std::int64_t mLastColumn = 0; // of Column elements
    bool mInCell = false;
    bool mCellHasData = false;

    // What a style ID, as a cell spells it, carries; the last one is kept at hand, as
    // neighbouring cells mostly share their style.
    struct StyleUse {
        std::uint32_t kinds = 0;
        bool found = false;
        std::uint32_t* counted = nullptr; // kinds already counted for this style
    };
    std::unordered_map<std::string_view, StyleUse> mStyleCache;
    std::unordered_map<std::string, std::uint32_t> mCounted; // by case-folded ID
    std::string_view mLastStyle;
    const StyleUse* mLastUse = nullptr;

    std::int64_t mZoom = 100;
    bool mGridlinesHidden = false;
    bool mZerosHidden = false;
    bool mProtected = false;
    bool mPanes = false;
    bool mFrozen = false;
};

void SheetScan::Run() {
    const char* const begin = mText.data();
    const std::size_t size = mText.size();
    std::size_t at = 0;
    while (at < size) {
        // Markup mostly follows markup at once; memchr pays off only across text.
        if (begin[at] != '<') {
            const void* found = std::memchr(begin + at, '<', size - at);
            if (found == nullptr) {
                break;
            }
            at = static_cast<std::size_t>(static_cast<const char*>(found) - begin);
        }
        std::size_t nameEnd = at + 1;
        while (nameEnd < size && mText[nameEnd] != ' ' && mText[nameEnd] != '>' &&
               mText[nameEnd] != '/' && mText[nameEnd] != '<') {
            ++nameEnd;
        }
        const std::string_view name = mText.substr(at + 1, nameEnd - at - 1);
        if (name.empty()) { // an end tag or a stray bracket
            if (nameEnd < size && mText[nameEnd] == '/') {
                if (StartsWithNoCase(mText.substr(nameEnd), "/Cell>")) {
                    mInCell = false;
                }
                const std::size_t close = NearFind(mText, '>', nameEnd);
                at = close == npos ? size : close + 1;
            } else {
                at = nameEnd;
            }
            continue;
        }
        const std::size_t tagEnd = NearFind(mText, '>', at);
        const std::string_view tag = mText.substr(at, tagEnd == npos ? npos : tagEnd - at + 1);
        at = std::max(OnTag(name, tag, at, at + tag.size()), at + 1);
    }
    Finish();
}

// One start tag named `name` at `at`; returns where the walk goes on (`next`, just after
// the tag, unless the element is taken whole).
std::size_t SheetScan::OnTag(std::string_view name, std::string_view tag, std::size_t at,
                             std::size_t next) {
    switch (FoldCase(name[0])) {
    case 'c':
        if (EqualsNoCase(name, "Cell")) {
            OnCell(tag);
        } else if (EqualsNoCase(name, "Column")) {
            OnColumn(tag);
        } else if (EqualsNoCase(name, "Comment")) {
            mTally.Note(kComments, Here());
            const std::size_t end = FindNoCase(mText, kCommentEnd, at);
            next = end == npos ? mText.size() : end;
        } else if (EqualsNoCase(name, "ConditionalFormatting")) {
            next = OnConditionalFormatting(at);
        }
        break;
    case 'd':
        if (EqualsNoCase(name, "Data") && mInCell && !mCellHasData) {
            next = OnData(at, tag, false);
        } else if (EqualsNoCase(name, "DataValidation")) {
            next = OnDataValidation(at);
        } else {
            OnOption(name, tag, next);
        }
        break;
    case 'r':
        if (EqualsNoCase(name, "Row")) {
            OnRow(tag);
        } else {
            OnOption(name, tag, next);
        }
        break;
    case 's':
        if (EqualsNoCase(name, "ss:Data") && mInCell && !mCellHasData) {
            next = OnData(at, tag, true);
        } else {
            OnOption(name, tag, next);
        }
        break;
    case 'n':
        if (EqualsNoCase(name, "NamedRange")) {
            std::string place;
            ForEachAttribute(tag, [&](std::string_view n, std::string_view v) {
                if (EqualsNoCase(n, "ss:Name")) {
                    place.assign(v);
                }
            });
            mTally.Note(kNamedRanges, place);
        }
        break;
    case 'a':
        if (EqualsNoCase(name, "AutoFilter")) {
            std::string place;
            ForEachAttribute(tag, [&](std::string_view n, std::string_view v) {
                if (EqualsNoCase(n, "x:Range")) {
                    place = RangeName(v);
                }
            });
            mTally.Note(kAutofilter, place);
        }
        break;
    case 'w':
        if (EqualsNoCase(name, "Worksheet")) {
            ForEachAttribute(tag, [&](std::string_view n, std::string_view v) {
                mProtected = mProtected || (EqualsNoCase(n, "ss:Protected") && IsTrue(v));
            });
        }
        break;
    default:
        OnOption(name, tag, next);
        break;
    }
    return next;
}

void SheetScan::OnRow(std::string_view tag) {
    std::int64_t index = 0;
    std::int64_t span = 0;
    bool height = false, hidden = false, styled = false;
    ForEachAttribute(tag, [&](std::string_view n, std::string_view v) {
        if (EqualsNoCase(n, "ss:Index")) {
            index = LeadingNumber(v);
        } else if (EqualsNoCase(n, "ss:Span")) {
            span = LeadingNumber(v);
        } else if (EqualsNoCase(n, "ss:Height")) {
            height = true;
        } else if (EqualsNoCase(n, "ss:Hidden")) {
            hidden = IsTrue(v);
        } else if (EqualsNoCase(n, "ss:StyleID")) {
            styled = !v.empty();
        }
    });
    mRow = index > 0 ? index : AddSaturated(mRowEnd, 1);
    mRowEnd = AddSaturated(mRow, span > 0 ? span : 0);
    mColumn = 0;
    mColumnEnd = 0;
    mInCell = false;
    if (height || hidden || styled) {
        const auto place = [this] { return std::to_string(mRow) + ':' + std::to_string(mRowEnd); };
        const std::int64_t rows = mRowEnd - mRow + 1;
        if (height)
            mTally.Note(kRowHeights, place, rows);
        if (hidden)
            mTally.Note(kHiddenRows, place, rows);
        if (styled)
            mTally.Note(kRowStyles, place, rows);
    }
}

void SheetScan::OnColumn(std::string_view tag) {
    std::int64_t index = 0;
    std::int64_t span = 0;
    ColumnNumber(tag, "ss:Index=", index);
    ColumnNumber(tag, "ss:Span=", span);
    bool hidden = false, styled = false;
    ForEachAttribute(tag, [&](std::string_view n, std::string_view v) {
        if (EqualsNoCase(n, "ss:Hidden")) {
            hidden = IsTrue(v);
        } else if (EqualsNoCase(n, "ss:StyleID")) {
            styled = !v.empty();
        }
    });
    const std::int64_t first = index > 0 ? index : AddSaturated(mLastColumn, 1);
    mLastColumn = AddSaturated(first, span > 0 ? span : 0);
    if (hidden || styled) {
        const auto place = [&] { return ColumnLetters(first) + ':' + ColumnLetters(mLastColumn); };
        const std::int64_t columns = mLastColumn - first + 1;
        if (hidden)
            mTally.Note(kHiddenColumns, place, columns);
        if (styled)
            mTally.Note(kColumnStyles, place, columns);
    }
}

void SheetScan::OnCell(std::string_view tag) {
    // The attributes the converter reads, read its way, and the two only the report reads,
    // in one pass.
    static constexpr std::array<std::string_view, kCellAttributeNames.size() + 2> kNames = {
        kCellAttributeNames[kCellIndex],
        kCellAttributeNames[kCellStyleId],
        kCellAttributeNames[kCellMergeAcross],
        kCellAttributeNames[kCellMergeDown],
        kCellAttributeNames[kCellFormula],
        "ArrayRange",
        "HRef"};
    constexpr std::size_t kArrayRange = kCellAttributeNames.size();
    constexpr std::size_t kHRef = kArrayRange + 1;
    const auto at = FindPrefixedNames(tag, kNames);
    const auto value = [&](std::size_t name) {
        return at[name] == npos ? std::string_view() : QuotedValueFrom(tag, at[name]);
    };
    const std::int64_t index = LeadingNumber(value(kCellIndex));
    const std::int64_t across = LeadingNumber(value(kCellMergeAcross));
    const std::string_view style = value(kCellStyleId);
    const std::string_view formula = value(kCellFormula);
    const bool array = at[kArrayRange] != npos;
    const bool link = at[kHRef] != npos;
    mColumn = index > 0 ? index : AddSaturated(mColumnEnd, 1);
    mColumnEnd = AddSaturated(mColumn, across > 0 ? across : 0);
    mInCell = tag.size() < 2 || tag[tag.size() - 2] != '/';
    mCellHasData = false;
    if (formula.size() > structCell::FormulaCapacity) {
        mTally.Note(kCutTexts, Here());
    }
    if (array)
        mTally.Note(kArrayFormulas, Here());
    if (link)
        mTally.Note(kHyperlinks, Here());
    if (!style.empty()) {
        OnCellStyle(style);
    }
}

void SheetScan::OnCellStyle(std::string_view id) {
    if (id != mLastStyle) {
        mLastStyle = id;
        auto [it, added] = mStyleCache.try_emplace(id);
        if (added) {
            StyleUse& use = it->second;
            use.found = mStyles.Find(id, use.kinds);
            if (id.size() > structCell::StyleCapacity) {
                use.kinds |= Bit(kCutTexts);
            }
            // Spellings that differ in case name one style, counted once.
            use.counted = &mCounted[FoldText(id)];
        }
        mLastUse = &it->second;
    }
    if (!mLastUse->found) {
        mTally.Note(kMissingStyles, Here());
    }
    if (mLastUse->kinds == 0) {
        return;
    }
    for (const Kind kind : kStyleKinds) {
        if ((mLastUse->kinds & Bit(kind)) == 0) {
            continue;
        }
        if ((*mLastUse->counted & Bit(kind)) == 0) {
            *mLastUse->counted |= Bit(kind);
            mTally.Note(kind, Here());
        } else {
            mTally.Place(kind, Here());
        }
    }
}

std::size_t SheetScan::OnData(std::size_t at, std::string_view tag, bool prefixed) {
    mCellHasData = true;
    const std::size_t valueAt = at + tag.size();
    const Marker& endMarker = prefixed ? kPrefixedDataEnd : kDataEnd;
    // A plain value's first "<" is, as a rule, its end tag.
    const std::size_t firstTag = NearFind(mText, '<', valueAt);
    std::size_t end = firstTag;
    if (end != npos && !StartsWithNoCase(mText.substr(end), endMarker.text)) {
        end = FindNoCase(mText, endMarker, end);
    }
    if (end == npos) {
        return valueAt;
    }
    std::string_view type;
    // The type is looked for where the converter looks: after the element's name.
    const std::size_t partAt = std::min(at + DataNameSize(prefixed), end);
    if (FindDataType(mText.substr(partAt, end - partAt), type)) {
        if (EqualsNoCase(type, "Boolean")) {
            mTally.Note(kBooleanValues, Here());
        } else if (EqualsNoCase(type, "Error")) {
            mTally.Note(kErrorValues, Here());
        } else if (type.size() > structCell::TypeCapacity) {
            mTally.Note(kCutTexts, Here());
        }
    }
    const std::string_view value = mText.substr(valueAt, end - valueAt);
    std::size_t visible = value.size();
    if (firstTag != end) {
        mTally.Note(kRichText, Here());
        visible = 0;
        for (std::size_t p = 0; p < value.size();) {
            const std::size_t open = value.find('<', p);
            visible += (open == npos ? value.size() : open) - p;
            if (open == npos) {
                break;
            }
            const std::size_t close = value.find('>', open);
            p = close == npos ? value.size() : close + 1;
        }
    }
    if (visible > structCell::DataCapacity) {
        mTally.Note(kCutValues, [&] {
            return CellName(mRow, mColumn) + " (" + std::to_string(visible) + " bytes)";
        });
    }
    return end;
}

std::size_t SheetScan::OnConditionalFormatting(std::size_t at) {
    const std::size_t end = FindNoCase(mText, kConditionalEnd, at);
    const std::string_view block = mText.substr(at, end == npos ? npos : end - at);
    const std::string_view range = ElementText(block, "<Range>", "</Range>");
    const std::string place = RangeName(range);
    if (range.size() > structConFormat::RangeCapacity) {
        mTally.Note(kCutTexts, place);
    }
    static constexpr Marker kCondition("<Condition>");
    static constexpr Marker kConditionEnd("</Condition>");
    bool named = false;
    for (std::size_t c = FindNoCase(block, kCondition); c != npos;) {
        const std::size_t close = FindNoCase(block, kConditionEnd, c);
        const std::string_view condition = block.substr(c, close == npos ? npos : close - c);
        const std::string_view qualifier = ElementText(condition, "<Qualifier>", "</Qualifier>");
        const bool known = QualifierCode(qualifier) != 0;
        std::string buffer;
        const std::string_view style = FormatStyle(condition, buffer);
        if (!known || FormatBeyondSource(style)) {
            // Each block is named once, however many of its conditions are lost.
            mTally.Note(kConditionalFormatDetails, named ? std::string() : place);
            named = true;
        }
        const std::string_view value1 = ElementText(condition, "<Value1>", "</Value1>");
        const std::string_view value2 = ElementText(condition, "<Value2>", "</Value2>");
        constexpr std::string_view kBackground = "background:";
        const std::size_t background = FindNoCase(style, kBackground);
        std::string_view colour;
        if (background != npos) {
            colour = style.substr(background + kBackground.size());
            colour = colour.substr(0, colour.find(';'));
        }
        if (value1.size() > structCond::ValueCapacity ||
            value2.size() > structCond::ValueCapacity ||
            colour.size() > structCond::BackcolorCapacity) {
            mTally.Note(kCutTexts, place);
        }
        if (close == npos) {
            break;
        }
        c = FindNoCase(block, kCondition, close);
    }
    return end == npos ? mText.size() : end;
}

std::size_t SheetScan::OnDataValidation(std::size_t at) {
    const std::size_t end = FindNoCase(mText, kValidationEnd, at);
    const std::string_view block = mText.substr(at, end == npos ? npos : end - at);
    mTally.Note(kDataValidation, RangeName(ElementText(block, "<Range>", "</Range>")));
    return end == npos ? mText.size() : end;
}

// The elements of the worksheet options and of page setup.
void SheetScan::OnOption(std::string_view name, std::string_view tag, std::size_t contentAt) {
    const auto content = [&] {
        const std::size_t end = mText.find('<', contentAt);
        return mText.substr(contentAt, end == npos ? 0 : end - contentAt);
    };
    if (EqualsNoCase(name, "Zoom")) {
        mZoom = LeadingNumber(content());
    } else if (EqualsNoCase(name, "DoNotDisplayGridlines")) {
        mGridlinesHidden = true;
    } else if (EqualsNoCase(name, "DoNotDisplayZeros")) {
        mZerosHidden = true;
    } else if (EqualsNoCase(name, "FreezePanes") || EqualsNoCase(name, "FrozenNoSplit")) {
        mPanes = mFrozen = true;
    } else if (EqualsNoCase(name, "SplitHorizontal") || EqualsNoCase(name, "SplitVertical")) {
        mPanes = true;
    } else if (EqualsNoCase(name, "TabColorIndex")) {
        mTally.Note(kTabColour, "colour " + std::string(content()));
    } else if (EqualsNoCase(name, "ProtectContents") || EqualsNoCase(name, "ProtectObjects") ||
               EqualsNoCase(name, "ProtectScenarios")) {
        mProtected = mProtected || IsTrue(content());
    } else if (EqualsNoCase(name, "Layout")) {
        // Only a Layout with attributes sets anything (orientation, centring, first page).
        if (tag.find('=') != npos) {
            mTally.Note(kPageSetup, "layout");
        }
    } else if (EqualsNoCase(name, "Header") || EqualsNoCase(name, "Footer")) {
        if (FindNoCase(tag, "x:Data=") != npos) {
            mTally.Note(kPageSetup, EqualsNoCase(name, "Header") ? "header" : "footer");
        }
    } else if (EqualsNoCase(name, "Scale") || EqualsNoCase(name, "FitWidth") ||
               EqualsNoCase(name, "FitHeight") || EqualsNoCase(name, "FitToPage") ||
               EqualsNoCase(name, "Gridlines") || EqualsNoCase(name, "RowColHeadings") ||
               EqualsNoCase(name, "BlackAndWhite") || EqualsNoCase(name, "DraftQuality") ||
               EqualsNoCase(name, "PageBreaks")) {
        mTally.Note(kPageSetup, FoldText(name));
    }
}

void SheetScan::Finish() {
    if (mProtected) {
        mTally.Note(kProtection, "worksheet");
    }
    if (mPanes) {
        mTally.Note(kPanes, mFrozen ? "frozen" : "split");
    }
    // The source sets a zoom of 125 and hides gridlines and zeros.
    if (mZoom != 125) {
        mTally.Note(kSheetOptions, "zoom " + std::to_string(mZoom));
    }
    if (!mGridlinesHidden) {
        mTally.Note(kSheetOptions, "gridlines shown");
    }
    if (!mZerosHidden) {
        mTally.Note(kSheetOptions, "zeros shown");
    }
}

} // namespace

LossReport LossReport::Compute(std::string_view sheet, std::string_view styleSheet) {
    const StyleLosses styles(styleSheet);
    SheetScan scan(sheet, styles);
    scan.Run();
    LossReport report;
    scan.MoveInto(report);
    return report;
}

} // namespace vellorin
