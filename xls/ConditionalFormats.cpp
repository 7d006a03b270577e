/*
 * Turns a worksheet's CONDFMT and CF records into .xlsx conditionalFormatting XML and the matching
 * list of differential formats. Add is fed records in stream order. A CONDFMT record closes any
 * open block and opens one for its ranges. Each CF record after it adds a cfRule and a <dxf>, and
 * the rule's dxfId is the position of that <dxf> in mDxfs. Differential parses the CF record's
 * format block and reports where the formulas begin, and those formulas are decoded as if written
 * in the block's first cell. The XML, the dxf list, the dxf count and the priority counter build
 * up across every block of the sheet.
 */
#include "ConditionalFormats.h"

#include "BiffNames.h"
#include "RecordTypes.h"
#include "StylesPart.h"
#include "XlsError.h"
#include "XmlEscape.h"

#include <array>
#include <span>
#include <string_view>

namespace vellorin::xls {

namespace {

// Indexed directly by the CF record's operator byte, so entry 0 is a blank that Add rejects and
// the valid operators are 1 to 8.
constexpr std::array<std::string_view, 9> kOperators = {"",
                                                        "between",
                                                        "notBetween",
                                                        "equal",
                                                        "notEqual",
                                                        "greaterThan",
                                                        "lessThan",
                                                        "greaterThanOrEqual",
                                                        "lessThanOrEqual"};

// The DXFN of a CF record (at `at`) as an .xlsx <dxf>; `end` is set past it.
std::string Differential(std::string_view data, std::size_t at, std::size_t& end) {
    // Bits 25 to 30 say which parts follow, in the order they are read below. Bits 10 to 13 and 16
    // to 18 mark border edges and fill pieces as unset.
    const std::uint32_t flags = Read32(data, at);
    const std::uint16_t more = Read16(data, at + 4);
    std::size_t p = at + 6;
    std::string font, number, fill, border;
    if (flags & (1u << 25)) { // number format
        // Bit 0 of the second word means the number format is stored as a string with a 16-bit
        // size ahead of it, not as a built-in id.
        if (more & 1) {
            const std::size_t size = Read16(data, p);
            StringCursor cursor(data, nullptr, p + 2);
            BiffString code;
            if (cursor.Read(code)) {
                // Every custom code gets the same numFmtId, whatever the record holds.
                number = "<numFmt numFmtId=\"200\" formatCode=\"" +
                         XmlEscaped(code.Text, XmlEscaping::PackagePart) + "\"/>";
            }
            // The stored size is trusted to step over the string even when reading it failed.
            // Taking at least 2 keeps p moving past the size field.
            p += std::max<std::size_t>(size, 2);
        } else {
            // The built-in id is the byte after the first one of this 2-byte part.
            number = "<numFmt numFmtId=\"" + std::to_string(Read8(data, p + 1)) + "\"/>";
            p += 2;
        }
    }
    if (flags & (1u << 26)) { // font
        // The font part is 118 bytes and is read at fixed offsets from its start. The *Unset
        // fields are zero when the matching property is set.
        const std::uint32_t height = Read32(data, p + 64);
        const std::uint32_t style = Read32(data, p + 68);
        const std::uint16_t weight = Read16(data, p + 72);
        const std::uint16_t script = Read16(data, p + 74);
        const std::uint8_t underline = Read8(data, p + 76);
        const std::uint32_t colour = Read32(data, p + 80);
        const std::uint32_t styleUnset = Read32(data, p + 88);
        const std::uint32_t scriptUnset = Read32(data, p + 92);
        const std::uint32_t underlineUnset = Read32(data, p + 96);
        const std::uint32_t weightUnset = Read32(data, p + 100);
        // A weight of 700 or more is written as bold. For example, 400 writes nothing and 700
        // writes <b/>.
        if (weightUnset == 0 && weight >= 700) {
            font += "<b/>";
        }
        if (!(styleUnset & 2) && (style & 2)) {
            font += "<i/>";
        }
        if (!(styleUnset & 0x80) && (style & 0x80)) {
            font += "<strike/>";
        }
        if (underlineUnset == 0 && underline != 0) {
            // An underline value of 2 is double, and any other non-zero value is a single
            // underline.
            font += underline == 2 ? "<u val=\"double\"/>" : "<u/>";
        }
        if (scriptUnset == 0 && (script == 1 || script == 2)) {
            font +=
                script == 1 ? "<vertAlign val=\"superscript\"/>" : "<vertAlign val=\"subscript\"/>";
        }
        // Height is in twentieths of a point and 0xFFFFFFFF means none. For example, 240 gives 240
        // / 20.0 = 12, and %g writes it as "12".
        if (height != 0xFFFFFFFFu && height > 0 && height < 0x8000) {
            char size[32];
            std::snprintf(size, sizeof size, "%g", height / 20.0);
            font += "<sz val=\"" + std::string(size) + "\"/>";
        }
        // Only colours below 64 become a <color>, and 0xFFFFFFFF means none.
        if (colour != 0xFFFFFFFFu && colour < 64) {
            font += "<color" + ColourAttributes(static_cast<std::uint16_t>(colour)) + "/>";
        }
        if (!font.empty()) {
            font = "<font>" + font + "</font>";
        }
        p += 118;
    }
    if (flags & (1u << 27)) { // alignment
        // Alignment is not written to the dxf, but its 8 bytes are stepped over so later parts are
        // read at the right offset.
        p += 8;
    }
    if (flags & (1u << 28)) { // border
        const std::uint32_t lines = Read32(data, p);
        const std::uint32_t colours = Read32(data, p + 4);
        const auto edge = [&](std::string_view name, std::uint32_t style, std::uint32_t colour,
                              int unsetBit) {
            // Flags bits 10 to 13 mark left, right, top and bottom as unset, and an unset edge is
            // left out.
            if ((flags >> unsetBit) & 1) {
                return;
            }
            // Style 0 draws no line, and a style past the table is left out rather than read out
            // of bounds.
            if (style == 0 || style >= kBorderStyles.size()) {
                return;
            }
            border += "<" + std::string(name) + " style=\"" + std::string(kBorderStyles[style]) +
                      "\"><color" + ColourAttributes(static_cast<std::uint16_t>(colour)) + "/></" +
                      std::string(name) + ">";
        };
        // The lines word packs four 4-bit styles and the left and right colours. For example,
        // 0x00010001 gives a left edge of style 1 in colour 1. The top and bottom colours are in
        // the second word, 7 bits each.
        edge("left", lines & 0xF, (lines >> 16) & 0x7F, 10);
        edge("right", (lines >> 4) & 0xF, (lines >> 23) & 0x7F, 11);
        edge("top", (lines >> 8) & 0xF, colours & 0x7F, 12);
        edge("bottom", (lines >> 12) & 0xF, (colours >> 7) & 0x7F, 13);
        if (!border.empty()) {
            border = "<border>" + border + "</border>";
        }
        p += 8;
    }
    if (flags & (1u << 29)) { // pattern
        const std::uint16_t style = Read16(data, p);
        const std::uint16_t colours = Read16(data, p + 2);
        std::string pattern;
        // Flags bits 16, 17 and 18 mark the pattern, foreground and background as unset. Each
        // unset piece is left out of the fill.
        if (!((flags >> 16) & 1)) {
            // The pattern index sits in the top 6 bits of the 16-bit style word.
            const std::uint32_t fls = style >> 10;
            if (fls < kPatterns.size()) {
                pattern = " patternType=\"" + std::string(kPatterns[fls]) + "\"";
            }
        }
        std::string inner;
        if (!((flags >> 17) & 1)) {
            inner += "<fgColor" + ColourAttributes(colours & 0x7F) + "/>";
        }
        if (!((flags >> 18) & 1)) {
            inner += "<bgColor" + ColourAttributes((colours >> 7) & 0x7F) + "/>";
        }
        // A fill is written whenever the pattern part is present, even with no attributes or
        // colours.
        fill = "<fill><patternFill" + pattern + ">" + inner + "</patternFill></fill>";
        p += 4;
    }
    if (flags & (1u << 30)) { // protection
        p += 2;
    }
    // Lets the caller find the formulas, which follow the format block.
    end = p;
    // Font, number format, fill, then border, whatever order the parts had in the record.
    return "<dxf>" + font + number + fill + border + "</dxf>";
}

} // namespace

// A CONDFMT record opens a block, and any other record is taken as a CF rule of the open block.
// The context's Kind is set to ConditionalFormat before the rule's formulas are decoded.
void ConditionalFormatReader::Add(const Record& record, const Globals&, FormulaContext& context) {
    const std::string_view data = record.Data;
    if (record.Type == RecordType::CondFmt) {
        if (mOpen) {
            mXml += "</conditionalFormatting>";
        }
        mOpen = false;
        // The range list starts 12 bytes into the CONDFMT record.
        const std::vector<CellRange> ranges = ReadRanges(data, 12);
        std::string sqref;
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            const CellRange& range = ranges[k];
            // Ranges with a column past 255 are left out of sqref.
            if (range.FirstCol > 255 || range.LastCol > 255) {
                continue;
            }
            if (k == 0) {
                // The first range's top-left cell becomes the cell the rules' formulas are decoded
                // at.
                mRow = range.FirstRow;
                mCol = range.FirstCol;
            }
            if (!sqref.empty()) {
                sqref += ' ';
            }
            AppendA1Range(sqref, range.FirstRow, range.FirstCol, range.LastRow, range.LastCol);
        }
        // With no usable range the block stays closed, so the CF records that follow are dropped
        // by the check below.
        if (sqref.empty()) {
            return;
        }
        mXml += "<conditionalFormatting sqref=\"" + sqref + "\">";
        mOpen = true;
        return;
    }
    // A short record cannot hold the 6 fixed bytes of type, operator and the two formula sizes.
    if (!mOpen || data.size() < 6) {
        return;
    }
    const std::uint8_t type = Read8(data, 0);
    const std::uint8_t op = Read8(data, 1);
    const std::size_t size1 = Read16(data, 2);
    const std::size_t size2 = Read16(data, 4);
    std::size_t at = 6;
    // `at` is passed both as the start and as the end, so after the call it points past the format
    // block at the first formula.
    const std::string dxf = Differential(data, at, at);
    context.Kind = FormulaKind::ConditionalFormat;
    const auto decode = [&](std::size_t from, std::size_t size) -> std::string {
        // The check is written as a subtraction so a huge size cannot overflow `from + size`.
        if (from > data.size() || size > data.size() - from) {
            throw XlsError("a conditional format's formula runs past its record");
        }
        const auto bytes = std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(data.data()) + from, size);
        return DecodeFormula(bytes, {}, mRow, mCol, context);
    };
    std::string rule;
    try {
        // A size of 0 means no formula, which gives empty text.
        std::string first = size1 ? decode(at, size1) : std::string();
        std::string second = size2 ? decode(at + size1, size2) : std::string();
        if (type == 1) {
            if (op == 0 || op >= kOperators.size()) {
                return;
            }
            // dxfId is the count before the increment at the end, which is the index the <dxf>
            // appended below will have. Priority starts at 1 and counts rules across all blocks.
            rule = "<cfRule type=\"cellIs\" dxfId=\"" + std::to_string(mDxfCount) +
                   "\" priority=\"" + std::to_string(++mPriority) + "\" operator=\"" +
                   std::string(kOperators[op]) + "\">";
            rule += "<formula>" + XmlEscaped(first, XmlEscaping::PackagePart) + "</formula>";
            // Only between (1) and notBetween (2) take a second formula.
            if (op <= 2) {
                rule += "<formula>" + XmlEscaped(second, XmlEscaping::PackagePart) + "</formula>";
            }
        } else if (type == 2) {
            rule = "<cfRule type=\"expression\" dxfId=\"" + std::to_string(mDxfCount) +
                   "\" priority=\"" + std::to_string(++mPriority) + "\">";
            rule += "<formula>" + XmlEscaped(first, XmlEscaping::PackagePart) + "</formula>";
        } else {
            return;
        }
    } catch (const XlsError&) {
        return; // a rule whose formula cannot be read is left out
    }
    // The rule, its dxf and the count advance together. A rule dropped above adds no dxf, so
    // dxfIds stay in step with the dxf list.
    mXml += rule + "</cfRule>";
    mDxfs += dxf;
    ++mDxfCount;
}

} // namespace vellorin::xls
