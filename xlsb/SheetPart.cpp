// A worksheet part: its layout, its cells with their formulas, and what follows the cells.

#include "BiffNames.h"
#include "Parts.h"

#include "PartText.h"
#include "XmlString.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <map>
#include <span>
#include <unordered_map>

namespace vellorin::xlsb {

using xls::AppendXmlString;

// Row and column indices are zero-based, so valid ones are below these counts. Column 16383 is
// XFD.
constexpr std::uint32_t kRows = 1048576;
constexpr std::uint32_t kColumns = 16384;

// The largest 64-bit value has 20 digits, so 24 characters always hold it.
void AppendDecimal(std::string& out, std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Columns are named in base 26 without a zero digit. Example: col 27 gives c = 28, so 'B', then c
// = 1, so 'A'. Reversed, that reads "AB", and row 0 then adds "1" for "AB1". Every column below
// kColumns needs at most three letters.
void AppendCellName(std::string& out, std::uint32_t row, std::uint32_t col) {
    char letters[4];
    std::size_t count = 0;
    for (std::uint32_t c = col + 1; c > 0 && count < sizeof letters; c = (c - 1) / 26) {
        letters[count++] = static_cast<char>('A' + (c - 1) % 26);
    }
    while (count > 0) {
        out += letters[--count];
    }
    AppendDecimal(out, std::uint64_t{row} + 1);
}

std::string CellName(std::uint32_t row, std::uint32_t col) {
    std::string name;
    AppendCellName(name, row, col);
    return name;
}

// UncheckedRfX (MS-XLSB 2.5.158): first and last row, first and last column.
std::string RangeText(Fields& in) {
    // The declarators are initialized in order, so the four fields are read in their stored order:
    // both rows, then both columns.
    const std::uint32_t row1 = in.U32(), row2 = in.U32(), col1 = in.U32(), col2 = in.U32();
    if (row1 >= kRows || row2 >= kRows || col1 >= kColumns || col2 >= kColumns) {
        throw XlsbError("a range lies past the sheet's last row or column");
    }
    std::string text = CellName(row1, col1);
    // A range of one cell is written as just its name, "B2" and not "B2:B2".
    if (row1 != row2 || col1 != col2) {
        text += ":" + CellName(row2, col2);
    }
    return text;
}

namespace {

// Views the record bytes as unsigned bytes for the formula decoder.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The codes are BIFF8's; one Excel does not define reads as #N/A.
std::string_view ErrorText(std::uint8_t code) {
    const std::string_view text = xls::ErrorText(code);
    return text.empty() ? std::string_view("#N/A") : text;
}

// An RkNumber (MS-XLSB 2.5.122) as Excel writes it: one stored in hundredths is the decimal
// it spells, the others a double's 17 digits.
void AppendRk(std::string& out, std::uint32_t rk) {
    // In float form, bit 0 set means the value is stored in hundredths. The quotient is written in
    // its shortest form, so a stored 1.5 becomes "0.015" rather than 17 digits.
    if ((rk & 0x02) == 0) {
        double value;
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, 8);
        if (rk & 0x01) {
            out += Number(value / 100); // the shortest text that reads back
        } else {
            AppendCellNumber(out, value);
        }
        return;
    }
    // Arithmetic shift keeps the sign of the 30-bit integer. Example: rk 0xFFFFFFFE gives -1.
    const std::int64_t whole = static_cast<std::int32_t>(rk) >> 2;
    if ((rk & 0x01) == 0) {
        if (whole < 0) {
            out += '-';
        }
        AppendDecimal(out, static_cast<std::uint64_t>(whole < 0 ? -whole : whole));
        return;
    }
    // Hundredths are written as exact decimals, with no rounding through a double. Example: a
    // magnitude of 1205 gives "12.05", 1230 gives "12.3", and -700 gives "-7".
    const std::uint64_t magnitude = static_cast<std::uint64_t>(whole < 0 ? -whole : whole);
    if (whole < 0) {
        out += '-';
    }
    AppendDecimal(out, magnitude / 100);
    const std::uint64_t cents = magnitude % 100;
    if (cents != 0) {
        out += '.';
        out += static_cast<char>('0' + cents / 10);
        if (cents % 10 != 0) {
            out += static_cast<char>('0' + cents % 10);
        }
    }
}

// A formula cell waiting for the shared or array formula that may follow it.
struct Pending {
    // Rgce and Rgcb are views into the part's record data, so they are valid only while the part
    // is alive. Cells writes any cell still waiting before it returns.
    std::uint32_t Row = 0, Col = 0, Style = 0;
    std::string Type, Value;
    std::string_view Rgce, Rgcb;
};

// Each instance serves one pass over one worksheet part. WorksheetLayout and WriteWorksheet each
// build a fresh reader, so no state carries over from the layout pass except the SheetLayout it
// returns.
class SheetReader {
public:
    SheetReader(const std::string& fileName, const Book& book, std::size_t sheetIndex,
                const std::vector<std::string>& fonts)
        : mFile(fileName), mFonts(fonts) {
        // The workbook's formula context is copied so that Kind and CurrentSheet can be set per
        // decode without changing the shared Book.
        mContext = book.Formulas;
        mContext.CurrentSheet = static_cast<int>(sheetIndex);
    }

    // Reads every record but the rows and cells: the part's text around its cell data.
    SheetLayout Layout(std::string_view part) {
        // No sink is set in this pass, so nothing is handed out. The records only fill the members
        // that Head and Tail assemble.
        mPass = Pass::Layout;
        ReadRecords(part);
        SheetLayout layout;
        layout.Head = Head();
        layout.Tail = Tail();
        layout.Protected = mProtected;
        return layout;
    }

    // Reads the rows and cells, and hands the whole part to `sink` in pieces.
    void Cells(std::string_view part, const SheetLayout& layout, const PieceSink& sink) {
        // The buffer is reserved for the smaller of two pieces and an estimate of four output
        // bytes per input byte.
        mPass = Pass::Cells;
        mSink = &sink;
        mCells.reserve(
            std::min(2 * kPiece, layout.Head.size() + layout.Tail.size() + 4 * part.size()));
        mCells = layout.Head + "<sheetData>";
        ReadRecords(part);
        // A formula cell whose record was the last one is still waiting. It is written before its
        // row is closed, so it stays inside that <row>.
        FlushFormula(nullptr);
        CloseRow();
        mCells += "</sheetData>";
        mCells += layout.Tail;
        // What is left after the last full piece goes out here. The swap then frees the buffer's
        // memory.
        sink(mCells);
        std::string().swap(mCells);
    }

private:
    void ReadRecords(std::string_view part) {
        RecordStream records(part, mFile + ": a worksheet part");
        Record record;
        while (records.Next(record)) {
            try {
                Handle(record);
            } catch (const XlsbError& e) {
                const std::string what = e.what();
                // Messages from Cell, Row and the other readers that already start with the file
                // name are passed on unchanged. Others, such as Fields' "it is shorter than its
                // fields", get the file, the record type and the byte offset just past the record.
                if (what.rfind(mFile + ":", 0) == 0) {
                    throw;
                }
                throw XlsbError(mFile + ": record " + std::to_string(record.Type) +
                                " of a worksheet at byte " + std::to_string(records.Position()) +
                                ": " + what);
            }
            // Only the cells pass has a sink. A piece is cut after any record once the buffer
            // reaches kPiece, so a piece can end inside a <row> or other element. The sink sees
            // the parts only in order.
            if (mSink != nullptr && mCells.size() >= kPiece) {
                (*mSink)(mCells);
                mCells.clear();
            }
        }
    }

    void Handle(const Record& record) {
        // "it" is the record's name in messages from Fields. Each message reads in full after the
        // prefix ReadRecords adds.
        Fields in(record.Data, "it");
        // A formula waits for the shared or array formula that may follow it.
        if (mPending && record.Type != Brt::ShrFmla && record.Type != Brt::ArrFmla) {
            FlushFormula(nullptr);
        }
        // Cell and row records count only inside the sheet data: elsewhere the same types
        // are other records (MS-XLSB 2.1.7.62).
        if (record.Type == Brt::BeginSheetData || record.Type == Brt::EndSheetData) {
            mInSheetData = record.Type == Brt::BeginSheetData;
            return;
        }
        // Types 0 to 11 are the row header, the plain cells and the four formula cells.
        const bool cell = record.Type <= Brt::FmlaError || record.Type == Brt::CellRString ||
                          record.Type == Brt::ShrFmla || record.Type == Brt::ArrFmla;
        if (cell && !mInSheetData) {
            return;
        }
        // A layout pass reads all but the cells; a cells pass the cells and the default row
        // height they are measured against.
        if (mPass == Pass::Layout ? cell : !cell && record.Type != Brt::WsFmtInfo) {
            return;
        }
        switch (record.Type) {
        case Brt::RowHdr:
            Row(in);
            break;
        // Cell leaves the <c> start tag open, so each case below closes it. A blank cell closes it
        // at once.
        case Brt::CellBlank: // MS-XLSB 2.4.304 BrtCellBlank
            Cell(in, "");
            mCells += "/>";
            break;
        case Brt::CellRk: // MS-XLSB 2.4.324 BrtCellRk
            Cell(in, "");
            mCells += "><v>";
            AppendRk(mCells, in.U32());
            mCells += "</v></c>";
            break;
        case Brt::CellError: // MS-XLSB 2.4.307 BrtCellError
            Cell(in, "e");
            Value(ErrorText(in.U8()));
            break;
        case Brt::CellBool: // MS-XLSB 2.4.305 BrtCellBool
            Cell(in, "b");
            Value(in.U8() ? "1" : "0");
            break;
        case Brt::CellReal: // MS-XLSB 2.4.323 BrtCellReal
            Cell(in, "");
            mCells += "><v>";
            AppendCellNumber(mCells, in.F64());
            mCells += "</v></c>";
            break;
        case Brt::CellSt: { // MS-XLSB 2.4.325 BrtCellSt
            Cell(in, "inlineStr");
            mCells += "><is><t xml:space=\"preserve\">";
            // An inline string keeps its whitespace. AppendXmlString also escapes the underscore
            // of any _xHHHH_ in it.
            AppendXmlString(mCells, in.WideString());
            mCells += "</t></is></c>";
            break;
        }
        case Brt::CellRString: { // MS-XLSB 2.4.322 BrtCellRString
            Cell(in, "inlineStr");
            mCells += "><is>" + RichStringXml(in, mFonts) + "</is></c>";
            break;
        }
        case Brt::CellIsst: // MS-XLSB 2.4.320 BrtCellIsst
            Cell(in, "s");
            mCells += "><v>";
            // The index into the shared strings is written as it is stored.
            AppendDecimal(mCells, in.U32());
            mCells += "</v></c>";
            break;
        case Brt::FmlaString: // MS-XLSB 2.4.680 BrtFmlaString
        case Brt::FmlaNum:    // MS-XLSB 2.4.679 BrtFmlaNum
        case Brt::FmlaBool:   // MS-XLSB 2.4.677 BrtFmlaBool
        case Brt::FmlaError:  // MS-XLSB 2.4.678 BrtFmlaError
            Formula(record.Type, in);
            break;
        case Brt::ShrFmla: // MS-XLSB 2.4.785 BrtShrFmla
        case Brt::ArrFmla: // MS-XLSB 2.4.6 BrtArrFmla
            GroupFormula(record.Type, in);
            break;
        case Brt::ColInfo:
            Column(in);
            break;
        case Brt::MergeCell: // MS-XLSB 2.4.664 BrtMergeCell
            // The count is kept apart so that Tail can write it on <mergeCells>.
            mMerges += "<mergeCell ref=\"" + RangeText(in) + "\"/>";
            ++mMergeCount;
            break;
        case Brt::WsProp:
            SheetProperties(in);
            break;
        case Brt::WsDim: // MS-XLSB 2.4.822 BrtWsDim
            mDimension = RangeText(in);
            break;
        case Brt::BeginWsView:
            View(in);
            break;
        case Brt::Pane:
            Pane(in);
            break;
        case Brt::Sel:
            Selection(in);
            break;
        case Brt::WsFmtInfo:
            FormatInfo(in);
            break;
        case Brt::SheetProtection: // MS-XLSB 2.4.782 BrtSheetProtection
            // The 4-byte protection flag follows two other bytes. WorksheetIsProtected reads it at
            // the same place.
            in.Skip(2);
            mProtected = in.U32() != 0;
            if (mProtected) {
                mProtection = "<sheetProtection sheet=\"1\"/>";
            }
            break;
        case Brt::BeginAFilter: // MS-XLSB 2.4.21 BrtBeginAFilter
            mAutoFilter = "<autoFilter ref=\"" + RangeText(in) + "\"/>";
            break;
        case Brt::Hlink:
            Hyperlink(in);
            break;
        case Brt::Margins: { // MS-XLSB 2.4.661 BrtMargins
            // Six doubles in the order the attributes list them: left, right, top, bottom, header,
            // footer.
            std::array<double, 6> m{};
            for (double& value : m) {
                value = in.F64();
            }
            mMargins = "<pageMargins left=\"" + Number(m[0]) + "\" right=\"" + Number(m[1]) +
                       "\" top=\"" + Number(m[2]) + "\" bottom=\"" + Number(m[3]) + "\" header=\"" +
                       Number(m[4]) + "\" footer=\"" + Number(m[5]) + "\"/>";
            break;
        }
        case Brt::PrintOptions:
            PrintOptions(in);
            break;
        case Brt::PageSetup:
            PageSetup(in);
            break;
        case Brt::BeginHeaderFooter:
            HeaderFooter(in);
            break;
        case Brt::BeginConditionalFormatting:
            BeginConditional(in);
            break;
        case Brt::BeginCfRule:
            ConditionalRule(in);
            break;
        case Brt::EndConditionalFormatting:
            // The block's start tag comes from BeginConditional and its rules from
            // ConditionalRule. An end without a start adds nothing, and both are cleared for the
            // next block.
            if (!mConditionalOpen.empty()) {
                mConditional += mConditionalOpen + mConditionalRules + "</conditionalFormatting>";
            }
            mConditionalOpen.clear();
            mConditionalRules.clear();
            break;
        case Brt::DVal:
            Validation(in);
            break;
        default:
            break;
        }
    }

    // Cell (MS-XLSB 2.5.9): column, style (24 bits) and flags.
    void Cell(Fields& in, std::string_view type) {
        // The top 8 bits of the second field are flags, so only 24 bits are the style index. The
        // cell's row is the row of the last BrtRowHdr, which is why a cell before any row is
        // refused.
        const std::uint32_t col = in.U32();
        const std::uint32_t style = in.U32() & 0xFFFFFF;
        if (col >= kColumns) {
            throw XlsbError(mFile + ": a cell lies past column XFD");
        }
        if (!mRowOpen) {
            throw XlsbError(mFile + ": a cell comes before any row");
        }
        mCol = col;
        StartCell(mRow, col, style, type);
    }

    // <c r="B7" s="3" t="s", without the start tag's end.
    void StartCell(std::uint32_t row, std::uint32_t col, std::uint32_t style,
                   std::string_view type) {
        // s is left out for style 0, and t is left out for a number, which has no type.
        mCells += "<c r=\"";
        AppendCellName(mCells, row, col);
        mCells += '"';
        if (style != 0) {
            mCells += " s=\"";
            AppendDecimal(mCells, style);
            mCells += '"';
        }
        if (!type.empty()) {
            mCells += " t=\"";
            mCells += type;
            mCells += '"';
        }
    }

    void Value(std::string_view text) {
        // Ends the start tag and writes a plain value, with no escaping, for error texts and
        // "0"/"1".
        mCells += "><v>";
        mCells += text;
        mCells += "</v></c>";
    }

    // BrtRowHdr (MS-XLSB 2.4.761): row, style, height and flags.
    void Row(Fields& in) {
        // Heights are in twentieths of a point: 300 is written as ht="15". A height is written
        // when it is custom or differs from the sheet's default. So a row of the default height
        // with no flags gets no ht at all.
        const std::uint32_t row = in.U32();
        const std::uint32_t style = in.U32();
        const std::uint16_t height = in.U16();
        const std::uint16_t flags = in.U16();
        if (row >= kRows) {
            throw XlsbError(mFile + ": a row lies past row 1048576");
        }
        // Each row header closes the previous row, so rows are written in the order their records
        // come.
        CloseRow();
        mRowOpen = true;
        mRow = row;
        mCells += "<row r=\"";
        AppendDecimal(mCells, std::uint64_t{row} + 1);
        mCells += '"';
        if (flags & 0x4000) {
            mCells += " s=\"" + std::to_string(style & 0xFFFFFF) + "\" customFormat=\"1\"";
        }
        if (flags & 0x2000 || height != mDefaultHeight) {
            mCells += " ht=\"" + Number(height / 20.0) + "\"";
        }
        if (flags & 0x2000) {
            mCells += " customHeight=\"1\"";
        }
        if (flags & 0x1000) {
            mCells += " hidden=\"1\"";
        }
        // Bits 8 to 10 hold the outline level, 0 to 7.
        const unsigned level = (flags >> 8) & 0x07;
        if (level != 0) {
            mCells += " outlineLevel=\"" + std::to_string(level) + "\"";
        }
        if (flags & 0x0800) {
            mCells += " collapsed=\"1\"";
        }
        if (flags & 0x01) {
            mCells += " thickTop=\"1\"";
        }
        if (flags & 0x02) {
            mCells += " thickBot=\"1\"";
        }
        mCells += ">";
    }

    void CloseRow() {
        // Harmless when no row is open, so it can close the last row after the final record.
        if (mRowOpen) {
            mCells += "</row>";
            mRowOpen = false;
        }
    }

    // The cached value and CellParsedFormula (MS-XLSB 2.5.97.1) of a formula cell.
    void Formula(std::uint16_t type, Fields& in) {
        // Any earlier pending cell was already written by Handle, since this record is not a group
        // record. Emplacing gives a fresh Pending with an empty Type, which is what a number
        // result keeps.
        mPending.emplace();
        Pending& formula = *mPending;
        formula.Col = in.U32();
        formula.Style = in.U32() & 0xFFFFFF;
        if (formula.Col >= kColumns) {
            throw XlsbError(mFile + ": a cell lies past column XFD");
        }
        if (!mRowOpen) {
            throw XlsbError(mFile + ": a cell comes before any row");
        }
        formula.Row = mRow;
        switch (type) {
        case Brt::FmlaString:
            formula.Type = "str";
            formula.Value.clear();
            AppendXmlString(formula.Value, in.WideString());
            break;
        case Brt::FmlaNum:
            AppendCellNumber(formula.Value, in.F64());
            break;
        case Brt::FmlaBool:
            formula.Type = "b";
            formula.Value = in.U8() ? "1" : "0";
            break;
        default:
            formula.Type = "e";
            formula.Value = std::string(ErrorText(in.U8()));
            break;
        }
        // After the cached value come 2 flag bytes, then cce and rgce, then cb and rgcb. Bytes
        // checks both lengths against the record.
        in.Skip(2); // grbitFlags
        const std::uint32_t cce = in.U32();
        formula.Rgce = in.Bytes(cce);
        const std::uint32_t cb = in.U32();
        formula.Rgcb = in.Bytes(cb);
    }

    // BrtShrFmla and BrtArrFmla: the range and the formula of the group the waiting formula
    // cell anchors.
    void GroupFormula(std::uint16_t type, Fields& in) {
        // A group record with no formula cell waiting is ignored.
        if (!mPending) {
            return;
        }
        const std::string ref = RangeText(in);
        if (type == Brt::ArrFmla) {
            // Only BrtArrFmla has a flag byte between the range and the formula.
            in.Skip(1); // flags
        }
        const std::uint32_t cce = in.U32();
        const std::string_view rgce = in.Bytes(cce);
        const std::uint32_t cb = in.U32();
        const std::string_view rgcb = in.Bytes(cb);
        // The group formula is decoded relative to the anchor cell, which is the cell that was
        // waiting.
        const auto text =
            Decode(rgce, rgcb, mPending->Row, mPending->Col,
                   type == Brt::ArrFmla ? xls::FormulaKind::Array : xls::FormulaKind::Shared);
        std::string f;
        const auto key = std::make_pair(mPending->Row, mPending->Col);
        if (text) {
            // An array's members carry no <f> of their own, so their stored entry is marked array
            // with empty text. A shared group takes the next si. Its anchor gets the ref and the
            // text, and each member gets a bare <f t="shared" si="N"/>.
            if (type == Brt::ArrFmla) {
                f = "<f t=\"array\" ref=\"" + ref + "\">" + PartText(*text) + "</f>";
                mGroups[key] = {true, {}};
            } else {
                const std::size_t si = mSharedCount++;
                f = "<f t=\"shared\" ref=\"" + ref + "\" si=\"" + std::to_string(si) + "\">" +
                    PartText(*text) + "</f>";
                mGroups[key] = {false, "<f t=\"shared\" si=\"" + std::to_string(si) + "\"/>"};
            }
        }
        // When decoding failed, f is empty and no group is recorded. The anchor is then written
        // with its cached value only, and members that point at it find no group.
        FlushFormula(&f);
    }

    std::optional<std::string> Decode(std::string_view rgce, std::string_view rgcb,
                                      std::uint32_t row, std::uint32_t col, xls::FormulaKind kind) {
        mContext.Kind = kind;
        // The shared context keeps the last Kind, so every decode sets it first.
        try {
            return xls::DecodeFormula(Bytes(rgce), Bytes(rgcb), row, col, mContext);
        } catch (const xls::XlsError&) {
            return std::nullopt; // the cell keeps its value, as Excel repairs it
        }
    }

    // Writes the waiting formula cell: with the group formula `f` when one followed it.
    void FlushFormula(const std::string* f) {
        // There are four ways to get a formula: the group formula given, a PtgExp pointing at a
        // group, a repeated cell formula turned into a shared group, or the cell's own decoded
        // formula. Whatever the case, the cached value is written after it. mFormula is cleared,
        // not replaced, so its capacity is reused from cell to cell.
        if (!mPending) {
            return;
        }
        Pending& cell = *mPending;
        std::string& formula = mFormula;
        formula.clear();
        if (f != nullptr) {
            formula = *f;
        } else if (!cell.Rgce.empty() && cell.Rgce[0] == 0x01) {
            // PtgExp (MS-XLSB 2.5.98.40): the row of the anchor; its column is the
            // PtgExtraCol at the start of the extra bytes.
            Fields exp(cell.Rgce, "a shared-formula pointer");
            // The first byte is the PtgExp token itself. The anchor's row follows in 4 bytes.
            exp.Skip(1);
            const std::uint32_t row = exp.U32();
            Fields extra(cell.Rgcb, "a shared-formula pointer");
            const std::uint32_t col = extra.U32();
            // Pointers into a std::map stay valid as it grows, so the cached group can be kept
            // across cells. A miss leaves it null, and the next member looks again.
            if (mLastGroup == nullptr || mLastGroupRow != row || mLastGroupCol != col) {
                const auto found = mGroups.find({row, col});
                mLastGroup = found == mGroups.end() ? nullptr : &found->second;
                mLastGroupRow = row;
                mLastGroupCol = col;
            }
            // A member of an array group, or of an unknown group, gets no <f>, only its value.
            if (mLastGroup != nullptr && !mLastGroup->first) {
                formula = mLastGroup->second;
            }
        } else if (xls::CellFormulaKey(Bytes(cell.Rgce), Bytes(cell.Rgcb), cell.Row, cell.Col,
                                       mFormulaKey, xls::TokenWidths::Biff12)) {
            // A formula filled down or across: the second of its kind becomes the anchor of a
            // shared group, and those after it are written as its members, not decoded again.
            if (mFilled.size() >= kMostFilled) {
                // The table is capped at kMostFilled keys. When full it is emptied, and a later
                // cell with an earlier key starts a new group.
                mFilled.clear();
            }
            const auto [group, fresh] =
                mFilled.try_emplace(mFormulaKey, std::pair<std::size_t, std::string>{kNoGroup, {}});
            // Example with three cells of one key: the first is fresh and written as a plain <f>.
            // The second finds kNoGroup, so it takes si N and writes <f t="shared"
            // si="N">text</f>, with no ref. The third and later copy the member tag without
            // decoding.
            if (!fresh && group->second.first != kNoGroup) {
                formula = group->second.second;
            } else if (const auto text = Decode(cell.Rgce, cell.Rgcb, cell.Row, cell.Col,
                                                xls::FormulaKind::Cell)) {
                if (fresh) {
                    formula = "<f>";
                } else {
                    group->second.first = mSharedCount++;
                    group->second.second =
                        "<f t=\"shared\" si=\"" + std::to_string(group->second.first) + "\"/>";
                    formula = "<f t=\"shared\" si=\"";
                    AppendDecimal(formula, group->second.first);
                    formula += "\">";
                }
                AppendXmlEscaped(formula, *text, XmlEscaping::PackagePart);
                formula += "</f>";
            } else {
                // If the formula cannot be decoded, its key is forgotten. The cell then keeps only
                // its value, and a later cell with the key starts afresh.
                mFilled.erase(group);
            }
        } else if (const auto text =
                       Decode(cell.Rgce, cell.Rgcb, cell.Row, cell.Col, xls::FormulaKind::Cell)) {
            formula = "<f>";
            AppendXmlEscaped(formula, *text, XmlEscaping::PackagePart);
            formula += "</f>";
        }
        StartCell(cell.Row, cell.Col, cell.Style, cell.Type);
        mCells += '>';
        mCells += formula;
        mCells += "<v>";
        mCells += cell.Value;
        mCells += "</v></c>";
        mPending.reset();
    }

    // BrtColInfo (MS-XLSB 2.4.333).
    void Column(Fields& in) {
        // The range is one-based in the output. Widths are in 256ths of a character: 2560 is
        // written as width="10".
        const std::uint32_t first = in.U32(), last = in.U32(), width = in.U32(), style = in.U32();
        const std::uint16_t flags = in.U16();
        if (first >= kColumns || last >= kColumns || first > last) {
            throw XlsbError(mFile + ": a column range lies past column XFD");
        }
        mColumns += "<col min=\"" + std::to_string(first + 1) + "\" max=\"" +
                    std::to_string(last + 1) + "\" width=\"" + Number(width / 256.0) + "\"";
        if (style != 0) {
            mColumns += " style=\"" + std::to_string(style) + "\"";
        }
        if (flags & 0x01) {
            mColumns += " hidden=\"1\"";
        }
        if (flags & 0x04) {
            mColumns += " bestFit=\"1\"";
        }
        if (flags & 0x02) {
            mColumns += " customWidth=\"1\"";
        }
        // Bits 8 to 10 hold the outline level, as in a row.
        const unsigned level = (flags >> 8) & 0x07;
        if (level != 0) {
            mColumns += " outlineLevel=\"" + std::to_string(level) + "\"";
        }
        if (flags & 0x1000) {
            mColumns += " collapsed=\"1\"";
        }
        mColumns += "/>";
    }

    // BrtWsProp (MS-XLSB 2.4.821): flags, tab colour, and the code name.
    void SheetProperties(Fields& in) {
        // After the flags come one more byte, a BrtColor for the tab, 8 bytes skipped, then the
        // code name.
        const std::uint16_t flags = in.U16();
        const std::uint8_t more = in.U8();
        const std::string tab = ColourAttributes(in);
        in.Skip(8);
        const std::string code = in.WideString();
        std::string out = "<sheetPr";
        if (!code.empty()) {
            out += " codeName=\"" + PartText(code) + "\"";
        }
        if (more & 0x01) {
            out += " filterMode=\"1\"";
        }
        out += ">";
        // A tab colour whose attributes mention auto is left out.
        if (tab.find("auto") == std::string::npos) {
            out += "<tabColor" + tab + "/>";
        }
        std::string outline;
        // summaryBelow and summaryRight default to 1 in the output, so they are written only when
        // their bits are clear.
        if ((flags & 0x40) == 0) {
            outline += " summaryBelow=\"0\"";
        }
        if ((flags & 0x80) == 0) {
            outline += " summaryRight=\"0\"";
        }
        if (!outline.empty()) {
            out += "<outlinePr" + outline + "/>";
        }
        if (flags & 0x100) {
            out += "<pageSetUpPr fitToPage=\"1\"/>";
        }
        // A later BrtWsProp replaces an earlier one.
        mSheetPr = out + "</sheetPr>";
    }

    // BrtBeginWsView (MS-XLSB 2.4.53).
    void View(Fields& in) {
        // Each attribute is written only when it differs from the output's default. For example,
        // showGridLines appears only as "0", and a zoom of 0 or 100 is left out.
        const std::uint16_t flags = in.U16();
        const std::uint32_t view = in.U32();
        const std::uint32_t top = in.U32(), left = in.U32();
        const std::uint8_t gridColour = in.U8();
        in.Skip(3);
        const std::uint16_t zoom = in.U16();
        const std::uint16_t zoomNormal = in.U16();
        in.Skip(2);
        const std::uint16_t zoomLayout = in.U16();
        std::string out = "<sheetView";
        if (flags & 0x40) {
            out += " tabSelected=\"1\"";
        }
        if (flags & 0x02) {
            out += " showFormulas=\"1\"";
        }
        if ((flags & 0x04) == 0) {
            out += " showGridLines=\"0\"";
        }
        if ((flags & 0x08) == 0) {
            out += " showRowColHeaders=\"0\"";
        }
        if ((flags & 0x10) == 0) {
            out += " showZeros=\"0\"";
        }
        if (flags & 0x20) {
            out += " rightToLeft=\"1\"";
        }
        if ((flags & 0x100) == 0) {
            out += " showOutlineSymbols=\"0\"";
        }
        if ((flags & 0x200) == 0) {
            out += " defaultGridColor=\"0\" colorId=\"" + std::to_string(gridColour) + "\"";
        }
        if (view == 1) {
            out += " view=\"pageBreakPreview\"";
        } else if (view == 2) {
            out += " view=\"pageLayout\"";
        }
        // The top-left cell is written only when it is not A1 and lies inside the sheet.
        if ((top != 0 || left != 0) && top < kRows && left < kColumns) {
            out += " topLeftCell=\"" + CellName(top, left) + "\"";
        }
        if (zoom != 0 && zoom != 100) {
            out += " zoomScale=\"" + std::to_string(zoom) + "\"";
        }
        if (zoomNormal != 0) {
            out += " zoomScaleNormal=\"" + std::to_string(zoomNormal) + "\"";
        }
        if (zoomLayout != 0) {
            out += " zoomScalePageLayoutView=\"" + std::to_string(zoomLayout) + "\"";
        }
        // The start tag is kept open. Pane and Selection add its content to mViewBody, and Head
        // closes it either as an empty element or around that content. A later view replaces this
        // one and clears the content.
        mViewStart = out + " workbookViewId=\"0\"";
        mViewBody.clear();
        mViews += ""; // written on the view's end
        mHaveView = true;
    }

    // Values 0 to 2 name the three other panes. Anything else, 3 among them, is topLeft.
    static std::string_view PaneName(std::uint32_t pane) {
        switch (pane) {
        case 0:
            return "bottomRight";
        case 1:
            return "topRight";
        case 2:
            return "bottomLeft";
        default:
            return "topLeft";
        }
    }

    // BrtPane (MS-XLSB 2.4.675).
    void Pane(Fields& in) {
        // The split positions are doubles, written in their shortest form and left out when 0. Bit
        // 0 of the flags means frozen, and bit 1 then tells frozen from frozenSplit.
        const double x = in.F64(), y = in.F64();
        const std::uint32_t top = in.U32(), left = in.U32(), active = in.U32();
        const std::uint8_t flags = in.U8();
        std::string out = "<pane";
        if (x != 0) {
            out += " xSplit=\"" + Number(x) + "\"";
        }
        if (y != 0) {
            out += " ySplit=\"" + Number(y) + "\"";
        }
        if (top < kRows && left < kColumns) {
            out += " topLeftCell=\"" + CellName(top, left) + "\"";
        }
        // Pane 3 is topLeft, the default, so it is left out.
        if (active != 3) {
            out += " activePane=\"" + std::string(PaneName(active)) + "\"";
        }
        if (flags & 0x01) {
            out += (flags & 0x02) ? " state=\"frozen\"" : " state=\"frozenSplit\"";
        }
        mViewBody += out + "/>";
    }

    // BrtSel (MS-XLSB 2.4.772).
    void Selection(Fields& in) {
        const std::uint32_t pane = in.U32();
        const std::uint32_t row = in.U32(), col = in.U32();
        in.Skip(4);
        const std::uint32_t count = in.U32();
        // Each range takes 16 bytes, four 32-bit fields. So a count larger than the rest of the
        // record can hold is refused before anything is read or appended.
        if (count > in.Left() / 16) {
            throw XlsbError(mFile + ": a selection lists ranges past its record");
        }
        std::string ranges;
        for (std::uint32_t k = 0; k < count; ++k) {
            ranges += (k ? " " : "") + RangeText(in);
        }
        std::string out = "<selection";
        if (pane != 3) {
            out += " pane=\"" + std::string(PaneName(pane)) + "\"";
        }
        if (row < kRows && col < kColumns) {
            out += " activeCell=\"" + CellName(row, col) + "\"";
        }
        if (!ranges.empty()) {
            out += " sqref=\"" + ranges + "\"";
        }
        mViewBody += out + "/>";
    }

    // BrtWsFmtInfo (MS-XLSB 2.4.823): default widths and row height.
    void FormatInfo(Fields& in) {
        // Heights are in twentieths of a point and widths in 256ths of a character. The record's
        // default height is kept for Row, which leaves out the height of rows that match it.
        // Example: 300 gives defaultRowHeight="15".
        const std::uint32_t width = in.U32();
        const std::uint16_t base = in.U16();
        const std::uint16_t height = in.U16();
        const std::uint16_t flags = in.U16();
        mDefaultHeight = height;
        std::string out = "<sheetFormatPr baseColWidth=\"" + std::to_string(base) + "\"";
        // 0xFFFFFFFF means no default column width, so the attribute is left out.
        if (width != 0xFFFFFFFF) {
            out += " defaultColWidth=\"" + Number(width / 256.0) + "\"";
        }
        out += " defaultRowHeight=\"" + Number(height / 20.0) + "\"";
        if (flags & 0x01) {
            out += " customHeight=\"1\"";
        }
        if (flags & 0x02) {
            out += " zeroHeight=\"1\"";
        }
        if (flags & 0x04) {
            out += " thickTop=\"1\"";
        }
        if (flags & 0x08) {
            out += " thickBottom=\"1\"";
        }
        mFormat = out + "/>";
    }

    // BrtHLink (MS-XLSB 2.4.523): range, relationship, location, tooltip, display text.
    void Hyperlink(Fields& in) {
        // The fields are read in their stored order, and the relationship id may be null. Empty
        // texts become absent attributes.
        const std::string ref = RangeText(in);
        const std::string id = in.NullableWideString();
        const std::string location = in.WideString();
        const std::string tooltip = in.WideString();
        const std::string display = in.WideString();
        std::string out = "<hyperlink ref=\"" + ref + "\"";
        if (!id.empty()) {
            out += " r:id=\"" + PartText(id) + "\"";
        }
        if (!location.empty()) {
            out += " location=\"" + PartText(location) + "\"";
        }
        if (!tooltip.empty()) {
            out += " tooltip=\"" + PartText(tooltip) + "\"";
        }
        if (!display.empty()) {
            out += " display=\"" + PartText(display) + "\"";
        }
        mLinks += out + "/>";
    }

    // BrtPrintOptions (MS-XLSB 2.4.740).
    void PrintOptions(Fields& in) {
        // An element is written only when some flag is set, so a sheet with none gets no
        // <printOptions>.
        const std::uint16_t flags = in.U16();
        std::string out;
        if (flags & 0x01) {
            out += " horizontalCentered=\"1\"";
        }
        if (flags & 0x02) {
            out += " verticalCentered=\"1\"";
        }
        if (flags & 0x04) {
            out += " headings=\"1\"";
        }
        if (flags & 0x08) {
            out += " gridLines=\"1\"";
        }
        if (!out.empty()) {
            mPrintOptions = "<printOptions" + out + "/>";
        }
    }

    // BrtPageSetup (MS-XLSB 2.4.727).
    void PageSetup(Fields& in) {
        // Eight 32-bit fields then 16 bits of flags, read in stored order. Values equal to the
        // output's defaults are left out: paper 0 or 1, scale 100, first page 1, fit 1, and 0 or
        // 600 dpi.
        const std::uint32_t paper = in.U32(), scale = in.U32(), dpi = in.U32(), vdpi = in.U32(),
                            copies = in.U32(), first = in.U32(), width = in.U32(),
                            height = in.U32();
        const std::uint16_t flags = in.U16();
        std::string out = "<pageSetup";
        if (paper != 0 && paper != 1) {
            out += " paperSize=\"" + std::to_string(paper) + "\"";
        }
        if (scale != 100) {
            out += " scale=\"" + std::to_string(scale) + "\"";
        }
        // The first page number is signed, so a stored 0xFFFFFFFF is written as -1.
        if (static_cast<std::int32_t>(first) != 1) {
            out += " firstPageNumber=\"" + std::to_string(static_cast<std::int32_t>(first)) + "\"";
        }
        if (width != 1) {
            out += " fitToWidth=\"" + std::to_string(width) + "\"";
        }
        if (height != 1) {
            out += " fitToHeight=\"" + std::to_string(height) + "\"";
        }
        if (flags & 0x01) {
            out += " pageOrder=\"overThenDown\"";
        }
        // Orientation is written only when bit 0x10 is clear, and bit 0x02 then chooses landscape.
        if ((flags & 0x10) == 0) {
            out += (flags & 0x02) ? " orientation=\"landscape\"" : " orientation=\"portrait\"";
        }
        if (flags & 0x08) {
            out += " blackAndWhite=\"1\"";
        }
        if (flags & 0x20) {
            out += " draft=\"1\"";
        }
        if (flags & 0x80) {
            out += " useFirstPageNumber=\"1\"";
        }
        if (dpi != 0 && dpi != 600) {
            out += " horizontalDpi=\"" + std::to_string(dpi) + "\"";
        }
        if (vdpi != 0 && vdpi != 600) {
            out += " verticalDpi=\"" + std::to_string(vdpi) + "\"";
        }
        if (copies > 1) {
            out += " copies=\"" + std::to_string(copies) + "\"";
        }
        mPageSetup = out + "/>";
    }

    // BrtBeginHeaderFooter (MS-XLSB 2.4.38): flags and six texts.
    void HeaderFooter(Fields& in) {
        // The six texts come in the fixed order of names. Each is a nullable string, and an empty
        // or null one adds no element.
        const std::uint16_t flags = in.U16();
        constexpr std::array<std::string_view, 6> names = {
            "oddHeader", "oddFooter", "evenHeader", "evenFooter", "firstHeader", "firstFooter"};
        std::string out = "<headerFooter";
        if (flags & 0x01) {
            out += " differentOddEven=\"1\"";
        }
        if (flags & 0x02) {
            out += " differentFirst=\"1\"";
        }
        if ((flags & 0x04) == 0) {
            out += " scaleWithDoc=\"0\"";
        }
        if ((flags & 0x08) == 0) {
            out += " alignWithMargins=\"0\"";
        }
        out += ">";
        for (std::string_view name : names) {
            const std::string text = in.NullableWideString();
            if (!text.empty()) {
                out += "<" + std::string(name) + ">";
                // Header and footer texts are element content, so underscores that would start an
                // escape are guarded as in cell strings.
                AppendXmlString(out, text);
                out += "</" + std::string(name) + ">";
            }
        }
        mHeaderFooter = out + "</headerFooter>";
    }

    // The count is checked against 16 bytes a range, as in Selection, before any range is read.
    static std::string Ranges(Fields& in, const std::string& file) {
        const std::uint32_t count = in.U32();
        if (count > in.Left() / 16) {
            throw XlsbError(file + ": a range list runs past its record");
        }
        std::string ranges;
        for (std::uint32_t k = 0; k < count; ++k) {
            ranges += (k ? " " : "") + RangeText(in);
        }
        return ranges;
    }

    // BrtBeginConditionalFormatting (MS-XLSB 2.4.29): the rules' count and ranges.
    void BeginConditional(Fields& in) {
        // The first 8 bytes are skipped, and the range list follows.
        in.Skip(8);
        const std::string ranges = Ranges(in, mFile);
        mConditionalOpen = "<conditionalFormatting sqref=\"" + ranges + "\">";
        mConditionalTop = 0;
        mConditionalLeft = 0;
        if (!ranges.empty()) {
            // The first range's top-left cell: formulas are relative to it.
            const std::size_t colon = ranges.find_first_of(": ");
            // The text is cut at the first colon or space, so for "C5:D9 F1" this is "C5". Its
            // letters give col 3 and left 2, and its digits give top 4. With "AB12" the letters
            // give 1 * 26 + 2 = 28, so left is 27.
            const std::string first = ranges.substr(0, colon);
            std::uint32_t col = 0;
            std::size_t k = 0;
            while (k < first.size() && first[k] >= 'A' && first[k] <= 'Z') {
                col = col * 26 + static_cast<std::uint32_t>(first[k] - 'A' + 1);
                ++k;
            }
            mConditionalLeft = col - 1;
            mConditionalTop = static_cast<std::uint32_t>(std::stoul(first.substr(k))) - 1;
        }
    }

    // BrtBeginCFRule (MS-XLSB 2.4.30): the rule's type, template, format, priority,
    // operator, flags, its three formulas and its text.
    void ConditionalRule(Fields& in) {
        // After 5 fields come 8 skipped bytes, the flags, three formula sizes and the text. The
        // formulas follow only for nonzero sizes, each as cce, rgce, cb and rgcb. They are decoded
        // relative to the top-left cell BeginConditional found, and one that fails to decode is
        // left out.
        const std::uint32_t type = in.U32();
        const std::uint32_t templ = in.U32();
        const std::uint32_t dxf = in.U32();
        const std::uint32_t priority = in.U32();
        const std::uint32_t param = in.U32();
        in.Skip(8);
        const std::uint16_t flags = in.U16();
        const std::uint32_t size1 = in.U32(), size2 = in.U32(), size3 = in.U32();
        const std::string text = in.NullableWideString();
        std::array<std::string, 3> formulas;
        const std::array<std::uint32_t, 3> sizes = {size1, size2, size3};
        for (std::size_t k = 0; k < 3; ++k) {
            if (sizes[k] == 0) {
                continue;
            }
            // CFParsedFormula: cce, rgce, cb, rgcb.
            const std::uint32_t cce = in.U32();
            const std::string_view rgce = in.Bytes(cce);
            const std::uint32_t cb = in.U32();
            const std::string_view rgcb = in.Bytes(cb);
            if (auto decoded = Decode(rgce, rgcb, mConditionalTop, mConditionalLeft,
                                      xls::FormulaKind::ConditionalFormat)) {
                formulas[k] = std::move(*decoded);
            }
        }
        static constexpr std::array<std::string_view, 9> operators = {"",
                                                                      "between",
                                                                      "notBetween",
                                                                      "equal",
                                                                      "notEqual",
                                                                      "greaterThan",
                                                                      "lessThan",
                                                                      "greaterThanOrEqual",
                                                                      "lessThanOrEqual"};
        std::string out = "<cfRule";
        std::string_view kind;
        // Type 2 is an expression rule, and its template can name a more specific kind. Templates
        // not listed stay "expression".
        switch (type) {
        case 1:
            kind = "cellIs";
            break;
        case 2:
            kind = "expression";
            switch (templ) {
            case 8:
                kind = "uniqueValues";
                break;
            case 9:
                kind = "containsText";
                break;
            case 10:
                kind = "containsBlanks";
                break;
            case 11:
                kind = "notContainsBlanks";
                break;
            case 12:
                kind = "containsErrors";
                break;
            case 13:
                kind = "notContainsErrors";
                break;
            case 15:
            case 16:
            case 17:
            case 18:
            case 19:
            case 20:
            case 21:
            case 22:
            case 23:
            case 24:
                kind = "timePeriod";
                break;
            case 25:
            case 26:
            case 29:
            case 30:
                kind = "aboveAverage";
                break;
            case 27:
                kind = "duplicateValues";
                break;
            default:
                break;
            }
            break;
        case 3:
            kind = "colorScale";
            break;
        case 4:
            kind = "dataBar";
            break;
        case 5:
            kind = "top10";
            break;
        case 6:
            kind = "iconSet";
            break;
        default:
            kind = "expression";
            break;
        }
        out += " type=\"" + std::string(kind) + "\"";
        // Colour scales, data bars and icon sets take no dxfId, and 0xFFFFFFFF means no format.
        if (type != 3 && type != 4 && type != 6 && dxf != 0xFFFFFFFF) {
            out += " dxfId=\"" + std::to_string(dxf) + "\"";
        }
        out += " priority=\"" + std::to_string(priority) + "\"";
        if (flags & 0x02) {
            out += " stopIfTrue=\"1\"";
        }
        // The operator applies only to cellIs rules. Index 0 and anything past the table are left
        // out.
        if (type == 1 && param < operators.size() && param != 0) {
            out += " operator=\"" + std::string(operators[param]) + "\"";
        }
        if (type == 5) {
            if (flags & 0x04) {
                out += " bottom=\"1\"";
            }
            if (flags & 0x08) {
                out += " percent=\"1\"";
            }
            // For top10 the same parameter is the rank, and flags 0x04 and 0x08 choose bottom and
            // percent.
            out += " rank=\"" + std::to_string(param) + "\"";
        }
        if (!text.empty()) {
            out += " text=\"" + PartText(text) + "\"";
        }
        out += ">";
        for (const std::string& formula : formulas) {
            if (!formula.empty()) {
                out += "<formula>" + PartText(formula) + "</formula>";
            }
        }
        // Rules gather until BrtEndConditionalFormatting writes them inside their block.
        mConditionalRules += out + "</cfRule>";
    }

    // BrtDVal (MS-XLSB 2.4.374): flags, ranges, the texts and the two formulas.
    void Validation(Fields& in) {
        // The flags come first, then the ranges, four nullable texts and two formulas.
        const std::uint32_t flags = in.U32();
        const std::string ranges = Ranges(in, mFile);
        const std::string errorTitle = in.NullableWideString();
        const std::string error = in.NullableWideString();
        const std::string promptTitle = in.NullableWideString();
        const std::string prompt = in.NullableWideString();
        std::array<std::string, 2> formulas;
        std::uint32_t top = 0, left = 0;
        {
            // The formulas are relative to the first range's top-left cell, found as in
            // BeginConditional. It stays A1 unless letters were followed by digits.
            const std::size_t colon = ranges.find_first_of(": ");
            const std::string first = ranges.substr(0, colon);
            std::size_t k = 0;
            std::uint32_t col = 0;
            while (k < first.size() && first[k] >= 'A' && first[k] <= 'Z') {
                col = col * 26 + static_cast<std::uint32_t>(first[k] - 'A' + 1);
                ++k;
            }
            if (k < first.size() && col > 0) {
                left = col - 1;
                top = static_cast<std::uint32_t>(std::stoul(first.substr(k))) - 1;
            }
        }
        // Both formulas are always present in the record. An empty rgce, or one that fails to
        // decode, gives no <formula1> or <formula2>.
        for (std::string& formula : formulas) {
            const std::uint32_t cce = in.U32();
            const std::string_view rgce = in.Bytes(cce);
            const std::uint32_t cb = in.U32();
            const std::string_view rgcb = in.Bytes(cb);
            if (!rgce.empty()) {
                if (auto decoded =
                        Decode(rgce, rgcb, top, left, xls::FormulaKind::DataValidation)) {
                    formula = std::move(*decoded);
                }
            }
        }
        static constexpr std::array<std::string_view, 8> types = {
            "none", "whole", "decimal", "list", "date", "time", "textLength", "custom"};
        static constexpr std::array<std::string_view, 3> styles = {"stop", "warning",
                                                                   "information"};
        static constexpr std::array<std::string_view, 8> operators = {
            "between",  "notBetween",         "equal",          "notEqual", "greaterThan",
            "lessThan", "greaterThanOrEqual", "lessThanOrEqual"};
        std::string out = "<dataValidation";
        // The type is in bits 0 to 3, the error style in bits 4 to 6, and the operator in bits 20
        // to 23. Index 0 of each is the output's default, "none", "stop" or "between", so it is
        // left out. Example: flags 0x00100013 give type decimal, errorStyle warning and operator
        // notBetween.
        const unsigned type = flags & 0x0F;
        if (type != 0 && type < types.size()) {
            out += " type=\"" + std::string(types[type]) + "\"";
        }
        const unsigned style = (flags >> 4) & 0x07;
        if (style != 0 && style < styles.size()) {
            out += " errorStyle=\"" + std::string(styles[style]) + "\"";
        }
        const unsigned op = (flags >> 20) & 0x0F;
        if (op != 0 && op < operators.size()) {
            out += " operator=\"" + std::string(operators[op]) + "\"";
        }
        if (flags & 0x100) {
            out += " allowBlank=\"1\"";
        }
        if (flags & 0x200) {
            out += " showDropDown=\"1\"";
        }
        if (flags & 0x40000) {
            out += " showInputMessage=\"1\"";
        }
        if (flags & 0x80000) {
            out += " showErrorMessage=\"1\"";
        }
        const auto attribute = [&out](std::string_view name, const std::string& value) {
            if (!value.empty()) {
                out += " " + std::string(name) + "=\"" + PartText(value) + "\"";
            }
        };
        attribute("errorTitle", errorTitle);
        attribute("error", error);
        attribute("promptTitle", promptTitle);
        attribute("prompt", prompt);
        out += " sqref=\"" + ranges + "\">";
        if (!formulas[0].empty()) {
            out += "<formula1>" + PartText(formulas[0]) + "</formula1>";
        }
        if (!formulas[1].empty()) {
            out += "<formula2>" + PartText(formulas[1]) + "</formula2>";
        }
        mValidations += out + "</dataValidation>";
        ++mValidationCount;
    }

    // The part's text before its cell data.
    std::string Head() const {
        // The elements come in the order the worksheet schema sequences them before <sheetData>:
        // properties, dimension, views, format, columns.
        std::string out =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
        out += mSheetPr;
        if (!mDimension.empty()) {
            out += "<dimension ref=\"" + mDimension + "\"/>";
        }
        if (mHaveView) {
            out += "<sheetViews>" + mViewStart;
            out += mViewBody.empty() ? "/>" : ">" + mViewBody + "</sheetView>";
            out += "</sheetViews>";
        }
        out += mFormat;
        if (!mColumns.empty()) {
            out += "<cols>" + mColumns + "</cols>";
        }
        return out;
    }

    // The part's text after its cell data.
    std::string Tail() const {
        // The elements follow the worksheet schema's order after <sheetData>, from protection to
        // header and footer. Lists without members are left out, and the root is closed last.
        std::string out = mProtection + mAutoFilter;
        if (mMergeCount > 0) {
            out += "<mergeCells count=\"" + std::to_string(mMergeCount) + "\">" + mMerges +
                   "</mergeCells>";
        }
        out += mConditional;
        if (mValidationCount > 0) {
            out += "<dataValidations count=\"" + std::to_string(mValidationCount) + "\">" +
                   mValidations + "</dataValidations>";
        }
        if (!mLinks.empty()) {
            out += "<hyperlinks>" + mLinks + "</hyperlinks>";
        }
        out += mPrintOptions + mMargins + mPageSetup + mHeaderFooter;
        return out + "</worksheet>";
    }

    enum class Pass { Layout, Cells };
    Pass mPass = Pass::Layout;
    // 256 KiB: Cells hands a piece to the sink each time the buffer reaches this size.
    static constexpr std::size_t kPiece = std::size_t{256} << 10;
    const PieceSink* mSink = nullptr;
    const std::string& mFile;
    const std::vector<std::string>& mFonts;
    xls::FormulaContext mContext;
    std::string mCells;
    bool mRowOpen = false;
    std::uint32_t mRow = 0, mCol = 0;
    // 15 points in twentieths. It stands until a BrtWsFmtInfo replaces it, so rows before that
    // record are compared against this value.
    std::uint16_t mDefaultHeight = 300;
    std::optional<Pending> mPending;
    // Shared and array formulas by their anchor: array or not, and a member's <f>.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<bool, std::string>> mGroups;
    // Shared formula groups are numbered from 0 in the order they are written. Groups from
    // BrtShrFmla and groups made from repeated cell formulas share this count.
    std::size_t mSharedCount = 0;
    // The group of the last member written: members of one group mostly come together.
    const std::pair<bool, std::string>* mLastGroup = nullptr;
    std::uint32_t mLastGroupRow = 0, mLastGroupCol = 0;
    // Cell formulas by their key (CellFormulaKey): kNoGroup once seen, then their group.
    static constexpr std::size_t kNoGroup = ~std::size_t{0};
    // The most keys mFilled holds before it is emptied.
    static constexpr std::size_t kMostFilled = 1 << 16;
    // Maps each cell formula key to its group number, kNoGroup after its first cell, along with
    // the member tag written for later cells.
    std::unordered_map<std::string, std::pair<std::size_t, std::string>> mFilled;
    std::string mFormulaKey, mFormula;
    std::string mColumns, mMerges, mSheetPr, mDimension, mViewStart, mViewBody, mViews, mFormat,
        mProtection, mAutoFilter, mLinks, mMargins, mPrintOptions, mPageSetup, mHeaderFooter,
        mConditional, mConditionalOpen, mConditionalRules, mValidations;
    std::uint32_t mConditionalTop = 0, mConditionalLeft = 0;
    std::size_t mMergeCount = 0, mValidationCount = 0;
    bool mHaveView = false, mProtected = false, mInSheetData = false;
};

} // namespace

// The layout pass reads the whole part. Its result must be passed to WriteWorksheet, which reads
// the whole part again for the cells.
SheetLayout WorksheetLayout(std::string_view part, const std::string& fileName, const Book& book,
                            std::size_t sheetIndex, const std::vector<std::string>& fonts) {
    return SheetReader(fileName, book, sheetIndex, fonts).Layout(part);
}

void WriteWorksheet(std::string_view part, const std::string& fileName, const Book& book,
                    std::size_t sheetIndex, const std::vector<std::string>& fonts,
                    const SheetLayout& layout, const PieceSink& sink) {
    SheetReader(fileName, book, sheetIndex, fonts).Cells(part, layout, sink);
}

// Stops at the first BrtSheetProtection and decodes nothing else. It ignores the BeginSheetData
// bracketing, since type 535 is no cell type.
bool WorksheetIsProtected(std::string_view part, const std::string& fileName) {
    RecordStream records(part, fileName + ": a worksheet part");
    Record record;
    while (records.Next(record)) {
        if (record.Type == Brt::SheetProtection) {
            Fields in(record.Data, "BrtSheetProtection");
            in.Skip(2);
            return in.U32() != 0;
        }
    }
    return false;
}

} // namespace vellorin::xlsb
