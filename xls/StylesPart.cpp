/*
 * Turns the FONT, FORMAT, XF, STYLE and palette tables held in Globals into the text of a
 * SpreadsheetML styles part, and returns it with the cellXfs position of every XF. Helper
 * functions decode the packed bytes of an XF (its Rest array and Flags) into fill, border,
 * alignment and protection elements. Fills and borders go through Intern, so equal elements share
 * one id, numbered in first-seen order. A first pass splits XFs into style and cell XFs, so a cell
 * XF can name its parent by position even when the parent comes later.
 */
#include "StylesPart.h"

#include "BiffNames.h"
#include "XmlEscape.h"

#include <array>
#include <map>
#include <string_view>

namespace vellorin::xls {

namespace {

// Indexed by the three-bit horizontal field, so every value 0 to 7 has an entry; the empty entry
// at 0 writes no horizontal attribute.
constexpr std::array<std::string_view, 8> kHorizontal = {
    "", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed"};
// The empty entry at 2 writes no vertical attribute, the same as the values 5 to 7 that fall past
// the table.
constexpr std::array<std::string_view, 5> kVertical = {"top", "center", "", "justify",
                                                       "distributed"};

// The names of the built-in cell styles by their number.
constexpr std::array<std::string_view, 10> kBuiltInStyles = {
    "Normal",  "RowLevel_", "ColLevel_",    "Comma",     "Currency",
    "Percent", "Comma [0]", "Currency [0]", "Hyperlink", "Followed Hyperlink"};

// Only the ids are read in this file; the names are never written.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 10> kNamedFormats = {{
    {2, "Fixed"},
    {4, "Standard"},
    {8, "Currency"},
    {10, "Percent"},
    {11, "Scientific"},
    {14, "Short Date"},
    {15, "Medium Date"},
    {18, "Medium Time"},
    {19, "Long Time"},
    {20, "Short Time"},
}};

// Extracts `count` bits starting at bit `from`; e.g. Bits(0xB4, 4, 3) shifts to 0xB, masks with
// 0x7 and gives 3. Every caller passes a count of 2 to 7.
std::uint32_t Bits(std::uint32_t value, int from, int count) {
    return (value >> from) & ((1u << count) - 1);
}

// Builds a border from Rest bytes 4 to 11: a 16-bit word of four 4-bit line styles, a 16-bit word
// with the left and right 7-bit colours and the diagonal flags in its top two bits, and a 32-bit
// word with the top, bottom and diagonal colours and the diagonal style.
std::string Border(const XfRecord& xf) {
    // Low byte first: bytes 0x11 and 0x22 give 0x2211.
    const std::uint32_t lines = static_cast<std::uint32_t>(xf.Rest[4]) | xf.Rest[5] << 8;
    const std::uint32_t colours1 = static_cast<std::uint32_t>(xf.Rest[6]) | xf.Rest[7] << 8;
    const std::uint32_t colours2 = static_cast<std::uint32_t>(xf.Rest[8]) | xf.Rest[9] << 8 |
                                   static_cast<std::uint32_t>(xf.Rest[10]) << 16 |
                                   static_cast<std::uint32_t>(xf.Rest[11]) << 24;
    // Bit 0 of this field writes diagonalDown and bit 1 diagonalUp; with both clear, the diagonal
    // edge gets no style.
    const std::uint32_t diagonalLines = Bits(colours1, 14, 2);
    std::string out = "<border";
    if (diagonalLines & 1) {
        out += " diagonalDown=\"1\"";
    }
    if (diagonalLines & 2) {
        out += " diagonalUp=\"1\"";
    }
    out += '>';
    // A style of 0, or one past the end of kBorderStyles, gives a bare element such as <left/>, so
    // each border always has all five edges in the same order.
    const auto edge = [&out](std::string_view name, std::uint32_t style, std::uint32_t colour) {
        if (style == 0 || style >= kBorderStyles.size()) {
            out += "<" + std::string(name) + "/>";
            return;
        }
        out += "<" + std::string(name) + " style=\"" + std::string(kBorderStyles[style]) + "\">";
        out += "<color" + ColourAttributes(static_cast<std::uint16_t>(colour)) + "/>";
        out += "</" + std::string(name) + ">";
    };
    edge("left", Bits(lines, 0, 4), Bits(colours1, 0, 7));
    edge("right", Bits(lines, 4, 4), Bits(colours1, 7, 7));
    edge("top", Bits(lines, 8, 4), Bits(colours2, 0, 7));
    edge("bottom", Bits(lines, 12, 4), Bits(colours2, 7, 7));
    // The diagonal style is read only when a diagonal direction is set; otherwise 0 forces a bare
    // <diagonal/>.
    edge("diagonal", diagonalLines ? Bits(colours2, 21, 4) : 0, Bits(colours2, 14, 7));
    return out + "</border>";
}

// Takes the pattern from the top six bits of the same 32-bit word Border reads colours from, and
// the foreground and background colours from two 7-bit fields of Rest bytes 12 and 13.
std::string Fill(const XfRecord& xf) {
    const std::uint32_t colours2 = static_cast<std::uint32_t>(xf.Rest[8]) | xf.Rest[9] << 8 |
                                   static_cast<std::uint32_t>(xf.Rest[10]) << 16 |
                                   static_cast<std::uint32_t>(xf.Rest[11]) << 24;
    const std::uint32_t colours3 = static_cast<std::uint32_t>(xf.Rest[12]) | xf.Rest[13] << 8;
    const std::uint32_t pattern = Bits(colours2, 26, 6);
    // A zero or unknown pattern yields exactly the first interned fill, so such XFs share fillId 0
    // and add no entry.
    if (pattern == 0 || pattern >= kPatterns.size()) {
        return "<fill><patternFill patternType=\"none\"/></fill>";
    }
    std::string out = "<fill><patternFill patternType=\"" + std::string(kPatterns[pattern]) + "\">";
    out += "<fgColor" + ColourAttributes(static_cast<std::uint16_t>(Bits(colours3, 0, 7))) + "/>";
    out += "<bgColor" + ColourAttributes(static_cast<std::uint16_t>(Bits(colours3, 7, 7))) + "/>";
    return out + "</patternFill></fill>";
}

// Reads Rest byte 0 (horizontal, wrap at bit 3, vertical), byte 1 (rotation, written raw) and byte
// 2 (indent in the low four bits, shrink-to-fit at bit 4, reading order in bits 6 and 7). Returns
// an empty string when no attribute is set.
std::string Alignment(const XfRecord& xf) {
    std::string out;
    const std::uint32_t align = xf.Rest[0];
    const std::uint32_t rotation = xf.Rest[1];
    const std::uint32_t more = xf.Rest[2];
    if (const auto h = kHorizontal[Bits(align, 0, 3)]; !h.empty()) {
        out += " horizontal=\"" + std::string(h) + "\"";
    }
    // The bound check is needed because three bits reach 7 while kVertical has five entries.
    if (const std::uint32_t v = Bits(align, 4, 3); v < kVertical.size() && !kVertical[v].empty()) {
        out += " vertical=\"" + std::string(kVertical[v]) + "\"";
    }
    if (rotation != 0) {
        out += " textRotation=\"" + std::to_string(rotation) + "\"";
    }
    if (align & 0x08) {
        out += " wrapText=\"1\"";
    }
    if (const std::uint32_t indent = Bits(more, 0, 4); indent != 0) {
        out += " indent=\"" + std::to_string(indent) + "\"";
    }
    if (more & 0x10) {
        out += " shrinkToFit=\"1\"";
    }
    if (const std::uint32_t order = Bits(more, 6, 2); order != 0) {
        out += " readingOrder=\"" + std::to_string(order) + "\"";
    }
    return out.empty() ? std::string() : "<alignment" + out + "/>";
}

// Flags bit 0 is locked and bit 1 hidden. The locked, not hidden case writes nothing; otherwise
// only the attributes that differ from it are written, e.g. unlocked and hidden gives <protection
// locked="0" hidden="1"/>.
std::string Protection(const XfRecord& xf) {
    const bool locked = (xf.Flags & 1) != 0;
    const bool hidden = (xf.Flags & 2) != 0;
    if (locked && !hidden) {
        return {};
    }
    std::string out = "<protection";
    if (!locked) {
        out += " locked=\"0\"";
    }
    if (hidden) {
        out += " hidden=\"1\"";
    }
    return out + "/>";
}

// Numbers strings in first-seen order: a new string gets the map's size before insertion (first 0,
// next 1), and a repeated one gets its existing id. `order` points at the map's own keys, which
// std::map nodes keep in place, so walking it lists each distinct string once, in id order.
std::size_t Intern(std::map<std::string, std::size_t>& index,
                   std::vector<const std::string*>& order, std::string text) {
    const auto [at, added] = index.emplace(std::move(text), index.size());
    if (added) {
        order.push_back(&at->first);
    }
    return at->second;
}

} // namespace

// E.g. 12 gives ` indexed="12"`, while 64 or 127 give ` auto="1"`.
std::string ColourAttributes(std::uint16_t index) {
    if (index >= 64) {
        return " auto=\"1\"";
    }
    return " indexed=\"" + std::to_string(index) + "\"";
}

// Emits the elements in a fixed order: flags, underline, vertical alignment, size, colour, name,
// family, charset. A weight of 700 or more counts as bold, and flag bits 0x02, 0x08, 0x10 and 0x20
// give italic, strike, outline and shadow. An underline code other than the four listed writes
// nothing.
std::string FontElements(const FontRecord& font, bool run) {
    std::string out;
    if (font.Weight >= 700) {
        out += "<b/>";
    }
    if (font.Flags & 0x02) {
        out += "<i/>";
    }
    if (font.Flags & 0x08) {
        out += "<strike/>";
    }
    if (font.Flags & 0x10) {
        out += "<outline/>";
    }
    if (font.Flags & 0x20) {
        out += "<shadow/>";
    }
    switch (font.Underline) {
    case 1:
        out += "<u/>";
        break;
    case 2:
        out += "<u val=\"double\"/>";
        break;
    case 0x21:
        out += "<u val=\"singleAccounting\"/>";
        break;
    case 0x22:
        out += "<u val=\"doubleAccounting\"/>";
        break;
    default:
        break;
    }
    if (font.Script == 1) {
        out += "<vertAlign val=\"superscript\"/>";
    } else if (font.Script == 2) {
        out += "<vertAlign val=\"subscript\"/>";
    }
    // Height is in twentieths of a point, and %g drops trailing zeros, so 200 prints as 10 and 230
    // as 11.5.
    char size[32];
    std::snprintf(size, sizeof size, "%g", font.Height / 20.0);
    out += "<sz val=\"" + std::string(size) + "\"/>";
    // Only colours below 64 get a color element; higher values write none, rather than the auto
    // attribute ColourAttributes would give.
    if (font.Colour < 64) {
        out += "<color" + ColourAttributes(font.Colour) + "/>";
    }
    out += run ? "<rFont val=\"" : "<name val=\"";
    AppendXmlEscaped(out, font.Name, XmlEscaping::PackagePart);
    out += "\"/>";
    // A zero family or charset is left out.
    if (font.Family != 0) {
        out += "<family val=\"" + std::to_string(font.Family) + "\"/>";
    }
    if (font.CharSet != 0) {
        out += "<charset val=\"" + std::to_string(font.CharSet) + "\"/>";
    }
    return out;
}

// Writes numFmts, fonts, fills, borders, cellStyleXfs, cellXfs, cellStyles, dxfs and colors in
// that order. The full fill and border lists exist only after every XF has been visited, so the XF
// lists are built in separate strings and appended after them. `differentialFormats` is inserted
// unchanged with `differentialCount` as its count, and the caller must keep the two in agreement.
StylesPart WriteStylesPart(const Globals& globals, const std::string& differentialFormats,
                           std::size_t differentialCount) {
    StylesPart part;
    std::string& out = part.Xml;
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet "
          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Built-in formats with a name are saved under that name whatever code the file's locale
    // gave them; the others keep the file's code.
    std::map<std::uint16_t, std::string> formats(globals.Formats.begin(), globals.Formats.end());
    for (const auto& [id, name] : kNamedFormats) {
        formats.erase(id); // the .xlsx reader's table names these
    }
    // Id 22 is always written with this code, replacing any code the file gave it.
    formats[22] = "General Date";
    // The map keeps ids in ascending order, so numFmt elements come out sorted whatever order
    // globals.Formats holds.
    out += "<numFmts count=\"" + std::to_string(formats.size()) + "\">";
    for (const auto& [id, code] : formats) {
        out += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"";
        AppendXmlEscaped(out, code, XmlEscaping::PackagePart);
        out += "\"/>";
    }
    out += "</numFmts>";
    out += "<fonts count=\"" + std::to_string(globals.Fonts.size()) + "\">";
    for (const FontRecord& font : globals.Fonts) {
        out += "<font>" + FontElements(font, false) + "</font>";
    }
    // With no FONT records, a single 10-point Arial font is written so that fontId 0, which XFs
    // fall back to, exists; fontCount counts it as one.
    if (globals.Fonts.empty()) {
        out += "<font><sz val=\"10\"/><name val=\"Arial\"/></font>";
    }
    out += "</fonts>";

    std::map<std::string, std::size_t> fillIndex, borderIndex;
    std::vector<const std::string*> fills, borders;
    // These are interned before any XF, so they take fill ids 0 and 1 and border id 0; an XF with
    // the same text reuses them.
    Intern(fillIndex, fills, "<fill><patternFill patternType=\"none\"/></fill>");
    Intern(fillIndex, fills, "<fill><patternFill patternType=\"gray125\"/></fill>");
    Intern(borderIndex, borders, "<border><left/><right/><top/><bottom/><diagonal/></border>");

    // Style XFs and cell XFs go to their own lists; a cell XF names its parent by the
    // parent's place among the style XFs.
    std::vector<std::size_t> stylePosition(globals.Xfs.size(), 0);
    std::size_t styles = 0;
    std::size_t cells = 0;
    part.CellXfIndex.assign(globals.Xfs.size(), 0);
    // Numbers style and cell XFs separately, in table order: for XFs style, style, cell, style,
    // cell, stylePosition holds 0, 1, -, 2 and CellXfIndex gives the cells 0 and 1. A style XF's
    // CellXfIndex stays 0, so cells pointing at it get the first cell format.
    for (std::size_t k = 0; k < globals.Xfs.size(); ++k) {
        if (globals.Xfs[k].IsStyle()) {
            stylePosition[k] = styles++;
        } else {
            part.CellXfIndex[k] = cells++;
        }
    }
    std::string styleXfs, cellXfs;
    const std::size_t fontCount = std::max<std::size_t>(globals.Fonts.size(), 1);
    for (std::size_t k = 0; k < globals.Xfs.size(); ++k) {
        const XfRecord& xf = globals.Xfs[k];
        const bool style = xf.IsStyle();
        // Font number 4 does not exist: the fifth FONT record is font 5.
        std::size_t font = xf.Font < 4 ? xf.Font : xf.Font - 1u;
        // A font number past the written fonts falls back to 0; e.g. with three fonts, Font 6
        // becomes 5 by the rule above, then 0.
        if (font >= fontCount) {
            font = 0;
        }
        const std::size_t fill = Intern(fillIndex, fills, Fill(xf));
        const std::size_t border = Intern(borderIndex, borders, Border(xf));
        std::string& list = style ? styleXfs : cellXfs;
        list += "<xf numFmtId=\"" + std::to_string(xf.Format) + "\" fontId=\"" +
                std::to_string(font) + "\" fillId=\"" + std::to_string(fill) + "\" borderId=\"" +
                std::to_string(border) + "\"";
        if (!style) {
            // A cell XF whose parent is out of range or is itself a cell XF gets xfId 0, the first
            // style XF.
            const std::size_t parent = xf.Parent();
            const std::size_t position =
                parent < globals.Xfs.size() && globals.Xfs[parent].IsStyle() ? stylePosition[parent]
                                                                             : 0;
            list += " xfId=\"" + std::to_string(position) + "\"";
        }
        // Which parts a format sets: for a cell format the parts that differ from its style,
        // for a style the parts it leaves out.
        const std::uint8_t used = xf.Rest[3];
        // Listed in the order the attributes are written, which is not bit order: fill at bit 6
        // comes before border at bit 5.
        constexpr std::array<std::pair<int, std::string_view>, 6> applies = {{
            {2, "applyNumberFormat"},
            {3, "applyFont"},
            {6, "applyFill"},
            {5, "applyBorder"},
            {4, "applyAlignment"},
            {7, "applyProtection"},
        }};
        for (const auto& [bit, name] : applies) {
            const bool set = (used >> bit) & 1;
            // For a cell XF, a set bit writes "1" and a clear bit writes nothing. For a style XF
            // the sense is inverted: a clear bit writes "1" and a set bit "0". E.g. Rest[3] = 0x04
            // on a style XF gives applyNumberFormat="0" and the other five "1".
            if (set != style) {
                list += " " + std::string(name) + "=\"1\"";
            } else if (style) {
                list += " " + std::string(name) + "=\"0\"";
            }
        }
        const std::string alignment = Alignment(xf);
        const std::string protection = Protection(xf);
        // An XF with neither alignment nor protection is closed at once as an empty element.
        if (alignment.empty() && protection.empty()) {
            list += "/>";
        } else {
            list += ">" + alignment + protection + "</xf>";
        }
    }
    // The pointers in fills and borders refer to keys of fillIndex and borderIndex, which are
    // still alive here.
    out += "<fills count=\"" + std::to_string(fills.size()) + "\">";
    for (const std::string* fill : fills) {
        out += *fill;
    }
    out += "</fills><borders count=\"" + std::to_string(borders.size()) + "\">";
    for (const std::string* border : borders) {
        out += *border;
    }
    out += "</borders>";
    out += "<cellStyleXfs count=\"" + std::to_string(styles) + "\">" + styleXfs + "</cellStyleXfs>";
    out += "<cellXfs count=\"" + std::to_string(cells) + "\">" + cellXfs + "</cellXfs>";
    out += "<cellStyles>";
    for (const StyleRecord& style : globals.Styles) {
        // STYLE records whose XF is past the table or is a cell XF are skipped, since
        // stylePosition has no place for them.
        if (style.Xf >= globals.Xfs.size() || !globals.Xfs[style.Xf].IsStyle()) {
            continue;
        }
        std::string name = style.Name;
        if (style.BuiltIn) {
            // A built-in id past kBuiltInStyles gets a generated name such as "Style 12".
            name = style.BuiltInId < kBuiltInStyles.size()
                       ? std::string(kBuiltInStyles[style.BuiltInId])
                       : "Style " + std::to_string(style.BuiltInId);
            // Ids 1 and 2 (RowLevel_ and ColLevel_) add the level counted from 1, so level 0 of id
            // 1 gives "RowLevel_1".
            if (style.BuiltInId == 1 || style.BuiltInId == 2) {
                name += std::to_string(style.Level + 1);
            }
        }
        out += "<cellStyle name=\"";
        AppendXmlEscaped(out, name, XmlEscaping::PackagePart);
        out += "\" xfId=\"" + std::to_string(stylePosition[style.Xf]) + "\"";
        if (style.BuiltIn) {
            out += " builtinId=\"" + std::to_string(style.BuiltInId) + "\"";
        }
        out += "/>";
    }
    out += "</cellStyles>";
    out += "<dxfs count=\"" + std::to_string(differentialCount) + "\">" + differentialFormats +
           "</dxfs>";
    // With no palette entries, no colors element is written.
    if (!globals.Palette.empty()) {
        // The palette replaces indexes 8 and up; the first eight are fixed.
        constexpr std::array<std::string_view, 8> fixed = {"FF000000", "FFFFFFFF", "FFFF0000",
                                                           "FF00FF00", "FF0000FF", "FFFFFF00",
                                                           "FFFF00FF", "FF00FFFF"};
        out += "<colors><indexedColors>";
        for (std::string_view rgb : fixed) {
            out += "<rgbColor rgb=\"" + std::string(rgb) + "\"/>";
        }
        // At most 56 entries are used, filling indexes 8 to 63; any further entries are ignored.
        for (std::size_t k = 0; k < globals.Palette.size() && k < 56; ++k) {
            char rgb[16];
            // Each entry becomes six upper-case hex digits after FF; e.g. 0x1A2B3C gives
            // "FF1A2B3C".
            std::snprintf(rgb, sizeof rgb, "FF%06X", static_cast<unsigned>(globals.Palette[k]));
            out += "<rgbColor rgb=\"" + std::string(rgb) + "\"/>";
        }
        out += "</indexedColors></colors>";
    }
    out += "</styleSheet>";
    return part;
}

} // namespace vellorin::xls
