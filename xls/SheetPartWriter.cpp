#include "SheetPartWriter.h"

#include "BiffNames.h"
#include "BiffString.h"
#include "Hyperlink.h"
#include "RecordTypes.h"
#include "XmlEscape.h"
#include "XmlString.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vellorin::xls {

namespace {

void AppendNumber(std::string& out, std::size_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// An RK number stored in hundredths is the decimal it spells, as Excel reads it, where the
// stored number is whole; the others, a fraction in hundredths among them (5.25 stored,
// 0.0525 meant), are doubles like any, written with 17 significant digits.
std::string RkText(std::uint32_t rk) {
    const double value = RkValue(rk);
    const double stored = RkValue(rk & ~1u);
    const bool wholeHundredths = stored == std::trunc(stored);
    if ((rk & 1) == 0 || !std::isfinite(value) || !wholeHundredths) {
        return NumberText(value);
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string CellError(std::uint8_t code) {
    const std::string_view text = ErrorText(code);
    return std::string(text.empty() ? "#N/A" : text);
}

std::string NumberText(double value) {
    if (!std::isfinite(value)) {
        return "0";
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    std::string text(buffer, result.ptr);
    for (char& c : text) {
        if (c == 'e') {
            c = 'E';
        }
    }
    return text;
}

std::string& SheetPartWriter::Cell(std::uint16_t row, std::uint16_t col, std::uint16_t xf,
                                   std::string_view type) {
    if (mPass == Pass::Cells) {
        if (!mRowOpen || mOpenRow != row) {
            OpenRow(row);
        }
    } else if (mStretches.empty() || mStretches.back().Row != row) {
        if (!mStretches.empty()) {
            mStretches.back().End = mCellText.size();
        }
        mStretches.push_back({row, mCellText.size(), 0});
        if (mCellWarmer) {
            mCellWarmer->Reached(mCellText);
        }
    }
    std::string& out = mCellText;
    out += "<c r=\"";
    AppendA1(out, row, col);
    out += '"';
    const std::size_t style = xf < mCellXf.size() ? mCellXf[xf] : 0;
    // A cell without s has the Normal format, even in a formatted row: a cell in its row's
    // format names that format too.
    if (style != 0) {
        out += " s=\"";
        AppendNumber(out, style);
        out += '"';
    }
    if (!type.empty()) {
        out += " t=\"";
        out += type;
        out += '"';
    }
    out += '>';
    return out;
}

void SheetPartWriter::CloseCell(std::string& out, std::string_view value) {
    if (!value.empty()) {
        out += "<v>";
        out += value;
        out += "</v>";
    }
    out += "</c>";
}

bool SheetPartWriter::IsCellRecord(std::uint16_t type) const {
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
        if (look.Type != RecordType::String && look.Type != RecordType::ShrFmla &&
            look.Type != RecordType::Array && look.Start.size() >= 2) {
            const std::uint16_t row = Read16(look.Start, 0);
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

// MS-XLS Number
void SheetPartWriter::NumberRecord(const Record& record) {
    const std::string_view data = record.Data;
    CloseCell(Cell(Read16(data, 0), Read16(data, 2), Read16(data, 4), ""),
              NumberText(ReadDouble(data, 6)));
}

// MS-XLS RK
void SheetPartWriter::RkRecord(const Record& record) {
    const std::string_view data = record.Data;
    CloseCell(Cell(Read16(data, 0), Read16(data, 2), Read16(data, 4), ""), RkText(Read32(data, 6)));
}

// MS-XLS LabelSst
void SheetPartWriter::LabelSstRecord(const Record& record) {
    const std::string_view data = record.Data;
    const std::uint32_t index = Read32(data, 6);
    if (index < mGlobals.Strings.size()) {
        CloseCell(Cell(Read16(data, 0), Read16(data, 2), Read16(data, 4), "s"),
                  std::to_string(index));
    } else {
        // An index past the shared strings: the cell is empty text.
        Cell(Read16(data, 0), Read16(data, 2), Read16(data, 4), "inlineStr") +=
            "<is><t></t></is></c>";
    }
}

// MS-XLS 2.4.24 BoolErr
void SheetPartWriter::BoolErrRecord(const Record& record) {
    const std::string_view data = record.Data;
    const bool error = Read8(data, 7) != 0;
    CloseCell(Cell(Read16(data, 0), Read16(data, 2), Read16(data, 4), error ? "e" : "b"),
              error ? CellError(Read8(data, 6)) : (Read8(data, 6) ? "1" : "0"));
}

// MS-XLS 2.4.20 Blank
void SheetPartWriter::BlankRecord(const Record& record) {
    const std::string_view data = record.Data;
    CloseCell(Cell(Read16(data, 0), Read16(data, 2), Read16(data, 4), ""), "");
}

// MS-XLS Label (a string cell written by other programs than Excel)
void SheetPartWriter::LabelRecord(const Record& record) {
    const std::string_view data = record.Data;
    Cell(Read16(data, 0), Read16(data, 2), Read16(data, 4), "inlineStr") +=
        "<is><t>" + XmlString(TextAt(data, record.Continues, 6)) + "</t></is></c>";
}

// MS-XLS 2.4.175 MulRk and MulBlank: cells of a row, one after another.
void SheetPartWriter::MultipleCellsRecord(const Record& record) {
    const std::string_view data = record.Data;
    const std::uint16_t row = Read16(data, 0);
    const std::uint16_t first = Read16(data, 2);
    const bool numbers = record.Type == RecordType::MulRk;
    const std::size_t width = numbers ? 6 : 2;
    const std::size_t count = (data.size() - 6) / width;
    for (std::size_t k = 0; k < count && first + k < 256; ++k) {
        const std::size_t at = 4 + k * width;
        const std::uint16_t col = static_cast<std::uint16_t>(first + k);
        CloseCell(Cell(row, col, Read16(data, at), ""),
                  numbers ? RkText(Read32(data, at + 2)) : std::string());
    }
}

// MS-XLS ShrFmla and 2.4.4 Array: a formula that cells of a range share.
void SheetPartWriter::SharedFormulaRecord(const Record& record) {
    const std::string_view data = record.Data;
    SharedFormula shared;
    shared.FirstRow = Read16(data, 0);
    shared.LastRow = Read16(data, 2);
    shared.FirstCol = Read8(data, 4);
    shared.LastCol = Read8(data, 5);
    shared.Array = record.Type == RecordType::Array;
    const std::size_t at = shared.Array ? 14 : 10;
    const std::size_t size = Read16(data, at - 2);
    if (at <= data.size()) {
        shared.Rgce.assign(data.substr(at, std::min(size, data.size() - at)));
        shared.Rgcb.assign(data.substr(std::min(data.size(), at + size)));
    }
    const std::pair<std::uint16_t, std::uint16_t> anchor{shared.FirstRow, shared.FirstCol};
    mShared[anchor] = std::move(shared);
}

// MS-XLS Row
void SheetPartWriter::RowRecord(const Record& record) {
    const std::string_view data = record.Data;
    RowInfo& row = mRows[Read16(data, 0)];
    row.Present = true;
    row.Height = Read16(data, 6) & 0x7FFF;
    const std::uint8_t flags = Read8(data, 12);
    row.Hidden = (flags & 0x20) != 0;
    row.CustomHeight = (flags & 0x40) != 0;
    row.Formatted = (flags & 0x80) != 0;
    row.Xf = Read16(data, 14) & 0x0FFF;
}

// MS-XLS 2.4.53 ColInfo
void SheetPartWriter::ColInfoRecord(const Record& record) {
    const std::string_view data = record.Data;
    ColumnInfo column;
    column.First = Read16(data, 0);
    column.Last = Read16(data, 2);
    column.Width = Read16(data, 4);
    column.Xf = Read16(data, 6);
    column.Flags = Read16(data, 8);
    if (column.First <= 255 && column.Last >= column.First) {
        mColumnInfo.push_back(column);
    }
}

// MS-XLS DefaultRowHeight
void SheetPartWriter::DefaultRowHeightRecord(const Record& record) {
    mDefaultRowHeight = Read16(record.Data, 2) / 20.0;
}

// MS-XLS 2.4.89 DefColWidth
void SheetPartWriter::DefColWidthRecord(const Record& record) {
    mDefColWidth = Read16(record.Data, 0);
}

// MS-XLS StandardWidth
void SheetPartWriter::StandardWidthRecord(const Record& record) {
    mStandardWidth = Read16(record.Data, 0);
}

// MS-XLS MergeCells
void SheetPartWriter::MergedCellsRecord(const Record& record) {
    for (const CellRange& range : ReadRanges(record.Data, 0)) {
        if (range.FirstCol > 255 || range.LastCol > 255) {
            continue;
        }
        mMergeXml += "<mergeCell ref=\"" + A1(range.FirstRow, range.FirstCol) + ":" +
                     A1(range.LastRow, range.LastCol) + "\"/>";
        ++mMergeCount;
    }
}

// MS-XLS Window2
void SheetPartWriter::Window2Record(const Record& record) {
    mWindowFlags = Read16(record.Data, 0);
    mHasWindow = true;
}

// MS-XLS Scl: the zoom, as a fraction.
void SheetPartWriter::SclRecord(const Record& record) {
    const std::uint16_t numerator = Read16(record.Data, 0);
    const std::uint16_t denominator = Read16(record.Data, 2);
    if (denominator != 0) {
        mZoom = numerator * 100u / denominator;
    }
}

// MS-XLS 2.4.8 AutoFilterInfo
void SheetPartWriter::AutoFilterInfoRecord(const Record&) {
    mAutoFilter = true;
}

// MS-XLS Pane
void SheetPartWriter::PaneRecord(const Record& record) {
    mSplit = std::make_pair(Read16(record.Data, 0), Read16(record.Data, 2));
}

// MS-XLS Protect
void SheetPartWriter::ProtectRecord(const Record& record) {
    mProtected = Read16(record.Data, 0) != 0;
}

// MS-XLS SxView: a pivot table's place on the sheet.
void SheetPartWriter::SxViewRecord(const Record& record) {
    const std::string_view data = record.Data;
    if (Read16(data, 4) <= 255 && Read16(data, 6) <= 255) {
        mPivotRanges.push_back(A1(Read16(data, 0), Read16(data, 4)) + ":" +
                               A1(Read16(data, 2), Read16(data, 6)));
    }
}

// MS-XLS CondFmt and 2.4.42 CF
void SheetPartWriter::ConditionalFormatRecord(const Record& record) {
    mConditional.Add(record, mGlobals, mContext);
}

// MS-XLS Dv: flags, four strings (prompt and error titles and texts), two formulas, then the
// cells it covers.
void SheetPartWriter::DvRecord(const Record& record) {
    static constexpr std::string_view kTypes[] = {"",     "whole", "decimal",    "list",
                                                  "date", "time",  "textLength", "custom"};
    const std::string_view data = record.Data;
    const std::uint32_t flags = Read32(data, 0);
    StringCursor cursor(data, &record.Continues, 4);
    BiffString ignored;
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) {
        ok = cursor.Read(ignored);
    }
    std::size_t at = cursor.At();
    for (int k = 0; k < 2 && ok; ++k) {
        const std::size_t size = Read16(data, at);
        ok = at + 4 <= data.size() && size <= data.size() - at - 4;
        at += 4 + size;
    }
    // A list that claims more ranges than the record holds is damaged: none is read.
    const std::vector<CellRange> ranges = ReadRanges(data, at);
    if (!ok || ranges.size() < Read16(data, at)) {
        return;
    }
    std::string sqref;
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
        return;
    }
    mValidationXml += "<dataValidation";
    if (const std::uint32_t type = flags & 0x0F; type > 0 && type < std::size(kTypes)) {
        mValidationXml += " type=\"" + std::string(kTypes[type]) + "\"";
    }
    mValidationXml += " sqref=\"" + sqref + "\"/>";
    ++mValidationCount;
}

// MS-XLS HLink
void SheetPartWriter::HLinkRecord(const Record& record) {
    const std::optional<Hyperlink> link = ReadHyperlink(record.Data);
    if (!link || link->FirstRow > link->LastRow || link->FirstCol > link->LastCol ||
        link->LastCol > 255) {
        return;
    }
    mLinkXml += "<hyperlink ref=\"";
    AppendA1Range(mLinkXml, link->FirstRow, link->FirstCol, link->LastRow, link->LastCol);
    mLinkXml += '"';
    if (!link->Target.empty()) {
        mLinkTargets.push_back(link->Target);
        mLinkXml += " r:id=\"rIdH" + std::to_string(mLinkTargets.size()) + "\"";
    }
    if (!link->Location.empty()) {
        mLinkXml += " location=\"";
        AppendXmlEscaped(mLinkXml, link->Location, XmlEscaping::PackagePart);
        mLinkXml += '"';
    }
    mLinkXml += "/>";
}

const SheetPartWriter::Decoding* SheetPartWriter::DecodingOf(std::uint16_t type) {
    // The decoder of each record type a worksheet's part is made of, and the length of the
    // fixed fields it reads: a shorter record is stepped over (RecordFields.h).
    using W = SheetPartWriter;
    static constexpr Decoding kDecodings[] = {
        {RecordType::Number, 14, &W::NumberRecord},
        {RecordType::Rk, 10, &W::RkRecord},
        {RecordType::LabelSst, 10, &W::LabelSstRecord},
        {RecordType::BoolErr, 8, &W::BoolErrRecord},
        {RecordType::Blank, 6, &W::BlankRecord},
        {RecordType::Label, 6, &W::LabelRecord},
        {RecordType::MulRk, 6, &W::MultipleCellsRecord},
        {RecordType::MulBlank, 6, &W::MultipleCellsRecord},
        {RecordType::Formula, 22, &W::Formula},
        {RecordType::ShrFmla, 6, &W::SharedFormulaRecord},
        {RecordType::Array, 6, &W::SharedFormulaRecord},
        {RecordType::Row, 16, &W::RowRecord},
        {RecordType::ColInfo, 10, &W::ColInfoRecord},
        {RecordType::DefaultRowHeight, 4, &W::DefaultRowHeightRecord},
        {RecordType::DefColWidth, 2, &W::DefColWidthRecord},
        {RecordType::StandardWidth, 2, &W::StandardWidthRecord},
        {RecordType::MergedCells, 0, &W::MergedCellsRecord},
        {RecordType::Window2, 2, &W::Window2Record},
        {RecordType::Scl, 4, &W::SclRecord},
        {RecordType::AutoFilterInfo, 0, &W::AutoFilterInfoRecord},
        {RecordType::Pane, 4, &W::PaneRecord},
        {RecordType::Protect, 2, &W::ProtectRecord},
        {RecordType::Obj, 0, &W::ObjRecord}, // its fields lie in sub-records, looked for
        {RecordType::Txo, 14, &W::TxoRecord},
        {RecordType::Note, 8, &W::NoteRecord},
        {RecordType::SxView, 8, &W::SxViewRecord},
        {RecordType::CondFmt, 0, &W::ConditionalFormatRecord},
        {RecordType::Cf, 6, &W::ConditionalFormatRecord},
        {RecordType::Dv, 4, &W::DvRecord},
        {RecordType::HLink, 0, &W::HLinkRecord},
        {RecordType::Setup, kSetupSize, &W::SetupRecord},
        {RecordType::Header, 0, &W::HeaderFooterRecord},
        {RecordType::Footer, 0, &W::HeaderFooterRecord},
        {RecordType::LeftMargin, 8, &W::MarginRecord},
        {RecordType::RightMargin, 8, &W::MarginRecord},
        {RecordType::TopMargin, 8, &W::MarginRecord},
        {RecordType::BottomMargin, 8, &W::MarginRecord},
        {RecordType::HCenter, 2, &W::PrintFlagRecord},
        {RecordType::VCenter, 2, &W::PrintFlagRecord},
        {RecordType::PrintGridlines, 2, &W::PrintFlagRecord},
        {RecordType::PrintHeaders, 2, &W::PrintFlagRecord},
        {RecordType::HorizontalPageBreaks, 0, &W::PageBreaksRecord},
        {RecordType::VerticalPageBreaks, 0, &W::PageBreaksRecord},
        {RecordType::WsBool, 2, &W::WsBoolRecord},
    };
    // By record type: those of a worksheet are all below kTypeCount.
    static const std::array<const Decoding*, kTypeCount> byType = [] {
        std::array<const Decoding*, kTypeCount> table{};
        for (const Decoding& decoding : kDecodings) {
            table.at(decoding.Type) = &decoding;
        }
        return table;
    }();
    return type < kTypeCount ? byType[type] : nullptr;
}

void SheetPartWriter::Handle(const Record& record) {
    if (mPending) {
        if (record.Type == RecordType::ShrFmla || record.Type == RecordType::Array) {
            // Belongs to the formula waiting: read it, then the formula can be written.
        } else if (record.Type == RecordType::String) {
            const std::string text = TextAt(record.Data, record.Continues, 0);
            FlushPendingFormula(&text);
            return;
        } else {
            FlushPendingFormula(nullptr);
        }
    }
    const Decoding* decoding = DecodingOf(record.Type);
    if (decoding && record.Data.size() >= decoding->FixedSize) {
        (this->*decoding->Decode)(record);
    }
}

} // namespace vellorin::xls
