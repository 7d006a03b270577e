// The style sheet: number formats, fonts, fills, borders, cell-style and cell formats,
// cell styles, differential formats and the colour palette.

#include "BiffNames.h"
#include "Parts.h"

#include "PartText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vellorin::xlsb {

// Formats a double in its shortest round-trip form using std::to_chars with no precision given, so
// 11.0 gives "11" and 0.5 gives "0.5"; the font size, tint, gradient and stop attributes below use
// it.
std::string Number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Writes a cell value the way the cell XML expects it; non-finite values (NaN, infinity) are
// written as "0" because the text form has no spelling for them.
void AppendCellNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    char text[40];
    char* end;
    // Whole numbers, the most common, read the same in any number of digits.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        end = std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(value)).ptr;
        // The integer path turns -0.0 into "0", so the sign of negative zero is restored here by
        // hand.
        if (value == 0 && std::signbit(value)) {
            out += "-0";
            return;
        }
    } else {
        // Other values get 17 significant digits, as printf's %.17g would give, so every double
        // reads back unchanged: 0.1 becomes "0.10000000000000001" and 1e20 becomes "1e+20" before
        // the exponent letter is raised to "1E+20".
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17).ptr;
        for (char* c = text; c != end; ++c) {
            if (*c == 'e') {
                *c = 'E';
            }
        }
    }
    out.append(text, end);
}

// Wraps AppendCellNumber for callers that want a fresh string.
std::string CellNumber(double value) {
    std::string out;
    AppendCellNumber(out, value);
    return out;
}

// BrtColor (MS-XLSB 2.5.16).
std::string ColourAttributes(Fields& in) {
    // The record is 8 bytes: flags, index, a signed tint, then red, green, blue and alpha; every
    // field is read even when unused, so the caller's cursor always moves past the whole colour.
    const std::uint8_t flags = in.U8();
    const std::uint8_t index = in.U8();
    const auto tint = static_cast<std::int16_t>(in.U16());
    const std::uint8_t red = in.U8(), green = in.U8(), blue = in.U8(), alpha = in.U8();
    std::string out;
    // The colour kind sits in the bits above bit 0: 0 is automatic, 1 a palette index, 3 a theme
    // index, and any other kind is written as an explicit rgb value.
    switch (flags >> 1) {
    case 0:
        out = " auto=\"1\"";
        break;
    case 1:
        out = " indexed=\"" + std::to_string(index) + "\"";
        break;
    case 3:
        out = " theme=\"" + std::to_string(index) + "\"";
        break;
    default: {
        char rgb[16];
        // The rgb attribute is written alpha first (ARGB), although the record stores alpha last.
        std::snprintf(rgb, sizeof rgb, "%02X%02X%02X%02X", alpha, red, green, blue);
        out = " rgb=\"" + std::string(rgb) + "\"";
        break;
    }
    }
    if (tint != 0) {
        // The tint is stored in units of 1/32767, so a stored -16384 gives about -0.50002.
        out += " tint=\"" + Number(tint / 32767.0) + "\"";
    }
    return out;
}

namespace {

using xls::kPatterns; // the fill patterns are numbered as in BIFF8

// Indexed directly by the border style byte; index 0 ("none") is never written as a style, because
// the side is then emitted empty.
constexpr std::array<std::string_view, 14> kBorderStyles = {"none",
                                                            "thin",
                                                            "medium",
                                                            "dashed",
                                                            "dotted",
                                                            "thick",
                                                            "double",
                                                            "hair",
                                                            "mediumDashed",
                                                            "dashDot",
                                                            "mediumDashDot",
                                                            "dashDotDot",
                                                            "mediumDashDotDot",
                                                            "slantDashDot"};

// Indexed by the 3-bit horizontal field of a cell format, so each of its values 0 to 7 has a name.
constexpr std::array<std::string_view, 8> kHorizontal = {
    "general", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed"};
// Indexed by the vertical alignment value; values of 5 and above have no entry and are dropped by
// the callers.
constexpr std::array<std::string_view, 5> kVertical = {"top", "center", "bottom", "justify",
                                                       "distributed"};

// BrtFont (MS-XLSB 2.4.490): the elements of <font> (or of a run's <rPr>).
std::string FontXml(Fields& in) {
    // Every field is read in record order before any output is built, because the colour and the
    // name come after the scalar fields.
    const std::uint16_t height = in.U16();
    const std::uint16_t flags = in.U16();
    const std::uint16_t weight = in.U16();
    const std::uint16_t script = in.U16();
    const std::uint8_t underline = in.U8();
    const std::uint8_t family = in.U8();
    const std::uint8_t charset = in.U8();
    // One byte after the character set is skipped unread.
    in.Skip(1);
    const std::string colour = ColourAttributes(in);
    const std::uint8_t scheme = in.U8();
    const std::string name = in.WideString();
    std::string out;
    // Bold is taken from the weight rather than from a flag: a weight of 700 or more gives <b/>.
    if (weight >= 700) {
        out += "<b/>";
    }
    if (flags & 0x02) {
        out += "<i/>";
    }
    if (flags & 0x08) {
        out += "<strike/>";
    }
    if (flags & 0x40) {
        out += "<condense/>";
    }
    if (flags & 0x80) {
        out += "<extend/>";
    }
    if (flags & 0x10) {
        out += "<outline/>";
    }
    if (flags & 0x20) {
        out += "<shadow/>";
    }
    // Only these four underline codes produce an element; any other value leaves the font without
    // underline.
    switch (underline) {
    case 0x01:
        out += "<u/>";
        break;
    case 0x02:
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
    if (script == 1) {
        out += "<vertAlign val=\"superscript\"/>";
    } else if (script == 2) {
        out += "<vertAlign val=\"subscript\"/>";
    }
    // The height is in twentieths of a point, so a stored 220 is written as 11.
    out += "<sz val=\"" + Number(height / 20.0) + "\"/>";
    // A <color> element is always written, even for an automatic colour, whose attributes are then
    // just auto="1".
    out += "<color" + colour + "/>";
    out += "<name val=\"" + PartText(name) + "\"/>";
    // Family, charset and scheme are written only when non-zero, and only scheme values 1 and 2
    // have names.
    if (family != 0) {
        out += "<family val=\"" + std::to_string(family) + "\"/>";
    }
    if (charset != 0) {
        out += "<charset val=\"" + std::to_string(charset) + "\"/>";
    }
    if (scheme == 1) {
        out += "<scheme val=\"major\"/>";
    } else if (scheme == 2) {
        out += "<scheme val=\"minor\"/>";
    }
    return out;
}

// BrtFill (MS-XLSB 2.4.484).
std::string FillXml(Fields& in) {
    // Both pattern colours are read before the gradient test, so the gradient fields that follow
    // start at the right offset whatever the fill kind.
    const std::uint32_t pattern = in.U32();
    const std::string fore = ColourAttributes(in);
    const std::string back = ColourAttributes(in);
    if (pattern == 0x28) {
        // A gradient: its type, angle, stretch and stops.
        const std::uint32_t type = in.U32();
        const double degree = in.F64();
        const double left = in.F64(), right = in.F64(), top = in.F64(), bottom = in.F64();
        const std::uint32_t stops = in.U32();
        std::string out = "<fill><gradientFill";
        // Gradient type 1 is a path gradient described by its four edge positions; any other type
        // is written as a linear gradient with its angle.
        if (type == 1) {
            out += " type=\"path\" left=\"" + Number(left) + "\" right=\"" + Number(right) +
                   "\" top=\"" + Number(top) + "\" bottom=\"" + Number(bottom) + "\"";
        } else {
            out += " degree=\"" + Number(degree) + "\"";
        }
        out += ">";
        // Each stop is a colour of 8 bytes plus an 8-byte position, so a stop is only read while
        // 16 bytes remain; a stop count larger than the record holds stops at the record's end
        // instead of throwing.
        for (std::uint32_t k = 0; k < stops && in.Left() >= 16; ++k) {
            const std::string colour = ColourAttributes(in);
            out += "<stop position=\"" + Number(in.F64()) + "\"><color" + colour + "/></stop>";
        }
        return out + "</gradientFill></fill>";
    }
    // A pattern of 0, or one past the end of the BIFF8 pattern table, becomes a plain "none" fill
    // with no colours.
    if (pattern == 0 || pattern >= kPatterns.size()) {
        return "<fill><patternFill patternType=\"none\"/></fill>";
    }
    return "<fill><patternFill patternType=\"" + std::string(kPatterns[pattern]) + "\"><fgColor" +
           fore + "/><bgColor" + back + "/></patternFill></fill>";
}

// BrtBorder (MS-XLSB 2.4.41).
std::string BorderXml(Fields& in) {
    const std::uint8_t flags = in.U8();
    std::array<std::string, 5> sides; // top, bottom, left, right, diagonal
    constexpr std::array<std::string_view, 5> names = {"top", "bottom", "left", "right",
                                                       "diagonal"};
    // Each side is a style byte, one skipped byte and an 8-byte colour, stored in the order of the
    // names table.
    for (std::size_t k = 0; k < 5; ++k) {
        const std::uint8_t style = in.U8();
        in.Skip(1);
        const std::string colour = ColourAttributes(in);
        const std::string name(names[k]);
        // A side with style 0 or an unknown style is still written, as an empty element, so every
        // border lists all five sides.
        if (style == 0 || style >= kBorderStyles.size()) {
            sides[k] = "<" + name + "/>";
        } else {
            sides[k] = "<" + name + " style=\"" + std::string(kBorderStyles[style]) + "\"><color" +
                       colour + "/></" + name + ">";
        }
    }
    std::string out = "<border";
    // Bit 1 of the flags marks the diagonal going up and bit 0 the diagonal going down.
    if (flags & 0x02) {
        out += " diagonalUp=\"1\"";
    }
    if (flags & 0x01) {
        out += " diagonalDown=\"1\"";
    }
    // The sides are reordered on output to left, right, top, bottom, diagonal, the element order
    // the XML schema requires, which differs from the record's top, bottom, left, right order.
    return out + ">" + sides[2] + sides[3] + sides[0] + sides[1] + sides[4] + "</border>";
}

// BrtXF (MS-XLSB 2.4.812). A cell format names its cell-style format.
std::string XfXml(Fields& in, bool cell) {
    // parent is only written for cell formats (cell == true); for cell-style formats it is read
    // just to keep the cursor in step.
    const std::uint16_t parent = in.U16();
    const std::uint16_t format = in.U16();
    const std::uint16_t font = in.U16();
    const std::uint16_t fill = in.U16();
    const std::uint16_t border = in.U16();
    const std::uint8_t rotation = in.U8();
    const std::uint8_t indent = in.U8();
    const std::uint16_t flags = in.U16();
    const std::uint8_t used = in.U8();
    std::string out = "<xf numFmtId=\"" + std::to_string(format) + "\" fontId=\"" +
                      std::to_string(font) + "\" fillId=\"" + std::to_string(fill) +
                      "\" borderId=\"" + std::to_string(border) + "\"";
    if (cell) {
        // 0xFFFF means no parent style, which is written as xfId 0.
        out += " xfId=\"" + std::to_string(parent == 0xFFFF ? 0 : parent) + "\"";
    }
    // Which parts the format sets: a cell format's bits mark what it applies; a style's,
    // what it leaves out.
    constexpr std::array<std::pair<int, std::string_view>, 6> applies = {{
        {0, "applyNumberFormat"},
        {1, "applyFont"},
        {4, "applyFill"},
        {3, "applyBorder"},
        {2, "applyAlignment"},
        {5, "applyProtection"},
    }};
    // Example: with used = 0x03, a cell format gets applyNumberFormat="1" and applyFont="1" and
    // nothing else, while a cell-style format gets "0" for those two and "1" for the other four.
    for (const auto& [bit, name] : applies) {
        const bool set = (used >> bit) & 1;
        if (cell ? set : !set) {
            out += " " + std::string(name) + "=\"1\"";
        } else if (!cell) {
            out += " " + std::string(name) + "=\"0\"";
        }
    }
    std::string alignment;
    const unsigned horizontal = flags & 0x07;
    const unsigned vertical = (flags >> 3) & 0x07;
    // Horizontal value 0 ("general") is the default and is left out.
    if (horizontal != 0 && horizontal < kHorizontal.size()) {
        alignment += " horizontal=\"" + std::string(kHorizontal[horizontal]) + "\"";
    }
    // Vertical value 2 ("bottom") is the default and is left out; values 5 to 7 of the 3-bit field
    // have no name and are dropped too.
    if (vertical != 2 && vertical < kVertical.size()) {
        alignment += " vertical=\"" + std::string(kVertical[vertical]) + "\"";
    }
    if (rotation != 0) {
        alignment += " textRotation=\"" + std::to_string(rotation) + "\"";
    }
    if (flags & 0x40) {
        alignment += " wrapText=\"1\"";
    }
    if (indent != 0) {
        alignment += " indent=\"" + std::to_string(indent) + "\"";
    }
    if (flags & 0x80) {
        alignment += " justifyLastLine=\"1\"";
    }
    if (flags & 0x100) {
        alignment += " shrinkToFit=\"1\"";
    }
    // Bits 10 and 11 hold the reading order; 0 is the default and is omitted.
    const unsigned order = (flags >> 10) & 0x03;
    if (order != 0) {
        alignment += " readingOrder=\"" + std::to_string(order) + "\"";
    }
    std::string protection;
    // Cells are locked unless told otherwise, so only a cleared lock bit (0x1000) is written, as
    // locked="0".
    if ((flags & 0x1000) == 0) {
        protection += " locked=\"0\"";
    }
    if (flags & 0x2000) {
        protection += " hidden=\"1\"";
    }
    // When neither alignment nor protection differs from the defaults, the format is closed as an
    // empty element.
    if (alignment.empty() && protection.empty()) {
        return out + "/>";
    }
    out += ">";
    if (!alignment.empty()) {
        out += "<alignment" + alignment + "/>";
    }
    if (!protection.empty()) {
        out += "<protection" + protection + "/>";
    }
    return out + "</xf>";
}

// BrtStyle (MS-XLSB 2.4.790).
std::string CellStyleXml(Fields& in) {
    const std::uint32_t xf = in.U32();
    const std::uint16_t flags = in.U16();
    const std::uint8_t builtIn = in.U8();
    const std::uint8_t level = in.U8();
    const std::string name = in.WideString();
    std::string out =
        "<cellStyle name=\"" + PartText(name) + "\" xfId=\"" + std::to_string(xf) + "\"";
    // The built-in id is written only when flag bit 0 marks the style as built in, and the level
    // byte is written only for built-in ids 1 and 2.
    if (flags & 0x01) {
        out += " builtinId=\"" + std::to_string(builtIn) + "\"";
        if (builtIn == 1 || builtIn == 2) {
            out += " iLevel=\"" + std::to_string(level) + "\"";
        }
    }
    if (flags & 0x02) {
        out += " hidden=\"1\"";
    }
    if (flags & 0x04) {
        out += " customBuiltin=\"1\"";
    }
    return out + "/>";
}

// BrtDXF (MS-XLSB 2.4.371): its XFProps (2.5.170) as a <dxf>.
std::string DxfXml(Fields& in) {
    // After the 4 skipped bytes comes the property count; each property that follows has a 2-byte
    // type and a 2-byte size.
    in.Skip(4); // flags and reserved
    const std::uint16_t count = in.U16();
    std::string font, numFmt, fill, border, alignment;
    std::string fillPattern, fillFore, fillBack;
    std::array<std::string, 5> sides; // top, bottom, left, right, diagonal
    for (std::uint16_t k = 0; k < count; ++k) {
        const std::uint16_t type = in.U16();
        const std::uint16_t size = in.U16();
        // The size counts its own 4-byte header, so a size below 4 cannot be valid and stops the
        // whole part.
        if (size < 4) {
            throw XlsbError("a differential format holds a property of " + std::to_string(size) +
                            " bytes");
        }
        // Each property is read from its own slice of size - 4 bytes, so the outer cursor always
        // moves past exactly one property and unknown types can be skipped; for example a size of
        // 12 leaves 8 bytes, one colour.
        Fields prop(in.Bytes(size - 4u), "a differential format's property");
        switch (type) {
        case 0x00: { // pattern
            const std::uint8_t pattern = prop.U8();
            // An out-of-range pattern becomes "none" rather than being dropped, so a fill element
            // is still emitted.
            fillPattern = pattern < kPatterns.size() ? std::string(kPatterns[pattern]) : "none";
            break;
        }
        case 0x01:
            fillFore = "<fgColor" + ColourAttributes(prop) + "/>";
            break;
        case 0x02:
            fillBack = "<bgColor" + ColourAttributes(prop) + "/>";
            break;
        case 0x05:
            font += "<color" + ColourAttributes(prop) + "/>";
            break;
        case 0x06:
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x0A: {
            // XFPropBorder: a colour and a style, for top, bottom, left, right, diagonal.
            const std::string colour = ColourAttributes(prop);
            const std::uint16_t style = prop.U16();
            static constexpr std::array<std::string_view, 5> names = {"top", "bottom", "left",
                                                                      "right", "diagonal"};
            // Types 6 to 10 map directly to the sides: type 6 is top and type 10 is diagonal.
            const std::string name(names[type - 6u]);
            // A repeated property of the same side replaces the earlier one, whereas font and
            // alignment properties below are appended.
            sides[type - 6u] = style == 0 || style >= kBorderStyles.size()
                                   ? "<" + name + "/>"
                                   : "<" + name + " style=\"" + std::string(kBorderStyles[style]) +
                                         "\"><color" + colour + "/></" + name + ">";
            break;
        }
        case 0x0F:
            if (const std::uint8_t h = prop.U8(); h < kHorizontal.size()) {
                alignment += " horizontal=\"" + std::string(kHorizontal[h]) + "\"";
            }
            break;
        case 0x10:
            if (const std::uint8_t v = prop.U8(); v < kVertical.size()) {
                alignment += " vertical=\"" + std::string(kVertical[v]) + "\"";
            }
            break;
        case 0x11:
            alignment += " textRotation=\"" + std::to_string(prop.U8()) + "\"";
            break;
        case 0x12:
            alignment += " indent=\"" + std::to_string(prop.U16()) + "\"";
            break;
        case 0x14:
            if (prop.U8()) {
                alignment += " wrapText=\"1\"";
            }
            break;
        case 0x18:
            font += "<name val=\"" + PartText(prop.WideString()) + "\"/>";
            break;
        case 0x19:
            // As in a full font, a weight of 700 or more means bold; a differential format writes
            // an explicit val so that it can also turn bold off.
            font += prop.U16() >= 700 ? "<b val=\"1\"/>" : "<b val=\"0\"/>";
            break;
        case 0x1A:
            switch (prop.U16()) {
            case 0x00:
                font += "<u val=\"none\"/>";
                break;
            case 0x01:
                font += "<u/>";
                break;
            case 0x02:
                font += "<u val=\"double\"/>";
                break;
            case 0x21:
                font += "<u val=\"singleAccounting\"/>";
                break;
            case 0x22:
                font += "<u val=\"doubleAccounting\"/>";
                break;
            default:
                break;
            }
            break;
        case 0x1B: {
            const std::uint16_t script = prop.U16();
            font += script == 1   ? "<vertAlign val=\"superscript\"/>"
                    : script == 2 ? "<vertAlign val=\"subscript\"/>"
                                  : "<vertAlign val=\"baseline\"/>";
            break;
        }
        case 0x1C:
            font += prop.U8() ? "<i val=\"1\"/>" : "<i val=\"0\"/>";
            break;
        case 0x1D:
            font += prop.U8() ? "<strike val=\"1\"/>" : "<strike val=\"0\"/>";
            break;
        case 0x1E:
            font += prop.U8() ? "<outline val=\"1\"/>" : "<outline val=\"0\"/>";
            break;
        case 0x1F:
            font += prop.U8() ? "<shadow val=\"1\"/>" : "<shadow val=\"0\"/>";
            break;
        case 0x24:
            // The size property is 4 bytes in twentieths of a point, so 240 gives 12.
            font += "<sz val=\"" + Number(prop.U32() / 20.0) + "\"/>";
            break;
        case 0x26: {
            const std::uint16_t id = prop.U16();
            const std::string code = prop.WideString();
            numFmt = "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" +
                     PartText(code) + "\"/>";
            break;
        }
        case 0x29: {
            const std::uint16_t id = prop.U16();
            // This property carries only an id, so the format code is written empty.
            numFmt = "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"\"/>";
            break;
        }
        default:
            break;
        }
    }
    // The parts are written in a fixed order: font, number format, fill, alignment, border, and
    // each only when some property set it.
    std::string out = "<dxf>";
    if (!font.empty()) {
        out += "<font>" + font + "</font>";
    }
    out += numFmt;
    if (!fillPattern.empty() || !fillFore.empty() || !fillBack.empty()) {
        out += "<fill><patternFill";
        if (!fillPattern.empty()) {
            out += " patternType=\"" + fillPattern + "\"";
        }
        // A fill is written when any one of pattern, foreground or background was given;
        // patternType is left out if only colours were set.
        out += ">" + fillFore + fillBack + "</patternFill></fill>";
    }
    if (!alignment.empty()) {
        out += "<alignment" + alignment + "/>";
    }
    bool anyBorder = false;
    for (const std::string& side : sides) {
        anyBorder = anyBorder || !side.empty();
    }
    if (anyBorder) {
        // As in BorderXml, the sides are written left, right, top, bottom, diagonal; sides never
        // set stay empty strings and add nothing.
        out += "<border>" + sides[2] + sides[3] + sides[0] + sides[1] + sides[4] + "</border>";
    }
    return out + "</dxf>";
}

} // namespace

// Walks the style sheet's records once, building each XML list in its own string along with a
// count, then joins them into one styleSheet document. The fonts vector is appended to, and is
// also the source of the fonts list, so any entries it already held are counted and written too.
std::string StylesXml(std::string_view part, const std::string& fileName,
                      std::vector<std::string>& fonts) {
    RecordStream records(part, fileName + ": the style sheet");
    std::string numFmts, fills, borders, styleXfs, cellXfs, cellStyles, dxfs, palette;
    std::size_t numFmtCount = 0, fillCount = 0, borderCount = 0, styleXfCount = 0, cellXfCount = 0,
                styleCount = 0, dxfCount = 0;
    // Cell format records are told apart only by the last list-start record seen; a format record
    // before either start record is treated as a cell-style format.
    enum class List { None, StyleXfs, CellXfs } list = List::None;
    Record record;
    while (records.Next(record)) {
        Fields in(record.Data, "a record of the style sheet");
        switch (record.Type) {
        case Brt::Fmt: { // MS-XLSB 2.4.656 BrtFmt
            const std::uint16_t id = in.U16();
            const std::string code = in.WideString();
            numFmts += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" +
                       PartText(code) + "\"/>";
            ++numFmtCount;
            break;
        }
        case Brt::Font:
            // Fonts are kept as separate strings, without the <font> wrapper, so the caller can
            // reuse them.
            fonts.push_back(FontXml(in));
            break;
        case Brt::Fill:
            fills += FillXml(in);
            ++fillCount;
            break;
        case Brt::Border:
            borders += BorderXml(in);
            ++borderCount;
            break;
        case Brt::BeginCellStyleXfs:
            list = List::StyleXfs;
            break;
        case Brt::BeginCellXfs:
            list = List::CellXfs;
            break;
        case Brt::Xf:
            if (list == List::CellXfs) {
                cellXfs += XfXml(in, true);
                ++cellXfCount;
            } else {
                styleXfs += XfXml(in, false);
                ++styleXfCount;
            }
            break;
        case Brt::Style:
            cellStyles += CellStyleXml(in);
            ++styleCount;
            break;
        case Brt::Dxf:
            dxfs += DxfXml(in);
            ++dxfCount;
            break;
        case Brt::IndexedColor: { // MS-XLSB 2.4.570 BrtIndexedColor: red, green, blue
            const std::uint8_t red = in.U8(), green = in.U8(), blue = in.U8();
            char rgb[16];
            // Palette entries carry no alpha, so each is written fully opaque with FF.
            std::snprintf(rgb, sizeof rgb, "FF%02X%02X%02X", red, green, blue);
            palette += "<rgbColor rgb=\"" + std::string(rgb) + "\"/>";
            break;
        }
        default:
            break;
        }
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<styleSheet "
                      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // The numFmts list is left out when empty; every other list is written even with a count of 0.
    if (numFmtCount > 0) {
        out += "<numFmts count=\"" + std::to_string(numFmtCount) + "\">" + numFmts + "</numFmts>";
    }
    out += "<fonts count=\"" + std::to_string(fonts.size()) + "\">";
    for (const std::string& font : fonts) {
        out += "<font>" + font + "</font>";
    }
    out += "</fonts><fills count=\"" + std::to_string(fillCount) + "\">" + fills +
           "</fills><borders count=\"" + std::to_string(borderCount) + "\">" + borders +
           "</borders><cellStyleXfs count=\"" + std::to_string(styleXfCount) + "\">" + styleXfs +
           "</cellStyleXfs><cellXfs count=\"" + std::to_string(cellXfCount) + "\">" + cellXfs +
           "</cellXfs><cellStyles count=\"" + std::to_string(styleCount) + "\">" + cellStyles +
           "</cellStyles><dxfs count=\"" + std::to_string(dxfCount) + "\">" + dxfs + "</dxfs>";
    // The indexed colour palette is written only when the part carries one.
    if (!palette.empty()) {
        out += "<colors><indexedColors>" + palette + "</indexedColors></colors>";
    }
    return out + "</styleSheet>";
}

} // namespace vellorin::xlsb
