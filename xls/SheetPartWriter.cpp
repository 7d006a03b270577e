/*
 * Turns the records of one BIFF8 worksheet substream into the text of an .xlsx worksheet part.
 * Handle sorts each record by type. Cell records become <c> elements in mCellText, built by Cell
 * and finished by CloseCell. Layout records (rows, columns, merges, window, validation,
 * hyperlinks, page setup) are kept in members for the part's head and tail. Glance lets a layout
 * pass skip the cells after noting their size and row order, and lets a cells pass skip everything
 * else. A FORMULA record is held in mPending until the next record shows whether a SHRFMLA, ARRAY
 * or STRING belongs to it.
 */
#include "SheetPartWriter.h"

#include "BiffNames.h"
#include "BiffString.h"
#include "Hyperlink.h"
#include "RecordTypes.h"
#include "XmlEscape.h"
#include "XmlString.h"

#include <charconv>
#include <cmath>

namespace vellorin::xls {

namespace {

// Twenty-four characters hold any 64-bit value in decimal, which needs at most twenty digits.
void AppendNumber(std::string& out, std::size_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// An RK number stored in hundredths is the decimal it spells, as Excel reads it; the others
// are doubles like any.
std::string RkText(std::uint32_t rk) {
    const double value = RkValue(rk);
    // With bit 0 clear, the value goes through NumberText's 17 digits. Otherwise the shortest text
    // that reads back as the same double is written. For example, a hundredths value of 1.1 is
    // written "1.1", where 17 digits would give "1.1000000000000001".
    if ((rk & 1) == 0 || !std::isfinite(value)) {
        return NumberText(value);
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string CellError(std::uint8_t code) {
    const std::string_view text = ErrorText(code);
    // ErrorText gives an empty view for a code it does not know, and only that case becomes #N/A.
    return std::string(text.empty() ? "#N/A" : text);
}

std::string NumberText(double value) {
    // NaN and the infinities have no place in a cell's <v>, so they are written as zero.
    if (!std::isfinite(value)) {
        return "0";
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    std::string text(buffer, result.ptr);
    // to_chars writes a lowercase exponent, so a value such as 1e+300 is written with E+300
    // instead.
    for (char& c : text) {
        if (c == 'e') {
            c = 'E';
        }
    }
    return text;
}

std::string& SheetPartWriter::Cell(std::uint16_t row, std::uint16_t col, std::uint16_t xf,
                                   std::string_view type) {
    // A cells pass writes rows straight out, opening a new <row> whenever the row changes. The
    // other passes only mark where each row's run of cells starts and ends in mCellText. For rows
    // arriving as 0, 0, 1, 0, that gives three stretches, and row 0 is split in two.
    if (mPass == Pass::Cells) {
        if (!mRowOpen || mOpenRow != row) {
            OpenRow(row);
        }
    } else if (mStretches.empty() || mStretches.back().Row != row) {
        if (!mStretches.empty()) {
            // The stretch being left ends where the new one begins.
            mStretches.back().End = mCellText.size();
        }
        mStretches.push_back({row, mCellText.size(), 0});
        // The warmer is told how far the text has reached only when a stretch starts, not on every
        // cell.
        if (mCellWarmer) {
            mCellWarmer->Reached(mCellText);
        }
    }
    std::string& out = mCellText;
    out += "<c r=\"";
    AppendA1(out, row, col);
    out += '"';
    // mCellXf maps a BIFF XF index to the part's style index. An XF past its end falls back to
    // style 0.
    const std::size_t style = xf < mCellXf.size() ? mCellXf[xf] : 0;
    // A cell without s has the Normal format, even in a formatted row: a cell in its row's
    // format names that format too.
    if (style != 0) {
        out += " s=\"";
        AppendNumber(out, style);
        out += '"';
    }
    // An empty type leaves out t, so the cell reads as a number.
    if (!type.empty()) {
        out += " t=\"";
        out += type;
        out += '"';
    }
    out += '>';
    return out;
}

void SheetPartWriter::CloseCell(std::string& out, std::string_view value) {
    // An empty value leaves out <v>, so a blank cell keeps only its address and style.
    if (!value.empty()) {
        out += "<v>";
        out += value;
        out += "</v>";
    }
    out += "</c>";
}

bool SheetPartWriter::IsCellRecord(std::uint16_t type) const {
    // STRING, SHRFMLA and ARRAY are counted as cell records because they belong to the FORMULA
    // before them, so each pass treats them together with the cells.
    switch (type) {
    case RecordType::Number:
    case RecordType::Rk:
    case RecordType::LabelSst:
    case RecordType::BoolErr:
    case RecordType::Blank:
    case RecordType::Label:
    case RecordType::MulRk:
    case RecordType::MulBlank:
    case RecordType::Formula:
    case RecordType::String:
    case RecordType::ShrFmla:
    case RecordType::Array:
        return true;
    default:
        return false;
    }
}

bool SheetPartWriter::Glance(const RecordReader::Glance& look) {
    switch (mPass) {
    case Pass::All:
        return false;
    case Pass::Layout:
        if (!IsCellRecord(look.Type)) {
            return false;
        }
        // The cells are written by a cells pass, when they come row by row.
        mCellRecordBytes += look.Length + 4;
        // These three records do not begin with the cell's row, so they are kept out of the order
        // check.
        if (look.Type != RecordType::String && look.Type != RecordType::ShrFmla &&
            look.Type != RecordType::Array && look.Start.size() >= 2) {
            const std::uint16_t row = Read16(look.Start, 0);
            // Equal rows keep the order; one step back clears it for good. Rows 3, 3, 5, 4 clear
            // it at the 4.
            mCellsInOrder = mCellsInOrder && row >= mLastCellRow;
            mLastCellRow = row;
        }
        return true;
    case Pass::Cells:
        if (IsCellRecord(look.Type)) {
            return false;
        }
        FlushPendingFormula(nullptr); // a formula's own records follow it at once
        return true;
    }
    return false;
}

void SheetPartWriter::Handle(const Record& record) {
    const std::string_view data = record.Data;
    // A SHRFMLA or ARRAY goes on to the switch to be stored, and the formula stays pending. A
    // STRING gives the formula's cached text and is used up here. Any other record means nothing
    // more will follow the formula.
    if (mPending) {
        if (record.Type == RecordType::ShrFmla || record.Type == RecordType::Array) {
            // Belongs to the formula waiting: read it, then the formula can be written.
        } else if (record.Type == RecordType::String) {
            const std::string text = TextAt(data, record.Continues, 0);
            FlushPendingFormula(&text);
            return;
        } else {
            FlushPendingFormula(nullptr);
        }
    }
    switch (record.Type) {
    case RecordType::Number:
    case RecordType::Rk:
    case RecordType::LabelSst:
    case RecordType::BoolErr:
    case RecordType::Blank:
    case RecordType::Label: {
        // Row, column and XF take the first six bytes; a shorter record is dropped.
        if (data.size() < 6) {
            return;
        }
        const std::uint16_t row = Read16(data, 0);
        const std::uint16_t col = Read16(data, 2);
        const std::uint16_t xf = Read16(data, 4);
        if (record.Type == RecordType::Number) {
            CloseCell(Cell(row, col, xf, ""), NumberText(ReadDouble(data, 6)));
        } else if (record.Type == RecordType::Rk) {
            CloseCell(Cell(row, col, xf, ""), RkText(Read32(data, 6)));
        } else if (record.Type == RecordType::LabelSst) {
            const std::uint32_t index = Read32(data, 6);
            if (index < mGlobals.Strings.size()) {
                CloseCell(Cell(row, col, xf, "s"), std::to_string(index));
            } else {
                // An index past the shared strings: the cell is empty text.
                Cell(row, col, xf, "inlineStr") += "<is><t></t></is></c>";
            }
        } else if (record.Type == RecordType::BoolErr) {
            // A nonzero byte 7 makes byte 6 an error code. Otherwise byte 6 is the boolean, with
            // any nonzero value written as 1.
            const bool error = Read8(data, 7) != 0;
            CloseCell(Cell(row, col, xf, error ? "e" : "b"),
                      error ? CellError(Read8(data, 6)) : (Read8(data, 6) ? "1" : "0"));
        } else if (record.Type == RecordType::Blank) {
            CloseCell(Cell(row, col, xf, ""), "");
        } else {
            // The text at offset 6 may run on into CONTINUE records, and it is escaped before
            // going inline.
            Cell(row, col, xf, "inlineStr") +=
                "<is><t>" + XmlString(TextAt(data, record.Continues, 6)) + "</t></is></c>";
        }
        break;
    }
    case RecordType::MulRk:
    case RecordType::MulBlank: {
        if (data.size() < 6) {
            return;
        }
        const std::uint16_t row = Read16(data, 0);
        const std::uint16_t first = Read16(data, 2);
        // MULRK entries are an XF and an RK (6 bytes); MULBLANK entries are an XF only (2 bytes).
        // The 6 subtracted covers the row and first column at the front and the last column at the
        // end. An 18-byte MULRK gives (18 - 6) / 6 = 2 cells.
        const std::size_t width = record.Type == RecordType::MulRk ? 6 : 2;
        const std::size_t count = (data.size() - 6) / width;
        // Columns past 255 are dropped, even when the record names more.
        for (std::size_t k = 0; k < count && first + k < 256; ++k) {
            const std::size_t at = 4 + k * width;
            const std::uint16_t col = static_cast<std::uint16_t>(first + k);
            if (record.Type == RecordType::MulRk) {
                CloseCell(Cell(row, col, Read16(data, at), ""), RkText(Read32(data, at + 2)));
            } else {
                CloseCell(Cell(row, col, Read16(data, at), ""), "");
            }
        }
        break;
    }
    case RecordType::Formula:
        Formula(record);
        break;
    case RecordType::ShrFmla:
    case RecordType::Array: {
        if (data.size() < 6) {
            break;
        }
        SharedFormula shared;
        shared.FirstRow = Read16(data, 0);
        shared.LastRow = Read16(data, 2);
        shared.FirstCol = Read8(data, 4);
        shared.LastCol = Read8(data, 5);
        shared.Array = record.Type == RecordType::Array;
        // The formula's length sits just before `at`: at offset 8 for SHRFMLA and offset 12 for
        // ARRAY. The rgce follows it, and everything after the rgce is the rgcb. A length running
        // past the data is cut to what is there.
        const std::size_t at = shared.Array ? 14 : 10;
        const std::size_t size = Read16(data, at - 2);
        if (at <= data.size()) {
            shared.Rgce.assign(data.substr(at, std::min(size, data.size() - at)));
            shared.Rgcb.assign(data.substr(std::min(data.size(), at + size)));
        }
        const std::pair<std::uint16_t, std::uint16_t> anchor{shared.FirstRow, shared.FirstCol};
        // Stored under its first row and column, so a later record with the same anchor replaces
        // the earlier one.
        mShared[anchor] = std::move(shared);
        break;
    }
    case RecordType::Row: {
        if (data.size() < 16) {
            return;
        }
        // Keyed by row number, so a second ROW record for a row overwrites the first.
        RowInfo& row = mRows[Read16(data, 0)];
        row.Present = true;
        const std::uint16_t height = Read16(data, 6);
        row.Height = height & 0x7FFF;
        const std::uint8_t flags = Read8(data, 12);
        row.Hidden = (flags & 0x20) != 0;
        row.CustomHeight = (flags & 0x40) != 0;
        row.Formatted = (flags & 0x80) != 0;
        // Only the low 12 bits of this field are the XF index.
        row.Xf = Read16(data, 14) & 0x0FFF;
        break;
    }
    case RecordType::ColInfo: {
        if (data.size() < 10) {
            return;
        }
        ColumnInfo column;
        column.First = Read16(data, 0);
        column.Last = Read16(data, 2);
        column.Width = Read16(data, 4);
        column.Xf = Read16(data, 6);
        column.Flags = Read16(data, 8);
        // Ranges starting past column 255, or ending before they start, are not kept.
        if (column.First <= 255 && column.Last >= column.First) {
            mColumnInfo.push_back(column);
        }
        break;
    }
    case RecordType::DefaultRowHeight:
        // The height is in twips, so dividing by 20 gives points: 300 becomes 15. The -1 it starts
        // at stands for "none read".
        mDefaultRowHeight = Read16(data, 2) / 20.0;
        break;
    case RecordType::DefColWidth:
        mDefColWidth = Read16(data, 0);
        break;
    case RecordType::StandardWidth:
        mStandardWidth = Read16(data, 0);
        break;
    case RecordType::MergedCells: {
        for (const CellRange& range : ReadRanges(data, 0)) {
            // A merge reaching past column 255 is left out of both the XML and the count.
            if (range.FirstCol > 255 || range.LastCol > 255) {
                continue;
            }
            mMergeXml += "<mergeCell ref=\"" + A1(range.FirstRow, range.FirstCol) + ":" +
                         A1(range.LastRow, range.LastCol) + "\"/>";
            ++mMergeCount;
        }
        break;
    }
    case RecordType::Window2:
        mWindowFlags = Read16(data, 0);
        mHasWindow = true;
        break;
    case RecordType::Scl: {
        const std::uint16_t numerator = Read16(data, 0);
        const std::uint16_t denominator = Read16(data, 2);
        if (denominator != 0) {
            // The zoom is a fraction turned into a truncated percentage: 3/4 gives 75, and 2/3
            // gives 66. A zero denominator leaves 100.
            mZoom = numerator * 100u / denominator;
        }
        break;
    }
    case RecordType::AutoFilterInfo:
        mAutoFilter = true;
        break;
    case RecordType::Pane:
        mSplit = std::make_pair(Read16(data, 0), Read16(data, 2));
        break;
    case RecordType::Protect:
        mProtected = Read16(data, 0) != 0;
        break;
    case RecordType::Obj:
    case RecordType::Txo:
    case RecordType::Note:
        ObjectRecord(record);
        break;
    case RecordType::SxView:
        // The first and last rows are at offsets 0 and 2, and the first and last columns at 4 and
        // 6. Both columns must be at most 255.
        if (data.size() >= 8 && Read16(data, 4) <= 255 && Read16(data, 6) <= 255) {
            mPivotRanges.push_back(A1(Read16(data, 0), Read16(data, 4)) + ":" +
                                   A1(Read16(data, 2), Read16(data, 6)));
        }
        break;
    case RecordType::CondFmt:
    case RecordType::Cf:
        mConditional.Add(record, mGlobals, mContext);
        break;
    case RecordType::Dv: {
        // Flags, four strings (prompt and error titles and texts), two formulas, then the
        // cells it covers.
        static constexpr std::string_view kTypes[] = {"",     "whole", "decimal",    "list",
                                                      "date", "time",  "textLength", "custom"};
        const std::uint32_t flags = Read32(data, 0);
        StringCursor cursor(data, &record.Continues, 4);
        BiffString ignored;
        bool ok = data.size() >= 4;
        // The four strings are stepped over with the cursor, which follows CONTINUE records. Their
        // contents are not kept.
        for (int k = 0; k < 4 && ok; ++k) {
            ok = cursor.Read(ignored);
        }
        std::size_t at = cursor.At();
        // Each formula is a 2-byte size, 2 more bytes, then `size` bytes. A formula running past
        // the record stops the reading.
        for (int k = 0; k < 2 && ok; ++k) {
            const std::size_t size = Read16(data, at);
            ok = at + 4 <= data.size() && size <= data.size() - at - 4;
            at += 4 + size;
        }
        // A list that claims more ranges than the record holds is damaged: none is read.
        const std::vector<CellRange> ranges = ReadRanges(data, at);
        // The first 16 bits at `at` give the range count that ReadRanges has to match.
        if (!ok || ranges.size() < Read16(data, at)) {
            break;
        }
        std::string sqref;
        // Ranges that are inverted or run past column 255 are skipped, and the rest are joined by
        // spaces. If none is left, no element is written.
        for (const CellRange& range : ranges) {
            if (range.FirstRow > range.LastRow || range.FirstCol > range.LastCol ||
                range.LastCol > 255) {
                continue;
            }
            if (!sqref.empty()) {
                sqref += ' ';
            }
            AppendA1Range(sqref, range.FirstRow, range.FirstCol, range.LastRow, range.LastCol);
        }
        if (sqref.empty()) {
            break;
        }
        mValidationXml += "<dataValidation";
        // The low four bits give the kind: 3 writes type="list". Kind 0, and kinds past the table,
        // write no type attribute.
        if (const std::uint32_t type = flags & 0x0F; type > 0 && type < std::size(kTypes)) {
            mValidationXml += " type=\"" + std::string(kTypes[type]) + "\"";
        }
        mValidationXml += " sqref=\"" + sqref + "\"/>";
        ++mValidationCount;
        break;
    }
    case RecordType::HLink: {
        const std::optional<Hyperlink> link = ReadHyperlink(data);
        // A hyperlink with an inverted range, or one past column 255, is left out.
        if (!link || link->FirstRow > link->LastRow || link->FirstCol > link->LastCol ||
            link->LastCol > 255) {
            break;
        }
        mLinkXml += "<hyperlink ref=\"";
        AppendA1Range(mLinkXml, link->FirstRow, link->FirstCol, link->LastRow, link->LastCol);
        mLinkXml += '"';
        if (!link->Target.empty()) {
            // The link's number is its 1-based place in mLinkTargets, so the second outside target
            // gets rIdH2, matching SheetPartResult's HyperlinkTargets. Links with only a location
            // get no r:id.
            mLinkTargets.push_back(link->Target);
            mLinkXml += " r:id=\"rIdH" + std::to_string(mLinkTargets.size()) + "\"";
        }
        if (!link->Location.empty()) {
            mLinkXml += " location=\"";
            AppendXmlEscaped(mLinkXml, link->Location, XmlEscaping::PackagePart);
            mLinkXml += '"';
        }
        mLinkXml += "/>";
        break;
    }
    case RecordType::Setup:
    case RecordType::Header:
    case RecordType::Footer:
    case RecordType::LeftMargin:
    case RecordType::RightMargin:
    case RecordType::TopMargin:
    case RecordType::BottomMargin:
    case RecordType::HCenter:
    case RecordType::VCenter:
    case RecordType::PrintGridlines:
    case RecordType::PrintHeaders:
    case RecordType::HorizontalPageBreaks:
    case RecordType::VerticalPageBreaks:
    case RecordType::WsBool:
        // All these records are kept in mPageSetup by PageSetupRecord for the part's tail.
        PageSetupRecord(record);
        break;
    default:
        break;
    }
}

} // namespace vellorin::xls
