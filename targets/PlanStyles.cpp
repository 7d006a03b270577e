/*
 * Turns a worksheet style's properties into FormatTraits for the libraries' format calls, and
 * turns a finished FormatTraits into a short phrase of words. FormatOf builds a full cell format
 * on top of FontFormatOf, which fills a missing font name or size from the default font passed in.
 * DiffFormatOf builds a smaller differential form that carries only font flags, fill, the four
 * sides' borders and the number format. Lookup helpers map the 2003 text's names for patterns,
 * border lines, alignments and number formats onto the libraries' numbers and strings, matching
 * without regard to case. Describe reads the traits back, leaving out what matches the default
 * font and returning "plain" when nothing is left.
 */
#include "PlanStyles.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vellorin::targets {
namespace {

// Compares without case by setting the 0x20 bit in both bytes, so "solid" matches "Solid"; strings
// of different length never match.
bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20)) {
            return false;
        }
    }
    return true;
}

// The 2003 text's pattern names in the libraries' order (1 solid ... 18 gray 0625).
int PatternNumber(std::string_view pattern) {
    static constexpr std::array<std::string_view, 19> names = {
        "None",           "Solid",
        "Gray50",         "Gray75",
        "Gray25",         "HorzStripe",
        "VertStripe",     "ReverseDiagStripe",
        "DiagStripe",     "DiagCross",
        "ThickDiagCross", "ThinHorzStripe",
        "ThinVertStripe", "ThinReverseDiagStripe",
        "ThinDiagStripe", "ThinHorzCross",
        "ThinDiagCross",  "Gray125",
        "Gray0625"};
    // The array index is the returned number, so "Gray50" gives 2 and "Gray0625" gives 18.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (Same(pattern, names[i])) {
            return static_cast<int>(i);
        }
    }
    // A name not in the list is treated as a solid fill.
    return 1;
}

// The libraries' border style for a 2003 line style and weight.
int BorderStyle(const model::BorderLine& line) {
    // A side with no line gives 0, which callers take as "no border" and then skip its colour.
    if (!line.Present()) {
        return 0;
    }
    const std::string_view style = line.LineStyle;
    const int weight = line.Weight;
    if (Same(style, "Continuous")) {
        // Weight picks among the continuous styles: 0 or less gives 7, 1 gives 1, 2 gives 2, and 3
        // or more gives 5.
        return weight <= 0 ? 7 : weight == 1 ? 1 : weight == 2 ? 2 : 5;
    }
    if (Same(style, "Double")) {
        return 6;
    }
    if (Same(style, "Dot")) {
        return 4;
    }
    if (Same(style, "Dash")) {
        // For the dashed styles, a weight of 2 or more picks the heavier variant, so "Dash" with
        // weight 2 gives 8 and with weight 1 gives 3.
        return weight >= 2 ? 8 : 3;
    }
    if (Same(style, "DashDot")) {
        return weight >= 2 ? 10 : 9;
    }
    if (Same(style, "DashDotDot")) {
        return weight >= 2 ? 12 : 11;
    }
    if (Same(style, "SlantDashDot")) {
        return 13;
    }
    // An unrecognised line style still draws a border, with style 1.
    return 1;
}

std::string Horizontal(std::string_view value) {
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"Left", "left"},
        {"Center", "center"},
        {"Right", "right"},
        {"Fill", "fill"},
        {"Justify", "justify"},
        {"CenterAcrossSelection", "center_across"},
        {"Distributed", "distributed"},
        {"JustifyDistributed", "distributed"}};
    for (const auto& [name, align] : names) {
        if (Same(value, name)) {
            return std::string(align);
        }
    }
    // An empty result means no alignment is set, and Describe adds no word for it.
    return {};
}

std::string Vertical(std::string_view value) {
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"Top", "top"},
        {"Center", "vcenter"},
        {"Bottom", "bottom"},
        {"Justify", "vjustify"},
        {"Distributed", "vdistributed"},
        {"JustifyDistributed", "vdistributed"}};
    for (const auto& [name, align] : names) {
        if (Same(value, name)) {
            return std::string(align);
        }
    }
    return {};
}

// Excel's names for its built-in formats, as the 2003 text writes them, and their numbers;
// the names without a built-in number are spelled out as codes.
void SetNumberFormat(std::string_view text, FormatTraits& traits) {
    static const std::pair<std::string_view, int> indexed[] = {
        {"Fixed", 2},       {"Standard", 4},    {"Currency", 8},     {"Percent", 10},
        {"Scientific", 11}, {"Short Date", 14}, {"Medium Date", 15}, {"Medium Time", 18},
        {"Long Time", 19},  {"Short Time", 20}, {"General Date", 22}};
    static const std::pair<std::string_view, std::string_view> coded[] = {
        {"General Number", "General"},
        {"Long Date", "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy"},
        {"Euro Currency", "[$\xE2\x82\xAC-2]\\ #,##0.00"},
        {"Yes/No", "\"Yes\";\"Yes\";\"No\""},
        {"True/False", "\"True\";\"True\";\"False\""},
        {"On/Off", "\"On\";\"On\";\"Off\""}};
    // Empty or "General" leaves both NumFormatIndex and NumFormat untouched, so the libraries'
    // default format applies.
    if (text.empty() || Same(text, "General")) {
        return;
    }
    for (const auto& [name, index] : indexed) {
        if (Same(text, name)) {
            traits.NumFormatIndex = index;
            return;
        }
    }
    for (const auto& [name, code] : coded) {
        if (Same(text, name)) {
            traits.NumFormat = code;
            return;
        }
    }
    // Any other text is passed through as a format code, so "0.000" becomes the code "0.000".
    traits.NumFormat = std::string(text);
}

void SetFont(const model::FontProperties& font, FormatTraits& traits) {
    traits.Bold = font.Bold;
    traits.Italic = font.Italic;
    traits.Strike = font.StrikeThrough;
    traits.Outline = font.Outline;
    traits.Shadow = font.Shadow;
    // The accounting underlines take 33 and 34; Describe counts 2 and 34 as double.
    switch (font.UnderlineKind) {
    case model::Underline::None:
        break;
    case model::Underline::Single:
        traits.Underline = 1;
        break;
    case model::Underline::Double:
        traits.Underline = 2;
        break;
    case model::Underline::SingleAccounting:
        traits.Underline = 33;
        break;
    case model::Underline::DoubleAccounting:
        traits.Underline = 34;
        break;
    }
    // Superscript gives 1, subscript 2, and anything else 0.
    traits.Script = font.Script == model::FontScript::Superscript ? 1
                    : font.Script == model::FontScript::Subscript ? 2
                                                                  : 0;
    traits.FontColour = font.Colour;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string ColourWord(const std::string& colour) {
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"#000000", "black"}, {"#FFFFFF", "white"},  {"#FF0000", "red"},     {"#00FF00", "green"},
        {"#0000FF", "blue"},  {"#FFFF00", "yellow"}, {"#FF00FF", "magenta"}, {"#00FFFF", "cyan"},
        {"#808080", "grey"},  {"#C0C0C0", "silver"}};
    for (const auto& [hex, name] : names) {
        if (Same(colour, hex)) {
            return std::string(name);
        }
    }
    // Colours outside the table lose their leading '#' and are lowercased, so "#1F4E79" becomes
    // "1f4e79"; a lone "#" is kept as it is.
    return Lower(colour.size() > 1 && colour[0] == '#' ? colour.substr(1) : colour);
}

std::string NumberWord(double value) {
    char text[32];
    // to_chars writes the shortest text that reads back to the same value, so 10.5 gives "10.5"
    // and 12.0 gives "12".
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

} // namespace

std::string DefaultFontName(const model::FontProperties& font) {
    // These fallbacks apply when the default font itself has no name or a size of zero or less.
    return font.Name.empty() ? "Calibri" : font.Name;
}

double DefaultFontSize(const model::FontProperties& font) {
    return font.Size > 0 ? font.Size : 11;
}

int FontFamilyNumber(std::string_view family) {
    static constexpr std::array<std::string_view, 5> names = {"Roman", "Swiss", "Modern", "Script",
                                                              "Decorative"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (Same(family, names[i])) {
            // Roman gives 1 up to Decorative at 5; an empty or unknown family gives 0.
            return static_cast<int>(i + 1);
        }
    }
    return 0;
}

FormatTraits FontFormatOf(const model::FontProperties& font,
                          const model::FontProperties& defaultFont) {
    FormatTraits traits;
    traits.FontName = font.Name.empty() ? DefaultFontName(defaultFont) : font.Name;
    traits.FontSize = font.Size > 0 ? font.Size : DefaultFontSize(defaultFont);
    traits.FontFamily = FontFamilyNumber(font.Family);
    SetFont(font, traits);
    // A font colour equal to the default font's colour, compared without case, is cleared so the
    // format does not repeat it.
    if (Same(traits.FontColour, defaultFont.Colour)) {
        traits.FontColour.clear();
    }
    return traits;
}

FormatTraits FormatOf(const model::StyleProperties& style,
                      const model::FontProperties& defaultFont) {
    FormatTraits traits = FontFormatOf(style.Font, defaultFont);
    const model::InteriorFill& fill = style.Interior;
    const bool patterned = !fill.Pattern.empty() && !Same(fill.Pattern, "None");
    // A colour with no pattern, or with "None", still counts as a solid fill: Pattern becomes 1
    // and the colour goes to BgColour.
    if (patterned || !fill.Colour.empty()) {
        traits.Pattern = patterned ? PatternNumber(fill.Pattern) : 1;
        if (traits.Pattern == 1) {
            traits.BgColour = fill.Colour; // solid: the libraries take the colour as background
        } else if (traits.Pattern > 1) {
            traits.BgColour = fill.Colour;
            traits.FgColour = fill.PatternColour;
        }
    }
    using model::BorderPosition;
    const auto side = [&](BorderPosition position, BorderLine& line) {
        const model::BorderLine& border = style.Border(position);
        line.Style = BorderStyle(border);
        if (line.Style) {
            line.Colour = border.Colour;
        }
    };
    side(BorderPosition::Top, traits.Top);
    side(BorderPosition::Bottom, traits.Bottom);
    side(BorderPosition::Left, traits.Left);
    side(BorderPosition::Right, traits.Right);
    BorderLine down, up;
    // DiagonalLeft is read as the downward line and DiagonalRight as the upward one.
    side(BorderPosition::DiagonalLeft, down);
    side(BorderPosition::DiagonalRight, up);
    if (down.Style || up.Style) {
        // Both lines give type 3, down alone 2, up alone 1; when both are set, the downward line's
        // style and colour are kept.
        traits.DiagonalType = down.Style && up.Style ? 3 : down.Style ? 2 : 1;
        traits.Diagonal = down.Style ? down : up;
    }
    const model::CellAlignment& align = style.Alignment;
    traits.Align = Horizontal(align.Horizontal);
    traits.VAlign = Vertical(align.Vertical);
    traits.Wrap = align.WrapText;
    // Indent is clamped to 0..250 and rotation to -90..90, so a Rotate of 120 becomes 90; vertical
    // text overrides rotation with 270.
    traits.Indent = std::max(0, std::min(align.Indent, 250));
    traits.Rotation = align.VerticalText ? 270 : std::max(-90, std::min(align.Rotate, 90));
    traits.Shrink = align.ShrinkToFit;
    SetNumberFormat(style.NumberFormat, traits);
    // Locked is inverted because the traits record only the departure, an unlocked cell.
    traits.Unlocked = !style.Protection.Locked;
    traits.Hidden = style.Protection.HideFormula;
    return traits;
}

FormatTraits DiffFormatOf(const model::StyleProperties& style) {
    FormatTraits traits;
    SetFont(style.Font, traits);
    const model::InteriorFill& fill = style.Interior;
    // Unlike FormatOf, a pattern with no colour sets no fill here, and "Solid" or "None" leave
    // Pattern unset with only BgColour filled in.
    if (!fill.Colour.empty()) {
        traits.BgColour = fill.Colour; // a differential fill's colour
        if (!fill.Pattern.empty() && !Same(fill.Pattern, "Solid") && !Same(fill.Pattern, "None")) {
            traits.Pattern = PatternNumber(fill.Pattern);
            traits.FgColour = fill.PatternColour;
        }
    }
    using model::BorderPosition;
    // Diagonals, alignment, protection and the font's name and size are never set in the
    // differential form.
    const auto side = [&](BorderPosition position, BorderLine& line) {
        const model::BorderLine& border = style.Border(position);
        line.Style = BorderStyle(border);
        if (line.Style) {
            line.Colour = border.Colour;
        }
    };
    side(BorderPosition::Top, traits.Top);
    side(BorderPosition::Bottom, traits.Bottom);
    side(BorderPosition::Left, traits.Left);
    side(BorderPosition::Right, traits.Right);
    SetNumberFormat(style.NumberFormat, traits);
    return traits;
}

std::string Describe(const FormatTraits& f, const std::string& defaultFontName,
                     double defaultFontSize) {
    std::string words;
    const auto add = [&words](std::string_view word) {
        if (!words.empty()) {
            words += ' ';
        }
        words += word;
    };
    // Font name and size are named only when they differ from the defaults passed in, e.g. 14pt
    // against 11 gives "14pt".
    if (!f.FontName.empty() && f.FontName != defaultFontName) {
        add(Lower(f.FontName));
    }
    if (f.FontSize > 0 && f.FontSize != defaultFontSize) {
        add(NumberWord(f.FontSize) + "pt");
    }
    if (f.Bold) {
        add("bold");
    }
    if (f.Italic) {
        add("italic");
    }
    if (f.Underline) {
        add(f.Underline == 2 || f.Underline == 34 ? "double underline" : "underline");
    }
    if (f.Strike) {
        add("strikeout");
    }
    if (f.Script) {
        add(f.Script == 1 ? "superscript" : "subscript");
    }
    if (!f.FontColour.empty()) {
        add(ColourWord(f.FontColour) + " text");
    }
    if (!f.Align.empty()) {
        add(f.Align);
    }
    // Bottom is left unsaid, as the usual vertical alignment.
    if (!f.VAlign.empty() && f.VAlign != "bottom") {
        add(f.VAlign == "vcenter" ? "middle" : f.VAlign);
    }
    if (f.Wrap) {
        add("wrap");
    }
    if (f.Indent) {
        add("indent " + std::to_string(f.Indent));
    }
    if (f.Rotation) {
        add(f.Rotation == 270 ? "stacked" : "rotated");
    }
    if (f.Shrink) {
        add("shrink");
    }
    // A differential fill has BgColour but no pattern, so the last branch still names its colour.
    if (f.Pattern == 1 && !f.BgColour.empty()) {
        add(ColourWord(f.BgColour) + " fill");
    } else if (f.Pattern > 1) {
        add("pattern");
    } else if (!f.BgColour.empty()) {
        add(ColourWord(f.BgColour) + " fill");
    }
    const int sides = (f.Top.Style ? 1 : 0) + (f.Bottom.Style ? 1 : 0) + (f.Left.Style ? 1 : 0) +
                      (f.Right.Style ? 1 : 0);
    // All four sides give "box"; top and bottom alone give "top bottom borders".
    if (sides == 4) {
        add("box");
    } else {
        if (f.Top.Style) {
            add("top");
        }
        if (f.Bottom.Style) {
            add("bottom");
        }
        if (f.Left.Style) {
            add("left");
        }
        if (f.Right.Style) {
            add("right");
        }
        if (sides) {
            add(sides == 1 ? "border" : "borders");
        }
    }
    if (f.DiagonalType) {
        add("diagonal");
    }
    if (f.NumFormatIndex) {
        static const std::pair<int, std::string_view> names[] = {
            {2, "fixed"},       {4, "standard"}, {8, "currency"},  {10, "percent"},
            {11, "scientific"}, {14, "date"},    {15, "date"},     {18, "time"},
            {19, "time"},       {20, "time"},    {22, "date time"}};
        // Every table entry whose number matches adds its word, so 14 and 15 both give "date".
        for (const auto& [index, name] : names) {
            if (index == f.NumFormatIndex) {
                add(name);
            }
        }
    } else if (!f.NumFormat.empty()) {
        const std::string code = Lower(f.NumFormat);
        if (code == "@") {
            add("text");
        } else if (code.find('%') != std::string::npos) {
            add("percent");
        } else if (code.find_first_of("dy") != std::string::npos &&
                   code.find('"') == std::string::npos) {
            add("date");
        } else if (code.find_first_of("hs") != std::string::npos &&
                   code.find('"') == std::string::npos) {
            add("time");
        } else if (code.find_first_of("0#") != std::string::npos) {
            add("number");
        } else {
            add("format");
        }
    }
    if (f.Unlocked) {
        add("unlocked");
    }
    if (f.Hidden) {
        add("hidden formula");
    }
    // For example, bold red text with a thin box gives "bold red text box".
    return words.empty() ? "plain" : words;
}

} // namespace vellorin::targets
