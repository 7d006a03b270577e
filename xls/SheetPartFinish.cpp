/*
 * Builds the worksheet XML around the cell data, and the cell data itself in one of two ways.
 * FinishLayout writes the head (sheet properties, view, default sizes, columns) into mHeadXml and
 * the tail (protection, filter, merges, conditional formats, validations, links, page setup) into
 * mTailXml, and lists the related parts. Then either BeginCells, OpenRow, PassOnCells and EndCells
 * stream the rows to a sink as cell records come in row order, or Finish sorts the held cell
 * stretches by row and returns the whole part. On both paths, rows that have a ROW record but no
 * cells are written as empty row elements among the others.
 */
#include "SheetPartWriter.h"

#include "BiffNames.h"
#include "SheetParts.h"

#include <algorithm>
#include <cmath>

namespace vellorin::xls {

// Excel reads the widths of a binary workbook's columns this way: STANDARDWIDTH, or a
// COLINFO from the first column to the last without its user-set flag, is the sheet's
// default width; without either it is
// the standard 8.43 characters. Columns without a COLINFO of their own take the DEFCOLWIDTH
// characters with their padding, rounded up to whole 8 pixels, and that can differ from the
// default.
std::string SheetPartWriter::Columns(double& defaultWidth) const {
    // Widths are counted in the maximum digit width of the first font. With no fonts, a height of
    // 200 twentieths of a point (10 points) is used.
    const std::uint16_t fontSize = mGlobals.Fonts.empty() ? 200 : mGlobals.Fonts.front().Height;
    const bool mac = xlsx::SavedByExcelForMac(mGlobals.Application);
    const double digit = xlsx::MaxDigitWidth(fontSize / 20.0, mac);
    const auto withPadding = [digit](double characters) {
        // Adds 5 pixels of padding and truncates to 1/256 of a character. With a 7-pixel digit, 8
        // characters give (56 + 5) / 7 = 8.714…, which is kept as 2230/256 = 8.7109375.
        return std::trunc((characters * digit + 5) / digit * 256) / 256;
    };
    std::optional<double> standard;
    if (mStandardWidth) {
        standard = *mStandardWidth / 256.0;
    }
    // There is one slot per column of a binary sheet, each pointing at the COLINFO that covers it.
    // A later record over the same columns replaces an earlier one.
    std::vector<const ColumnInfo*> byColumn(256, nullptr);
    for (const ColumnInfo& column : mColumnInfo) {
        // Only a record from the first column to the last that the user did not size is the
        // default; Excel lists the columns of any other with their width.
        if (column.First == 0 && column.Last >= 255 && !(column.Flags & 2) && !standard) {
            standard = column.Width / 256.0;
        }
        // Last is clamped to 255, so a record that reaches past the last column fills only the 256
        // slots.
        for (std::uint32_t c = column.First; c <= std::min<std::uint32_t>(column.Last, 255); ++c) {
            byColumn[c] = &column;
        }
    }
    // With neither STANDARDWIDTH nor a whole-sheet COLINFO, a Mac-saved file pads DEFCOLWIDTH (8
    // when absent), and any other file pads the fixed 2158/256 characters.
    defaultWidth = standard ? *standard
                   : mac    ? withPadding(mDefColWidth.value_or(8))
                            : withPadding(2158 / 256.0);
    // Columns with no COLINFO: on Windows the padded pixels are rounded up to a multiple of 8, and
    // on Mac they are left as they are. With a 7-pixel digit and 8 characters, 61 pixels become
    // 64, stored as trunc(64 / 7 * 256) / 256 = 9.140625.
    const double unsetPixels = mac ? mDefColWidth.value_or(8) * digit + 5
                                   : std::ceil((mDefColWidth.value_or(8) * digit + 5) / 8) * 8;
    const double unsetWidth = std::trunc(unsetPixels / digit * 256) / 256; // as Excel stores it
    std::string out;
    const auto write = [&](std::uint32_t first, std::uint32_t last, const ColumnInfo* info) {
        out += "<col min=\"" + std::to_string(first + 1) + "\" max=\"" + std::to_string(last + 1) +
               "\"";
        if (!info) {
            out += " width=\"" + NumberText(unsetWidth) + "\"/>";
            return;
        }
        out += " width=\"" + NumberText(info->Width / 256.0) + "\"";
        // An XF index past the map falls back to style 0, and style 0 is not written.
        const std::size_t style = info->Xf < mCellXf.size() ? mCellXf[info->Xf] : 0;
        if (style != 0) {
            out += " style=\"" + std::to_string(style) + "\"";
        }
        if (info->Flags & 1) {
            out += " hidden=\"1\"";
        }
        if (info->Flags & 4) {
            out += " bestFit=\"1\"";
        }
        if (info->Flags & 2) {
            out += " customWidth=\"1\"";
        }
        out += "/>";
    };
    // Walks the 256 slots and writes one col element for each run of neighbouring columns that
    // share the same record, or share none. c == 256 closes the last run. Runs without a record
    // get unsetWidth.
    std::uint32_t first = 0;
    for (std::uint32_t c = 1; c <= 256; ++c) {
        if (c == 256 || byColumn[c] != byColumn[first]) {
            write(first, c - 1, byColumn[first]);
            first = c;
        }
    }
    return out;
}

// The A1 range of the sheet's hidden _FilterDatabase name, which holds where its autofilter
// lies: a 3-D reference to a cell or an area of this sheet.
std::string SheetPartWriter::AutoFilterRange() const {
    // Takes the first matching name for this sheet. If its formula does not start with an area or
    // cell reference, the range is empty and FinishLayout writes no autoFilter.
    for (const NameRecord& name : mGlobals.Names) {
        if (name.Name != "_xlnm._FilterDatabase" || name.Sheet != mContext.CurrentSheet ||
            name.Rgce.empty()) {
            continue;
        }
        const std::string_view rgce = name.Rgce;
        // The low five bits give the token type without its class bits.
        const std::uint8_t ptg = static_cast<std::uint8_t>(rgce[0]) & 0x1F;
        std::string range;
        if (ptg == 0x1B && rgce.size() >= 11) { // PtgArea3d: ixti, rows, columns
            // Only the low byte of each column word is taken as the column.
            AppendA1(range, Read16(rgce, 3), Read16(rgce, 7) & 0x00FF);
            range += ':';
            AppendA1(range, Read16(rgce, 5), Read16(rgce, 9) & 0x00FF);
        } else if (ptg == 0x1A && rgce.size() >= 7) { // PtgRef3d: ixti, row, column
            AppendA1(range, Read16(rgce, 3), Read16(rgce, 5) & 0x00FF);
        }
        return range;
    }
    return {};
}

double SheetPartWriter::DefaultRowHeight() const {
    // A negative mDefaultRowHeight means none was read, and 12.75 points is used instead.
    return mDefaultRowHeight >= 0 ? mDefaultRowHeight : 12.75;
}

void SheetPartWriter::AppendRowStart(std::string& out, std::uint32_t row,
                                     const RowInfo* info) const {
    out += "<row r=\"" + std::to_string(row + 1) + "\"";
    if (!info) {
        return;
    }
    const double height = info->Height / 20.0;
    // Heights are stored in twentieths of a point, so 300 gives 15. A height is written when it
    // was set by hand or differs from the default.
    if (info->CustomHeight || height != DefaultRowHeight()) {
        out += " ht=\"" + NumberText(height) + "\"";
    }
    if (info->CustomHeight) {
        out += " customHeight=\"1\"";
    }
    if (info->Hidden) {
        out += " hidden=\"1\"";
    }
    if (info->Formatted) {
        // A formatted row always gets s and customFormat, even when its XF maps to style 0.
        const std::size_t style = info->Xf < mCellXf.size() ? mCellXf[info->Xf] : 0;
        out += " s=\"" + std::to_string(style) + "\" customFormat=\"1\"";
    }
}

SheetPartResult SheetPartWriter::FinishLayout() {
    SheetPartResult result;
    std::string& out = mHeadXml;
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    out += SheetPropertiesXml();
    out += "<sheetViews><sheetView workbookViewId=\"0\"";
    if (mHasWindow) {
        // The package shows gridlines and zeros by default, so only their absence is written.
        if (!(mWindowFlags & 0x02)) {
            out += " showGridLines=\"0\"";
        }
        if (!(mWindowFlags & 0x10)) {
            out += " showZeros=\"0\"";
        }
        if (mWindowFlags & 0x200) {
            out += " tabSelected=\"1\"";
        }
    }
    if (mZoom != 100) {
        out += " zoomScale=\"" + std::to_string(mZoom) + "\"";
    }
    // A pane is written only for a split with a nonzero column or row count. The frozen flag adds
    // a state, and the second flag chooses between frozen and frozenSplit.
    if (mSplit && (mSplit->first != 0 || mSplit->second != 0)) {
        out += "><pane";
        const bool frozen = (mWindowFlags & 0x08) != 0;
        if (mSplit->first) {
            out += " xSplit=\"" + std::to_string(mSplit->first) + "\"";
        }
        if (mSplit->second) {
            out += " ySplit=\"" + std::to_string(mSplit->second) + "\"";
        }
        if (frozen) {
            out += (mWindowFlags & 0x100) ? " state=\"frozen\"" : " state=\"frozenSplit\"";
        }
        out += "/></sheetView></sheetViews>";
    } else {
        out += "/></sheetViews>";
    }
    double defaultWidth = 0;
    const std::string columns = Columns(defaultWidth);
    out += "<sheetFormatPr defaultColWidth=\"" + NumberText(defaultWidth) + "\"";
    out += " defaultRowHeight=\"" + NumberText(DefaultRowHeight()) + "\"/>";
    if (!columns.empty()) {
        out += "<cols>" + columns + "</cols>";
    }

    std::string& tail = mTailXml;
    tail.clear();
    if (mProtected) {
        tail += "<sheetProtection sheet=\"1\"/>";
    }
    if (const std::string range = mAutoFilter ? AutoFilterRange() : ""; !range.empty()) {
        tail += "<autoFilter ref=\"" + range + "\"/>";
    }
    if (mMergeCount > 0) {
        tail += "<mergeCells count=\"" + std::to_string(mMergeCount) + "\">" + mMergeXml +
                "</mergeCells>";
    }
    tail += mConditional.Xml();
    if (mValidationCount > 0) {
        tail += "<dataValidations count=\"" + std::to_string(mValidationCount) + "\">" +
                mValidationXml + "</dataValidations>";
    }
    if (!mLinkXml.empty()) {
        tail += "<hyperlinks>" + mLinkXml + "</hyperlinks>";
        result.HyperlinkTargets = mLinkTargets;
    }
    tail += PageSetupXml();
    tail += "</worksheet>";
    if (!mNotes.empty()) {
        result.RelatedParts.push_back({"xl/comments1.xml", "comments", CommentsPart()});
    }
    if (mCharts + mPictures > 0) {
        std::string drawing = "<wsDr>";
        for (std::size_t k = 0; k < mCharts; ++k) {
            drawing += "<twoCellAnchor><graphicFrame><graphic><graphicData><chart "
                       "id=\"rIdC\"/></graphicData></graphic></graphicFrame></twoCellAnchor>";
        }
        for (std::size_t k = 0; k < mPictures; ++k) {
            drawing += "<twoCellAnchor><pic/></twoCellAnchor>";
        }
        result.RelatedParts.push_back({"xl/drawings/drawing.xml", "drawing", drawing + "</wsDr>"});
    }
    for (std::size_t k = 0; k < mPivotRanges.size(); ++k) {
        result.RelatedParts.push_back({"xl/pivotTables/pivotTable" + std::to_string(k + 1) + ".xml",
                                       "pivotTable",
                                       "<pivotTableDefinition><location ref=\"" + mPivotRanges[k] +
                                           "\"/></pivotTableDefinition>"});
    }
    result.DifferentialFormats = mConditional.DifferentialFormats();
    result.DifferentialCount = mConditional.DifferentialCount();
    result.Skeleton = mHeadXml + "<sheetData/>" + mTailXml;
    // The cell data runs to about twice the records it comes from (2.1 times for the bench
    // workbook of bench/generate-xls.py).
    result.SizeHint = mHeadXml.size() + mTailXml.size() + 2 * mCellRecordBytes;
    return result;
}

std::string SheetPartWriter::Finish() {
    // A FORMULA still waiting for its string record is written now, with the value from its own
    // record.
    FlushPendingFormula(nullptr);
    // The part is written in room reserved once: the cells' text and the row tags around it.
    mCellWarmer.reset();
    // The last stretch was left open, and it ends where the cell text ends.
    if (!mStretches.empty()) {
        mStretches.back().End = mCellText.size();
    }
    // Cells of a row that came apart are put together, each row's in the order they came.
    const auto byRow = [](const Stretch& a, const Stretch& b) { return a.Row < b.Row; };
    // The sort is skipped when the stretches already come in row order. Only in that case are
    // pages given back below, because after a sort the copying jumps across mCellText.
    const bool inOrder = std::is_sorted(mStretches.begin(), mStretches.end(), byRow);
    if (!inOrder) {
        std::stable_sort(mStretches.begin(), mStretches.end(), byRow);
    }
    std::string out;
    ReserveLarge(out, mHeadXml.size() + mCellText.size() + mTailXml.size() + 4096 +
                          (mStretches.size() + mRows.size()) * 96);
    out += mHeadXml;
    const PageWarmer warmer(out.data(), out.capacity(), out.capacity());
    out += "<sheetData>";
    auto cells = mStretches.begin();
    auto rows = mRows.begin();
    const std::string_view cellText = mCellText;
    std::size_t released = 0;
    // Merges two lists that are each in row order: the cell stretches and the ROW records in
    // mRows. A row with cells but no ROW record gets a bare row start. A ROW record with no cells
    // becomes an empty row. When both have the same row, the ROW record's attributes and the cells
    // are written together.
    while (cells != mStretches.end() || rows != mRows.end()) {
        std::uint32_t row = 0;
        const RowInfo* info = nullptr;
        if (rows == mRows.end() || (cells != mStretches.end() && cells->Row < rows->first)) {
            row = cells->Row;
        } else {
            row = rows->first;
            info = &rows->second;
            ++rows;
        }
        AppendRowStart(out, row, info);
        if (cells != mStretches.end() && cells->Row == row) {
            out += '>';
            for (; cells != mStretches.end() && cells->Row == row; ++cells) {
                out += cellText.substr(cells->Begin, cells->End - cells->Begin);
            }
            // Cells copied in the order they were written are given back as they go.
            constexpr std::size_t kReleaseStep = std::size_t{4} << 20;
            // Once the next stretch begins 4 MB or more past what was given back, the part already
            // copied is released. cells->Begin marks where copying resumes.
            if (inOrder && cells != mStretches.end() && cells->Begin >= released + kReleaseStep) {
                ReleasePages(mCellText.data() + released, cells->Begin - released);
                released = cells->Begin;
            }
            out += "</row>";
        } else {
            out += "/>";
        }
    }
    // The swap frees the buffer, where clear would keep its capacity.
    std::string().swap(mCellText);
    mStretches = {};
    out += "</sheetData>";
    out += mTailXml;
    return out;
}

void SheetPartWriter::BeginCells(const PieceSink& sink) {
    mPass = Pass::Cells;
    mSink = &sink;
    mPending.reset();
    mShared.clear();
    mGroups.clear();
    mSharedGroups = 0;
    mRowOpen = false;
    mNextRow = mRows.begin();
    mCellText.clear();
    // The buffer starts at twice kPiece at most, or smaller when the head plus the estimated cells
    // need less.
    mCellText.reserve(std::min<std::size_t>(2 * kPiece, mHeadXml.size() + 2 * mCellRecordBytes));
    mCellText += mHeadXml;
    mCellText += "<sheetData>";
}

void SheetPartWriter::OpenRow(std::uint32_t row) {
    if (mRowOpen) {
        mCellText += "</row>";
    }
    // Rows with a ROW record and no cells, before this one.
    for (; mNextRow != mRows.end() && mNextRow->first < row; ++mNextRow) {
        AppendRowStart(mCellText, mNextRow->first, &mNextRow->second);
        mCellText += "/>";
    }
    const RowInfo* info = nullptr;
    // The ROW record for this row, if there is one, supplies the row's attributes and is passed
    // over.
    if (mNextRow != mRows.end() && mNextRow->first == row) {
        info = &mNextRow->second;
        ++mNextRow;
    }
    AppendRowStart(mCellText, row, info);
    mCellText += '>';
    mRowOpen = true;
    mOpenRow = row;
}

void SheetPartWriter::PassOnCells() {
    // Text goes to the sink once at least kPiece bytes have gathered, so a piece can run over
    // kPiece by the last cells appended. Smaller text waits for more cells.
    if (mCellText.size() >= kPiece) {
        (*mSink)(mCellText);
        mCellText.clear();
    }
}

void SheetPartWriter::EndCells() {
    FlushPendingFormula(nullptr);
    if (mRowOpen) {
        mCellText += "</row>";
    }
    // ROW records after the last cell's row are written as empty rows.
    for (; mNextRow != mRows.end(); ++mNextRow) {
        AppendRowStart(mCellText, mNextRow->first, &mNextRow->second);
        mCellText += "/>";
    }
    mCellText += "</sheetData>";
    mCellText += mTailXml;
    (*mSink)(mCellText);
    std::string().swap(mCellText);
    // mSink pointed at the sink given to BeginCells, so it is cleared when this pass ends.
    mSink = nullptr;
}

} // namespace vellorin::xls
