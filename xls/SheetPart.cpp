#include "SheetPart.h"

#include "BiffNames.h"
#include "BiffString.h"
#include "ConditionalFormats.h"
#include "HugePages.h"
#include "Hyperlink.h"
#include "RecordReader.h"
#include "RecordTypes.h"
#include "SheetParts.h"
#include "XlsError.h"
#include "XmlText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <span>

namespace vellorin::xls {

namespace {

constexpr std::uint16_t kWorksheetBof = 0x0010;

// A cell's error as Excel shows it; a code BIFF8 does not define shows #N/A.
std::string CellError(std::uint8_t code) {
    const std::string_view text = ErrorText(code);
    return std::string(text.empty() ? "#N/A" : text);
}

void AppendNumber(std::string& out, std::size_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Numbers as Excel writes them in a package: 17 significant digits.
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

// An RK number stored in hundredths is the decimal it spells, as Excel reads it; the others
// are doubles like any.
std::string RkText(std::uint32_t rk) {
    const double value = RkValue(rk);
    if ((rk & 1) == 0 || !std::isfinite(value)) {
        return NumberText(value);
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::span<const std::uint8_t> Bytes(std::string_view data, std::size_t at, std::size_t size) {
    if (at > data.size()) {
        return {};
    }
    size = std::min(size, data.size() - at);
    return {reinterpret_cast<const std::uint8_t*>(data.data() + at), size};
}

struct RowInfo {
    bool Present = false;
    std::uint16_t Height = 0; // twips
    bool CustomHeight = false;
    bool Hidden = false;
    bool Formatted = false;
    std::uint16_t Xf = 0;
};

struct SharedFormula {
    std::uint16_t FirstRow, LastRow;
    std::uint8_t FirstCol, LastCol;
    std::string Rgce, Rgcb;
    bool Array = false;
};

class SheetWriter {
public:
    SheetWriter(const Globals& globals, std::size_t sheetIndex,
                const std::vector<std::size_t>& cellXf)
        : mGlobals(globals), mCellXf(cellXf) {
        mContext = globals.Formulas;
        mContext.CurrentSheet = static_cast<int>(sheetIndex);
    }

    void Handle(const Record& record);
    SheetPartResult Finish();
    // Room for the cells of a substream of `bytes`: address space, touched as it is written.
    void ReserveCells(std::uint64_t bytes) {
        if (bytes < (std::uint64_t{1} << 30)) {
            ReserveLarge(mCellText, 3 * static_cast<std::size_t>(bytes));
            // Its fresh pages are made ready on another thread as the cells are written.
            mCellWarmer.emplace(mCellText.data(), mCellText.capacity(), kWarmAhead);
        }
    }

private:
    std::string& Cell(std::uint16_t row, std::uint16_t col, std::uint16_t xf,
                      std::string_view type);
    void CloseCell(std::string& out, std::string_view value);
    void Formula(const Record& record);
    void FlushPendingFormula(const std::string* cachedString);
    std::optional<std::string> Decode(std::string_view rgce, std::string_view rgcb,
                                      std::uint16_t row, std::uint16_t col, FormulaKind kind);

    const Globals& mGlobals;
    const std::vector<std::size_t>& mCellXf;
    FormulaContext mContext;

    std::map<std::uint32_t, RowInfo> mRows;
    // The <c> elements in the order they come, in one text; each stretch of it holds cells
    // of one row. Cells come row by row, so a row is mostly one stretch, and the rows'
    // stretches come in order.
    struct Stretch {
        std::uint32_t Row = 0;
        std::size_t Begin = 0, End = 0;
    };
    std::string mCellText;
    std::vector<Stretch> mStretches;
    static constexpr std::size_t kWarmAhead = std::size_t{8} << 20;
    std::optional<PageWarmer> mCellWarmer;
    std::map<std::pair<std::uint16_t, std::uint16_t>, SharedFormula> mShared; // by anchor
    std::string mMergeXml;
    std::size_t mMergeCount = 0;

    // A FORMULA record waits for the SHRFMLA, ARRAY or STRING records that follow it.
    struct PendingFormula {
        std::uint16_t Row = 0, Col = 0, Xf = 0;
        std::string Rgce, Rgcb;
        std::string Value; // cached number, or the type of the cached value below
        std::string Type;  // "" number, "b", "e", "str"
        bool WantsString = false;
    };
    std::optional<PendingFormula> mPending;

    struct ColumnInfo {
        std::uint16_t First = 0, Last = 0, Width = 0, Xf = 0, Flags = 0;
    };
    std::vector<ColumnInfo> mColumnInfo;
    std::string Columns(double& defaultWidth) const;
    double mDefaultRowHeight = -1;
    std::optional<std::uint16_t> mDefColWidth, mStandardWidth;
    std::uint16_t mWindowFlags = 0x06B6;
    bool mHasWindow = false;
    std::uint32_t mZoom = 100;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> mSplit;
    bool mProtected = false;
    bool mAutoFilter = false; // AUTOFILTERINFO: the range is the sheet's _FilterDatabase name
    std::string AutoFilterRange() const;
    ConditionalFormatReader mConditional;
    std::size_t mCharts = 0, mPictures = 0;
    std::vector<std::string> mPivotRanges;
    // Comments: NOTE records name the cell, the author and the OBJ whose TXO holds the text.
    struct Note {
        std::uint16_t Row = 0, Col = 0, Object = 0;
        std::string Author;
    };
    std::vector<Note> mNotes;
    std::map<std::uint16_t, std::string> mNoteTexts; // by OBJ id
    std::optional<std::uint16_t> mCommentObject;     // the comment OBJ last read
    std::string CommentsPart() const;
    std::string mValidationXml; // <dataValidation> elements
    std::size_t mValidationCount = 0;
    std::string mLinkXml;                  // <hyperlink> elements
    std::vector<std::string> mLinkTargets; // their targets outside the workbook
};

std::string& SheetWriter::Cell(std::uint16_t row, std::uint16_t col, std::uint16_t xf,
                               std::string_view type) {
    if (mStretches.empty() || mStretches.back().Row != row) {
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

void SheetWriter::CloseCell(std::string& out, std::string_view value) {
    if (!value.empty()) {
        out += "<v>";
        out += value;
        out += "</v>";
    }
    out += "</c>";
}

std::optional<std::string> SheetWriter::Decode(std::string_view rgce, std::string_view rgcb,
                                               std::uint16_t row, std::uint16_t col,
                                               FormulaKind kind) {
    mContext.Kind = kind;
    try {
        return DecodeFormula(Bytes(rgce, 0, rgce.size()), Bytes(rgcb, 0, rgcb.size()), row, col,
                             mContext);
    } catch (const XlsError&) {
        return std::nullopt; // the cell keeps its value
    }
}

void SheetWriter::Formula(const Record& record) {
    const std::string_view data = record.Data;
    if (data.size() < 22) {
        return;
    }
    PendingFormula formula;
    formula.Row = Read16(data, 0);
    formula.Col = Read16(data, 2);
    formula.Xf = Read16(data, 4);
    if (Read16(data, 12) == 0xFFFF) {
        switch (Read8(data, 6)) {
        case 0:
            formula.Type = "str";
            formula.WantsString = true;
            break;
        case 1:
            formula.Type = "b";
            formula.Value = Read8(data, 8) ? "1" : "0";
            break;
        case 2:
            formula.Type = "e";
            formula.Value = CellError(Read8(data, 8));
            break;
        default:
            formula.Type = "str";
            break;
        }
    } else {
        formula.Value = NumberText(ReadDouble(data, 6));
    }
    const std::size_t size = Read16(data, 20);
    formula.Rgce.assign(data.substr(22, std::min(size, data.size() - 22)));
    formula.Rgcb.assign(data.substr(std::min(data.size(), 22 + size)));
    mPending = std::move(formula);
}

void SheetWriter::FlushPendingFormula(const std::string* cachedString) {
    if (!mPending) {
        return;
    }
    PendingFormula formula = std::move(*mPending);
    mPending.reset();
    std::string value = formula.Value;
    if (cachedString) {
        value = XmlText(*cachedString);
    }
    std::string text;
    std::string arrayRef;
    const auto anchor = [&]() -> std::optional<FormulaAnchor> {
        try {
            return FindFormulaAnchor(Bytes(formula.Rgce, 0, formula.Rgce.size()));
        } catch (const XlsError&) {
            return std::nullopt;
        }
    }();
    if (anchor) {
        const auto found = mShared.find({anchor->Row, anchor->Col});
        if (!anchor->Table && found != mShared.end()) {
            const SharedFormula& shared = found->second;
            if (shared.Array) {
                if (anchor->Row == formula.Row && anchor->Col == formula.Col) {
                    if (auto decoded = Decode(shared.Rgce, shared.Rgcb, formula.Row, formula.Col,
                                              FormulaKind::Array)) {
                        text = *decoded;
                        AppendA1Range(arrayRef, shared.FirstRow, shared.FirstCol, shared.LastRow,
                                      shared.LastCol);
                    }
                }
            } else if (auto decoded = Decode(shared.Rgce, shared.Rgcb, formula.Row, formula.Col,
                                             FormulaKind::Shared)) {
                text = *decoded;
            }
        }
    } else if (auto decoded = Decode(formula.Rgce, formula.Rgcb, formula.Row, formula.Col,
                                     FormulaKind::Cell)) {
        text = *decoded;
    }
    std::string& out = Cell(formula.Row, formula.Col, formula.Xf,
                            formula.Type == "str" && !text.empty() ? "str"
                            : formula.Type == "str"                ? "inlineStr"
                                                                   : formula.Type);
    if (!text.empty()) {
        out += arrayRef.empty() ? "<f>" : "<f t=\"array\" ref=\"" + arrayRef + "\">";
        AppendXmlText(out, text);
        out += "</f>";
        CloseCell(out, formula.Type == "str" ? value : formula.Value);
    } else if (formula.Type == "str") {
        out += "<is><t>" + value + "</t></is></c>";
    } else {
        CloseCell(out, formula.Value);
    }
}

void SheetWriter::Handle(const Record& record) {
    const std::string_view data = record.Data;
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
            const bool error = Read8(data, 7) != 0;
            CloseCell(Cell(row, col, xf, error ? "e" : "b"),
                      error ? CellError(Read8(data, 6)) : (Read8(data, 6) ? "1" : "0"));
        } else if (record.Type == RecordType::Blank) {
            CloseCell(Cell(row, col, xf, ""), "");
        } else {
            Cell(row, col, xf, "inlineStr") +=
                "<is><t>" + XmlText(TextAt(data, record.Continues, 6)) + "</t></is></c>";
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
        const std::size_t width = record.Type == RecordType::MulRk ? 6 : 2;
        const std::size_t count = (data.size() - 6) / width;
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
        const std::size_t at = shared.Array ? 14 : 10;
        const std::size_t size = Read16(data, at - 2);
        if (at <= data.size()) {
            shared.Rgce.assign(data.substr(at, std::min(size, data.size() - at)));
            shared.Rgcb.assign(data.substr(std::min(data.size(), at + size)));
        }
        const std::pair<std::uint16_t, std::uint16_t> anchor{shared.FirstRow, shared.FirstCol};
        mShared[anchor] = std::move(shared);
        break;
    }
    case RecordType::Row: {
        if (data.size() < 16) {
            return;
        }
        RowInfo& row = mRows[Read16(data, 0)];
        row.Present = true;
        const std::uint16_t height = Read16(data, 6);
        row.Height = height & 0x7FFF;
        const std::uint8_t flags = Read8(data, 12);
        row.Hidden = (flags & 0x20) != 0;
        row.CustomHeight = (flags & 0x40) != 0;
        row.Formatted = (flags & 0x80) != 0;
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
        if (column.First <= 255 && column.Last >= column.First) {
            mColumnInfo.push_back(column);
        }
        break;
    }
    case RecordType::DefaultRowHeight:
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
        // The first sub-record (ftCmo) names the object's type.
        mCommentObject.reset();
        if (Read16(data, 0) == 0x15) {
            const std::uint16_t type = Read16(data, 4);
            mCharts += type == 5 ? 1 : 0;
            mPictures += type == 8 ? 1 : 0;
            if (type == 0x19) {
                mCommentObject = Read16(data, 6);
            }
        }
        break;
    case RecordType::Txo: {
        // The text follows in the CONTINUE records joined to the TXO, then its runs.
        if (!mCommentObject || record.Continues.empty() || data.size() < 14) {
            break;
        }
        BiffString text;
        StringCursor cursor(data, &record.Continues, record.Continues.front());
        if (cursor.ReadCharacters(text, Read16(data, 10))) {
            mNoteTexts[*mCommentObject] = std::move(text.Text);
        }
        mCommentObject.reset();
        break;
    }
    case RecordType::Note: {
        Note note;
        note.Row = Read16(data, 0);
        note.Col = Read16(data, 2);
        note.Object = Read16(data, 6);
        BiffString author;
        StringCursor cursor(data, &record.Continues, 8);
        if (data.size() >= 8 && note.Col <= 255 && cursor.Read(author)) {
            note.Author = std::move(author.Text);
            mNotes.push_back(std::move(note));
        }
        break;
    }
    case RecordType::SxView:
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
            break;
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
            break;
        }
        mValidationXml += "<dataValidation";
        if (const std::uint32_t type = flags & 0x0F; type > 0 && type < std::size(kTypes)) {
            mValidationXml += " type=\"" + std::string(kTypes[type]) + "\"";
        }
        mValidationXml += " sqref=\"" + sqref + "\"/>";
        ++mValidationCount;
        break;
    }
    case RecordType::HLink: {
        const std::optional<Hyperlink> link = ReadHyperlink(data);
        if (!link || link->FirstRow > link->LastRow || link->FirstCol > link->LastCol ||
            link->LastCol > 255) {
            break;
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
            AppendXmlText(mLinkXml, link->Location);
            mLinkXml += '"';
        }
        mLinkXml += "/>";
        break;
    }
    default:
        break;
    }
}

// The comments part of the NOTE records whose text was found, with their authors.
std::string SheetWriter::CommentsPart() const {
    std::vector<std::string> authors;
    std::map<std::string, std::size_t> authorIds;
    std::string list;
    for (const Note& note : mNotes) {
        const auto text = mNoteTexts.find(note.Object);
        if (text == mNoteTexts.end()) {
            continue;
        }
        const auto [author, added] = authorIds.emplace(note.Author, authors.size());
        if (added) {
            authors.push_back(note.Author);
        }
        list += "<comment ref=\"" + A1(note.Row, note.Col) + "\" authorId=\"" +
                std::to_string(author->second) + "\"><text><r><t xml:space=\"preserve\">";
        AppendXmlText(list, text->second);
        list += "</t></r></text></comment>";
    }
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<comments "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>";
    for (const std::string& author : authors) {
        out += "<author>";
        AppendXmlText(out, author);
        out += "</author>";
    }
    out += "</authors><commentList>" + list + "</commentList></comments>";
    return out;
}

// Excel reads the widths of a binary workbook's columns this way: STANDARDWIDTH, or a
// COLINFO that reaches the last column, is the sheet's default width; without either it is
// the standard 8.43 characters. Columns without a COLINFO of their own take the DEFCOLWIDTH
// characters with their padding, rounded up to whole 8 pixels, and that can differ from the
// default.
std::string SheetWriter::Columns(double& defaultWidth) const {
    const std::uint16_t fontSize = mGlobals.Fonts.empty() ? 200 : mGlobals.Fonts.front().Height;
    const double digit = xlsx::MaxDigitWidth(fontSize / 20.0, false);
    const auto withPadding = [digit](double characters) {
        return std::trunc((characters * digit + 5) / digit * 256) / 256;
    };
    std::optional<double> standard;
    if (mStandardWidth) {
        standard = *mStandardWidth / 256.0;
    }
    std::vector<const ColumnInfo*> byColumn(256, nullptr);
    for (const ColumnInfo& column : mColumnInfo) {
        if (column.Last >= 255 && !standard) {
            standard = column.Width / 256.0;
        }
        for (std::uint32_t c = column.First; c <= std::min<std::uint32_t>(column.Last, 255); ++c) {
            byColumn[c] = &column;
        }
    }
    defaultWidth = standard ? *standard : withPadding(2158 / 256.0);
    const double unsetPixels = std::ceil((mDefColWidth.value_or(8) * digit + 5) / 8) * 8;
    const double unsetWidth = unsetPixels / digit;
    std::string out;
    const auto write = [&](std::uint32_t first, std::uint32_t last, const ColumnInfo* info) {
        out += "<col min=\"" + std::to_string(first + 1) + "\" max=\"" + std::to_string(last + 1) +
               "\"";
        if (!info) {
            out += " width=\"" + NumberText(unsetWidth) + "\"/>";
            return;
        }
        out += " width=\"" + NumberText(info->Width / 256.0) + "\"";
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
std::string SheetWriter::AutoFilterRange() const {
    for (const NameRecord& name : mGlobals.Names) {
        if (name.Name != "_xlnm._FilterDatabase" || name.Sheet != mContext.CurrentSheet ||
            name.Rgce.empty()) {
            continue;
        }
        const std::string_view rgce = name.Rgce;
        const std::uint8_t ptg = static_cast<std::uint8_t>(rgce[0]) & 0x1F;
        std::string range;
        if (ptg == 0x1B && rgce.size() >= 11) { // PtgArea3d: ixti, rows, columns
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

SheetPartResult SheetWriter::Finish() {
    FlushPendingFormula(nullptr);
    SheetPartResult result;
    std::string& out = result.Xml;
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    out += "<sheetViews><sheetView workbookViewId=\"0\"";
    if (mHasWindow) {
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
    const double defaultHeight = mDefaultRowHeight >= 0 ? mDefaultRowHeight : 12.75;
    out += " defaultRowHeight=\"" + NumberText(defaultHeight) + "\"/>";
    if (!columns.empty()) {
        out += "<cols>" + columns + "</cols>";
    }
    // The part is written in room reserved once: the cells' text and the row tags around it.
    mCellWarmer.reset();
    if (!mStretches.empty()) {
        mStretches.back().End = mCellText.size();
    }
    // Cells of a row that came apart are put together, each row's in the order they came.
    const auto byRow = [](const Stretch& a, const Stretch& b) { return a.Row < b.Row; };
    const bool inOrder = std::is_sorted(mStretches.begin(), mStretches.end(), byRow);
    if (!inOrder) {
        std::stable_sort(mStretches.begin(), mStretches.end(), byRow);
    }
    const std::string head = std::move(out);
    ReserveLarge(out, head.size() + mCellText.size() + mMergeXml.size() + 4096 +
                          (mStretches.size() + mRows.size()) * 96);
    out += head;
    const PageWarmer warmer(out.data(), out.capacity(), out.capacity());
    out += "<sheetData>";
    auto cells = mStretches.begin();
    auto rows = mRows.begin();
    const std::string_view cellText = mCellText;
    std::size_t released = 0;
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
        out += "<row r=\"" + std::to_string(row + 1) + "\"";
        if (info) {
            const double height = info->Height / 20.0;
            if (info->CustomHeight || height != defaultHeight) {
                out += " ht=\"" + NumberText(height) + "\"";
            }
            if (info->CustomHeight) {
                out += " customHeight=\"1\"";
            }
            if (info->Hidden) {
                out += " hidden=\"1\"";
            }
            if (info->Formatted) {
                const std::size_t style = info->Xf < mCellXf.size() ? mCellXf[info->Xf] : 0;
                out += " s=\"" + std::to_string(style) + "\" customFormat=\"1\"";
            }
        }
        if (cells != mStretches.end() && cells->Row == row) {
            out += '>';
            for (; cells != mStretches.end() && cells->Row == row; ++cells) {
                out += cellText.substr(cells->Begin, cells->End - cells->Begin);
            }
            // Cells copied in the order they were written are given back as they go.
            constexpr std::size_t kReleaseStep = std::size_t{4} << 20;
            if (inOrder && cells != mStretches.end() && cells->Begin >= released + kReleaseStep) {
                ReleasePages(mCellText.data() + released, cells->Begin - released);
                released = cells->Begin;
            }
            out += "</row>";
        } else {
            out += "/>";
        }
    }
    std::string().swap(mCellText);
    mStretches = {};
    out += "</sheetData>";
    if (mProtected) {
        out += "<sheetProtection sheet=\"1\"/>";
    }
    if (const std::string range = mAutoFilter ? AutoFilterRange() : ""; !range.empty()) {
        out += "<autoFilter ref=\"" + range + "\"/>";
    }
    if (mMergeCount > 0) {
        out += "<mergeCells count=\"" + std::to_string(mMergeCount) + "\">" + mMergeXml +
               "</mergeCells>";
    }
    out += mConditional.Xml();
    if (mValidationCount > 0) {
        out += "<dataValidations count=\"" + std::to_string(mValidationCount) + "\">" +
               mValidationXml + "</dataValidations>";
    }
    if (!mLinkXml.empty()) {
        out += "<hyperlinks>" + mLinkXml + "</hyperlinks>";
        result.HyperlinkTargets = std::move(mLinkTargets);
    }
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
    out += "</worksheet>";
    return result;
}

} // namespace

SheetPeek PeekSheet(const CompoundFile& file, const SheetEntry& sheet,
                    const std::string& fileName) {
    SheetPeek peek;
    if (sheet.Kind != 0) {
        peek.Worksheet = false;
        return peek;
    }
    RecordReader reader(file, sheet.Offset, fileName, 4096);
    Record record;
    // The protection flag and the dialog flag come before the cells: a few records suffice.
    for (int k = 0; k < 4096 && reader.Next(record); ++k) {
        if (k == 0 && record.Type == RecordType::Bof && Read16(record.Data, 2) != kWorksheetBof) {
            peek.Worksheet = false;
            return peek;
        }
        if (record.Type == RecordType::WsBool && (Read16(record.Data, 0) & 0x0010)) {
            peek.Worksheet = false; // a dialog sheet
        } else if (record.Type == RecordType::Protect) {
            peek.Protected = Read16(record.Data, 0) != 0;
        } else if (record.Type == RecordType::Dimensions || record.Type == RecordType::Eof ||
                   record.Type == RecordType::Row || record.Type == RecordType::Bof) {
            if (record.Type != RecordType::Bof || k > 0) {
                break;
            }
        }
    }
    return peek;
}

SheetPartResult WriteSheetPart(const CompoundFile& file, const Globals& globals,
                               std::size_t sheetIndex, const std::vector<std::size_t>& cellXf,
                               const std::string& fileName) {
    const SheetEntry& sheet = globals.Sheets.at(sheetIndex);
    if (sheet.Offset >= file.StreamSize()) {
        throw XlsError(fileName + ": sheet \"" + sheet.Name +
                       "\" starts past the end of the workbook stream");
    }
    RecordReader reader(file, sheet.Offset, fileName);
    Record record;
    if (!reader.Next(record) || record.Type != RecordType::Bof) {
        throw XlsError(fileName + ": sheet \"" + sheet.Name +
                       "\" does not start with a BOF record");
    }
    SheetWriter writer(globals, sheetIndex, cellXf);
    // The substream runs to the next one, or to the end of the stream.
    std::uint64_t end = file.StreamSize();
    for (const SheetEntry& other : globals.Sheets) {
        if (other.Offset > sheet.Offset && other.Offset < end) {
            end = other.Offset;
        }
    }
    writer.ReserveCells(end - sheet.Offset);
    int depth = 1;
    while (depth > 0 && reader.NextJoined(record)) {
        if (record.Type == RecordType::Bof) {
            ++depth; // an embedded chart's substream
            continue;
        }
        if (record.Type == RecordType::Eof) {
            --depth;
            continue;
        }
        if (depth == 1) {
            writer.Handle(record);
        }
    }
    return writer.Finish();
}

} // namespace vellorin::xls
