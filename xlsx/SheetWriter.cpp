#include "SheetWriter.h"

#include "HugePages.h"
#include "QuickSheetData.h"
#include "SheetParts.h"
#include "TextOut.h"
#include "XlsxError.h"
#include "XmlEscape.h"
#include "XmlParser.h"
#include "XmlTree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace vellorin::xlsx {

namespace {

std::int64_t ToInt(const char* text, std::int64_t fallback = 0) {
    if (!text) {
        return fallback;
    }
    // Most are a few plain digits, as Excel writes indexes.
    std::int64_t digits = 0;
    int count = 0;
    for (const char* at = text; *at >= '0' && *at <= '9' && count < 15; ++at, ++count) {
        digits = digits * 10 + (*at - '0');
    }
    if (count > 0 && text[count] == '\0') {
        return digits;
    }
    const auto value = ParseNumber(text);
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e15) {
        return fallback;
    }
    return static_cast<std::int64_t>(*value);
}

// A cell's type (t); what it does not name reads as a number, as Excel reads it.
enum class CellType { Number, SharedString, String, InlineString, Boolean, Error, Date };

CellType CellTypeOf(const char* t) {
    if (!t) {
        return CellType::Number;
    }
    const std::string_view type(t);
    if (type == "s") {
        return CellType::SharedString;
    }
    if (type == "str") {
        return CellType::String;
    }
    if (type == "inlineStr") {
        return CellType::InlineString;
    }
    if (type == "b") {
        return CellType::Boolean;
    }
    if (type == "e") {
        return CellType::Error;
    }
    return type == "d" ? CellType::Date : CellType::Number;
}

// A formula's type (t on <f>).
enum class FormulaType { Normal, Shared, Array };

FormulaType FormulaTypeOf(const char* t) {
    const std::string_view type(t ? t : "");
    return type == "shared" ? FormulaType::Shared
                            : (type == "array" ? FormulaType::Array : FormulaType::Normal);
}

bool IsOn(const char* text) {
    return text && (std::string_view(text) == "1" || std::string_view(text) == "true");
}

void AssignOrClear(std::string& to, const char* value) {
    if (value) {
        to.assign(value);
    } else {
        to.clear();
    }
}

// Where the rows and cells of <sheetData> stand. A row without r follows the one before;
// a cell without r (or with one naming another row) follows the cell before in its row.
class CellCursor {
public:
    std::int64_t StartRow(const XmlAttributes& attributes) {
        std::int64_t row = ToInt(attributes.Find("r"), mLastRow + 1);
        if (row < 1 || row > MaxRow) {
            row = mLastRow + 1;
        }
        mLastRow = row;
        mNextCol = 1;
        return row;
    }

    std::int64_t StartCell(const XmlAttributes& attributes) {
        std::int64_t col = mNextCol;
        std::int64_t refRow = 0;
        std::int64_t refCol = 0;
        if (const char* ref = attributes.Find("r");
            ref && ParseCellReference(ref, refRow, refCol) && refRow == mLastRow) {
            col = refCol;
        }
        col = std::clamp<std::int64_t>(col, 1, MaxCol);
        mNextCol = col + 1;
        return col;
    }

    std::int64_t LastRow() const { return mLastRow; }

private:
    std::int64_t mLastRow = 0;
    std::int64_t mNextCol = 1;
};

// The formats of the cells at the corners of merged areas, read ahead of the writer, which
// needs them at each area's anchor. Reading stops after the last row an area reaches.
class MergeCornerReader : public XmlHandler {
public:
    struct Finished {};

    explicit MergeCornerReader(const std::vector<MergeArea>& merges) {
        for (const MergeArea& area : merges) {
            if (area.Bottom > area.Top || area.Right > area.Left) {
                mWanted.emplace(area.Top, area.Left);
                mWanted.emplace(area.Bottom, area.Right);
                mLastRow = std::max(mLastRow, area.Bottom);
            }
        }
    }

    bool Empty() const { return mWanted.empty(); }

    void StartElement(std::string_view name, const XmlAttributes& attributes) override {
        if (name == "sheetData") {
            mInData = true;
        } else if (mInData && name == "row") {
            mRow = mCursor.StartRow(attributes);
            if (mRow > mLastRow) {
                throw Finished{};
            }
            if (IsOn(attributes.Find("customFormat"))) {
                mRowFormats[mRow] = ToInt(attributes.Find("s"));
            }
        } else if (mInData && name == "c") {
            const std::int64_t col = mCursor.StartCell(attributes);
            if (mWanted.count({mRow, col})) {
                mFormats[{mRow, col}] = ToInt(attributes.Find("s"));
            }
        }
    }
    void EndElement(std::string_view name) override {
        if (name == "sheetData") {
            throw Finished{};
        }
    }
    void Characters(std::string_view) override {}

    // The format of a cell; a cell the data leaves out has its row's.
    std::int64_t FormatAt(std::int64_t row, std::int64_t col) const {
        if (const auto found = mFormats.find({row, col}); found != mFormats.end()) {
            return found->second;
        }
        const auto rowFormat = mRowFormats.find(row);
        return rowFormat == mRowFormats.end() ? 0 : rowFormat->second;
    }

private:
    std::set<std::pair<std::int64_t, std::int64_t>> mWanted;
    std::int64_t mLastRow = 0;
    bool mInData = false;
    CellCursor mCursor;
    std::int64_t mRow = 0;
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> mFormats;
    std::map<std::int64_t, std::int64_t> mRowFormats;
};

void ReadWholePart(const PartReader& part, XmlHandler& handler, std::string_view partName) {
    XmlParser parser(handler, partName);
    part.Read([&parser](std::string_view piece) { parser.Feed(piece, false); });
    parser.Feed({}, true);
}

// Excel gives a merged area whose corner cells carry other edges than its anchor a style of
// its own ("m" styles); notes their IDs in the layout and returns their Style elements.
std::string MergedAreaStyles(const PartReader& part, const WorksheetInput& input,
                             SheetLayout& layout) {
    MergeCornerReader corners(layout.Merges);
    if (!input.Styles || corners.Empty()) {
        return {};
    }
    try {
        if (!ReadSheetDataQuickly(part, corners)) {
            corners = MergeCornerReader(layout.Merges);
            ReadWholePart(part, corners, input.PartName);
        }
    } catch (const MergeCornerReader::Finished&) {
    }
    std::string styles;
    for (const MergeArea& area : layout.Merges) {
        const std::int64_t anchor = corners.FormatAt(area.Top, area.Left);
        const std::int64_t corner = corners.FormatAt(area.Bottom, area.Right);
        if (anchor < 0 || corner < 0 || (area.Bottom == area.Top && area.Right == area.Left)) {
            continue;
        }
        const std::string id = "m" + std::to_string(layout.MergedStyleIds.size() + 1);
        std::string style = MergedAreaStyle(*input.Styles, static_cast<std::size_t>(anchor),
                                            static_cast<std::size_t>(corner), id);
        if (!style.empty()) {
            layout.MergedStyleIds.emplace(std::make_pair(area.Top, area.Left), id);
            styles += style;
        }
    }
    return styles;
}

// Walks the rows and cells of <sheetData> and writes the 2003 Row and Cell elements.
class SheetDataWriter : public XmlHandler {
public:
    // `sink`, when given, takes the rows written whenever they come to a stretch.
    SheetDataWriter(const WorksheetInput& input, const SheetLayout& layout, std::string& out,
                    PageWarmer* warmer = nullptr, const TextSink* sink = nullptr)
        : mInput(input), mLayout(layout), mOut(out), mMerges(layout.Merges), mWarmer(warmer),
          mSink(sink) {
        for (const auto& [cell, comment] : input.Comments) {
            mComments.push_back(cell);
        }
    }

    void StartElement(std::string_view name, const XmlAttributes& attributes) override {
        if (!mInData) {
            if (name == "sheetData") {
                mInData = true;
            }
            return;
        }
        if (mInString) {
            mString.StartElement(name, attributes.Find("val"));
            return;
        }
        if (name == "row") {
            StartRow(attributes);
        } else if (name == "c") {
            StartCell(attributes);
        } else if (mInCell && name == "v") {
            mCapture = &mValue;
            mHasValue = true;
        } else if (mInCell && name == "f") {
            mHasFormula = true;
            mFormulaType = FormulaTypeOf(attributes.Find("t"));
            AssignOrClear(mFormulaRef, attributes.Find("ref"));
            AssignOrClear(mFormulaShared, attributes.Find("si"));
            mCapture = &mFormula;
        } else if (mInCell && name == "is") {
            mInString = true;
            mHasValue = true;
            mString.Start();
        }
    }

    void EndElement(std::string_view name) override {
        if (!mInData) {
            return;
        }
        if (mInString) {
            if (name == "is") {
                mInString = false;
                mInline = mString.Finish();
            } else {
                mString.EndElement(name);
            }
            return;
        }
        if (name == "v" || name == "f") {
            mCapture = nullptr;
        } else if (name == "c") {
            EndCell();
        } else if (name == "row") {
            EndRow();
            if (mWarmer) {
                mWarmer->Reached(mOut);
            }
            constexpr std::size_t kStretch = std::size_t{1} << 20;
            if (mSink && mOut.size() >= kStretch) {
                mSink->Rows(mOut);
                mOut.clear();
            }
        } else if (name == "sheetData") {
            mInData = false;
            FlushCommentsBefore(MaxRow + 1, 0);
            FlushEmptyRows();
        }
    }

    void Characters(std::string_view text) override {
        if (mInString) {
            mString.Characters(text);
        } else if (mCapture) {
            mCapture->append(text);
        }
    }

private:
    void StartRow(const XmlAttributes& attributes) {
        const std::int64_t row = mCursor.StartRow(attributes);
        FlushCommentsBefore(row, 0);
        mRow = row;
        mNextCol = 1;
        mRowOpen = false;
        mRowAttributes.clear();
        if (IsOn(attributes.Find("customHeight"))) {
            mRowAttributes += " ss:AutoFitHeight=\"0\"";
        }
        if (const char* height = attributes.Find("ht")) {
            const auto value = ParseNumber(height);
            if (value &&
                (IsOn(attributes.Find("customHeight")) || *value != mLayout.DefaultRowHeight)) {
                mRowAttributes += " ss:Height=\"" + ExcelNumberText(*value) + "\"";
            }
        }
        if (IsOn(attributes.Find("hidden"))) {
            mRowAttributes += " ss:Hidden=\"1\"";
        }
        // A row with a format of its own carries it, and its cells leave out a style equal
        // to it.
        mRowStyled = IsOn(attributes.Find("customFormat"));
        if (mRowStyled) {
            mRowStyle = StyleIdOf(ToInt(attributes.Find("s")));
            if (!mRowStyle.empty() || !mLayout.TableStyleId.empty()) {
                mRowAttributes +=
                    " ss:StyleID=\"" + (mRowStyle.empty() ? "Default" : mRowStyle) + "\"";
            }
        }
        mMerges.MoveToRow(row);
    }

    void OpenRow() {
        if (mRowOpen) {
            return;
        }
        FlushEmptyRows();
        mOut += "<Row";
        if (mRow != mLastRowWritten + 1) {
            AppendRawAttribute(mOut, "ss:Index", mRow);
        }
        mOut += mRowAttributes;
        mOut += '>';
        mRowOpen = true;
        mLastRowWritten = mRow;
        mNextCol = 1;
    }

    void EndRow() {
        FlushCommentsBefore(mRow, MaxCol + 1);
        if (mRowOpen) {
            mOut += "</Row>";
        } else if (!mRowAttributes.empty()) {
            // Excel writes a run of alike rows without cells as one Row with ss:Span.
            if (mRunFirst != 0 && mRow == mRunLast + 1 && mRowAttributes == mRunAttributes) {
                mRunLast = mRow;
            } else {
                FlushEmptyRows();
                mRunFirst = mRunLast = mRow;
                mRunAttributes = mRowAttributes;
            }
        }
        mRowOpen = false;
        mRow = 0;
    }

    void FlushEmptyRows() {
        if (mRunFirst == 0) {
            return;
        }
        mOut += "<Row";
        if (mRunFirst != mLastRowWritten + 1) {
            AppendRawAttribute(mOut, "ss:Index", mRunFirst);
        }
        mOut += mRunAttributes;
        if (mRunLast > mRunFirst) {
            AppendRawAttribute(mOut, "ss:Span", mRunLast - mRunFirst);
        }
        mOut += "/>";
        mLastRowWritten = mRunLast;
        mRunFirst = 0;
    }

    void StartCell(const XmlAttributes& attributes) {
        mInCell = true;
        mCol = mCursor.StartCell(attributes);
        mStyle = ToInt(attributes.Find("s"));
        mType = CellTypeOf(attributes.Find("t"));
        mValue.clear();
        mFormula.clear();
        mHasValue = mHasFormula = false;
        mFormulaType = FormulaType::Normal;
        mFormulaRef.clear();
        mFormulaShared.clear();
        mInline = CellText{};
    }

    void EndCell() {
        mInCell = false;
        if (mRow == 0) {
            return; // a cell outside any row
        }
        FlushCommentsBefore(mRow, mCol);
        const MergeTracker::Hit merge = mMerges.At(mCol);
        if (merge.Covered) {
            ConsumeComment(mRow, mCol);
            return;
        }
        WriteDataElement(mData);
        WriteFormulaAttributes(mFormulaAttributes);
        const std::string& data = mData;
        const std::string& formula = mFormulaAttributes;
        const bool anchor = merge.Across > 0 || merge.Down > 0;
        const std::string& styleId = WrittenStyleId(anchor ? AnchorStyleId() : StyleIdOf(mStyle));
        const auto link = mLayout.Hyperlinks.find({mRow, mCol});
        const SheetComment* comment = FindComment(mRow, mCol);
        if (data.empty() && formula.empty() && styleId.empty() && !comment && !anchor &&
            link == mLayout.Hyperlinks.end()) {
            return; // an empty cell in the default style: Excel keeps no record of it
        }
        WriteCellStart(mCol, merge.Across, merge.Down);
        if (!styleId.empty()) {
            AppendRawAttribute(mOut, "ss:StyleID", styleId);
        }
        if (link != mLayout.Hyperlinks.end()) {
            AppendEscapedAttribute(mOut, "ss:HRef", link->second);
        }
        mOut += formula;
        WriteCellBody(data, comment);
        ConsumeComment(mRow, mCol);
        mNextCol = mCol + 1 + merge.Across;
    }

    void WriteCellStart(std::int64_t col, std::int64_t across, std::int64_t down) {
        OpenRow();
        mOut += "<Cell";
        if (col != mNextCol) {
            AppendRawAttribute(mOut, "ss:Index", col);
        }
        if (across > 0) {
            AppendRawAttribute(mOut, "ss:MergeAcross", across);
        }
        if (down > 0) {
            AppendRawAttribute(mOut, "ss:MergeDown", down);
        }
    }

    void WriteCellBody(const std::string& data, const SheetComment* comment) {
        if (data.empty() && !comment) {
            mOut += "/>";
            return;
        }
        mOut += '>';
        mOut += data;
        if (comment) {
            WriteComment(*comment);
        }
        mOut += "</Cell>";
    }

    void WriteComment(const SheetComment& comment) {
        mOut += "<Comment";
        if (!comment.Author.empty()) {
            AppendEscapedAttribute(mOut, "ss:Author", comment.Author);
        }
        mOut += "><ss:Data xmlns=\"http://www.w3.org/TR/REC-html40\">";
        AppendXmlEscaped(mOut, comment.Text, XmlEscaping::Text);
        mOut += "</ss:Data></Comment>";
    }

    // The cell's Data element, or nothing, in `data`.
    void WriteDataElement(std::string& data) const {
        data.clear();
        const auto plain = [&data](std::string_view type, std::string_view content) {
            data += "<Data ss:Type=\"";
            data += type;
            data += "\">";
            data += content;
            data += "</Data>";
        };
        const auto text = [&](const CellText& cell) {
            if (cell.Rich) {
                data += "<ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\">";
                data += cell.Content;
                data += "</ss:Data>";
            } else if (IsQuotePrefixed(mStyle)) {
                // Excel marks a text typed after an apostrophe, and writes a leading hyphen
                // as a character reference.
                data += "<Data ss:Type=\"String\" x:Ticked=\"1\">";
                std::string_view content = cell.Content;
                if (!content.empty() && content.front() == '-') {
                    data += "&#45;";
                    content.remove_prefix(1);
                }
                data += content;
                data += "</Data>";
            } else {
                plain("String", cell.Content);
            }
        };
        if (mType == CellType::InlineString) {
            if (mHasValue) {
                text(mInline);
            }
            return;
        }
        if (!mHasValue) {
            return;
        }
        if (mType == CellType::SharedString) {
            const std::int64_t index = ToInt(mValue.c_str(), -1);
            if (index >= 0 && mInput.SharedStrings &&
                static_cast<std::uint64_t>(index) < mInput.SharedStrings->size()) {
                text((*mInput.SharedStrings)[static_cast<std::size_t>(index)]);
            }
        } else if (mType == CellType::String) {
            CellText cell;
            AppendXmlEscaped(cell.Content, DecodedEscapes(mValue), XmlEscaping::Text);
            text(cell);
        } else if (mType == CellType::Boolean) {
            plain("Boolean", IsOn(mValue.c_str()) ? "1" : "0");
        } else if (mType == CellType::Error) {
            std::string content;
            AppendXmlEscaped(content, mValue, XmlEscaping::Text);
            plain("Error", content);
        } else if (mType == CellType::Date) {
            if (const auto date = IsoDateTimeText(mValue)) {
                plain("DateTime", *date);
            } else {
                std::string content;
                AppendXmlEscaped(content, mValue, XmlEscaping::Text);
                plain("String", content);
            }
        } else if (const auto number = ParseNumber(mValue)) {
            if (IsDateTimeStyle(mStyle)) {
                if (const auto date = ExcelDateTimeText(*number, mInput.Date1904)) {
                    plain("DateTime", *date);
                    return;
                }
            }
            data += "<Data ss:Type=\"Number\">";
            AppendExcelNumber(data, mValue, *number);
            data += "</Data>";
        }
    }

    // The cell's ss:ArrayRange and ss:Formula attributes, or nothing, in `attributes`.
    void WriteFormulaAttributes(std::string& attributes) {
        attributes.clear();
        if (!mHasFormula || !mInput.Formulas) {
            return;
        }
        std::string& r1c1 = mR1C1;
        r1c1.clear();
        std::string array;
        if (mFormulaType == FormulaType::Shared) {
            auto found = mShared.find(mFormulaShared);
            if (!mFormula.empty() && (found == mShared.end() || !mFormulaRef.empty())) {
                SharedFormula& group = mShared[mFormulaShared];
                group = SharedFormula(mFormula, mRow, mCol, *mInput.Formulas);
                group.AppendR1C1(r1c1, mRow, mCol);
            } else if (found != mShared.end()) {
                found->second.AppendR1C1(r1c1, mRow, mCol);
            }
        } else if (!mFormula.empty()) {
            AppendFormulaR1C1(r1c1, mFormula, mRow, mCol, *mInput.Formulas);
            if (mFormulaType == FormulaType::Array && !mFormulaRef.empty()) {
                array = ReferenceToR1C1(mFormulaRef, mRow, mCol);
            }
        }
        if (r1c1.empty()) {
            return;
        }
        if (!array.empty()) {
            AppendEscapedAttribute(attributes, "ss:ArrayRange", array);
        }
        AppendEscapedAttribute(attributes, "ss:Formula", r1c1);
    }

    // The ss:StyleID a cell of style `own` writes: none when it inherits that style from its
    // row, else its column, else the table; "Default" for Normal under another style.
    const std::string& WrittenStyleId(const std::string& own) const {
        static const std::string none;
        static const std::string normal = "Default";
        const std::string& inherited = mRowStyled ? mRowStyle : mLayout.InheritedStyle(mCol);
        if (own == inherited) {
            return none;
        }
        return own.empty() ? normal : own;
    }

    const std::string& AnchorStyleId() const {
        const auto merged = mLayout.MergedStyleIds.find({mRow, mCol});
        return merged != mLayout.MergedStyleIds.end() ? merged->second : StyleIdOf(mStyle);
    }

    const std::string& StyleIdOf(std::int64_t index) const {
        static const std::string none;
        if (!mInput.Styles || index < 0 ||
            static_cast<std::uint64_t>(index) >= mInput.Styles->CellStyleIds.size()) {
            return none;
        }
        return mInput.Styles->CellStyleIds[static_cast<std::size_t>(index)];
    }

    bool IsQuotePrefixed(std::int64_t index) const {
        return mInput.Styles && index >= 0 &&
               static_cast<std::uint64_t>(index) < mInput.Styles->QuotePrefix.size() &&
               mInput.Styles->QuotePrefix[static_cast<std::size_t>(index)];
    }

    bool IsDateTimeStyle(std::int64_t index) const {
        return mInput.Styles && index >= 0 &&
               static_cast<std::uint64_t>(index) < mInput.Styles->IsDateTime.size() &&
               mInput.Styles->IsDateTime[static_cast<std::size_t>(index)];
    }

    // Comments on cells that the cell data does not hold are written as cells of their own.
    const SheetComment* FindComment(std::int64_t row, std::int64_t col) const {
        const auto found = mInput.Comments.find({row, col});
        return found == mInput.Comments.end() ? nullptr : &found->second;
    }

    void ConsumeComment(std::int64_t row, std::int64_t col) {
        if (mNextComment < mComments.size() &&
            mComments[mNextComment] == std::make_pair(row, col)) {
            ++mNextComment;
        }
    }

    // Writes the comment-only cells that come before (row, col) in reading order.
    void FlushCommentsBefore(std::int64_t row, std::int64_t col) {
        while (mNextComment < mComments.size()) {
            const auto [commentRow, commentCol] = mComments[mNextComment];
            if (commentRow > row || (commentRow == row && commentCol >= col)) {
                return;
            }
            if (commentRow < mCursor.LastRow() && commentRow != mRow) {
                // Behind the rows already written (rows out of order): nothing can hold it now.
                if (commentRow < mLastRowWritten) {
                    ++mNextComment;
                    continue;
                }
            }
            if (commentRow != mRow) {
                // A row of its own, between the rows of the data.
                if (mRowOpen) {
                    mOut += "</Row>";
                    mRowOpen = false;
                }
                const std::int64_t savedRow = mRow;
                const std::string savedAttributes = mRowAttributes;
                const std::int64_t savedNext = mNextCol;
                mRow = commentRow;
                mRowAttributes.clear();
                mNextCol = 1;
                while (mNextComment < mComments.size() &&
                       mComments[mNextComment].first == commentRow) {
                    WriteCommentCell(mComments[mNextComment].second);
                    ++mNextComment;
                }
                mOut += "</Row>";
                mRowOpen = false;
                mRow = savedRow;
                mRowAttributes = savedAttributes;
                mNextCol = savedNext;
                continue;
            }
            WriteCommentCell(commentCol);
            ++mNextComment;
        }
    }

    void WriteCommentCell(std::int64_t col) {
        const SheetComment* comment = FindComment(mRow, col);
        if (!comment) {
            return;
        }
        WriteCellStart(col, 0, 0);
        WriteCellBody({}, comment);
        mNextCol = col + 1;
    }

    const WorksheetInput& mInput;
    const SheetLayout& mLayout;
    std::string& mOut;
    MergeTracker mMerges;
    PageWarmer* mWarmer;
    const TextSink* mSink;
    std::vector<std::pair<std::int64_t, std::int64_t>> mComments;
    std::size_t mNextComment = 0;
    std::map<std::string, SharedFormula> mShared; // by si
    std::string mR1C1;                            // of the cell at hand, kept for its room

    bool mInData = false;
    bool mInCell = false;
    bool mInString = false;
    std::int64_t mRow = 0;
    // A run of rows without cells whose attributes are alike, not yet written.
    std::int64_t mRunFirst = 0; // 0: no run
    std::int64_t mRunLast = 0;
    std::string mRunAttributes;
    CellCursor mCursor;
    std::int64_t mLastRowWritten = 0;
    std::string mRowAttributes;
    bool mRowStyled = false; // the row has a format of its own, mRowStyle
    std::string mRowStyle;
    bool mRowOpen = false;
    std::int64_t mNextCol = 1; // column a cell written now would have without ss:Index
    std::int64_t mCol = 0;
    std::int64_t mStyle = 0;
    CellType mType = CellType::Number;
    std::string mValue;
    std::string mFormula;
    std::string* mCapture = nullptr;
    bool mHasValue = false;
    bool mHasFormula = false;
    FormulaType mFormulaType = FormulaType::Normal;
    std::string mFormulaRef;
    std::string mFormulaShared;
    StringItemBuilder mString;
    CellText mInline;
    std::string mData;              // of the cell at hand, kept to reuse its room
    std::string mFormulaAttributes; // likewise
};

} // namespace

TranslatedWorksheet TranslateWorksheet(const PartReader& part, const WorksheetInput& input,
                                       const TextSink* sink) {
    TranslatedWorksheet result;
    // The part is read three times: its layout, the corners of its merged areas (up to the
    // last row they reach), then its cells; each reading comes from the part inflated whole
    // when the package could, else from a stream inflated afresh.
    SkeletonReader skeleton;
    if (part.Skeleton) {
        skeleton.Add(*part.Skeleton);
    } else {
        part.Read([&skeleton](std::string_view piece) { skeleton.Add(piece); });
    }
    SheetLayout layout = ReadSheetLayout(skeleton.Finish(), input, &result.Losses);
    result.MergedStyles = MergedAreaStyles(part, input, layout);
    std::string& out = result.Text;
    // The 2003 text of a cell runs to about twice its package text. Address space reserved
    // beyond what is written is never touched, so it costs no memory, and the text is never
    // copied to grow. A declared size can lie, so only a believable one is trusted.
    if (!sink && part.SizeHint < (std::uint64_t{1} << 30)) {
        ReserveLarge(out, 2 * static_cast<std::size_t>(part.SizeHint) + 4096);
    }
    out += "<Worksheet ss:Name=\"";
    AppendXmlEscaped(out, input.Name, XmlEscaping::Text);
    out += '"';
    if (layout.Protected) {
        out += " ss:Protected=\"1\"";
    }
    out += '>';
    WriteSheetNames(out, input);
    WriteTableStart(out, layout);
    if (sink) {
        sink->Head(out);
        out.clear();
    }
    const std::size_t rowsBegin = out.size();
    // The text's fresh pages are made ready on another thread while this one writes rows;
    // rows handed on reuse the same room.
    constexpr std::size_t kWarmAhead = std::size_t{16} << 20;
    std::optional<PageWarmer> warmer;
    if (!sink) {
        warmer.emplace(out.data(), out.capacity(), kWarmAhead);
    }
    if (SheetDataWriter writer(input, layout, out, warmer ? &*warmer : nullptr, sink);
        !ReadSheetDataQuickly(part, writer, true)) {
        // Data of a shape the quick reader leaves alone: read the whole part again with expat,
        // which reads every shape and names what is malformed.
        out.resize(rowsBegin);
        if (sink) {
            sink->DropRows();
        }
        SheetDataWriter again(input, layout, out, nullptr, sink);
        ReadWholePart(part, again, input.PartName);
    }
    if (sink && !out.empty()) {
        sink->Rows(out);
        out.clear();
    }
    out += "</Table>";
    WriteSheetTail(out, layout, input);
    out += "</Worksheet>";
    if (sink) {
        sink->Tail(out);
        out.clear();
    }
    return result;
}

TranslatedWorksheet TranslateWorksheet(std::string_view xml, const WorksheetInput& input) {
    return TranslateWorksheet(
        PartReader{[xml](const PartReader::Sink& sink) { sink(xml); }, xml.size(), {}}, input);
}

} // namespace vellorin::xlsx
