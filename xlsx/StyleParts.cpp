#include "StyleParts.h"

#include "TextOut.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace vellorin::xlsx {

namespace {

template <std::size_t N>
std::string_view Lookup(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                        std::string_view key) {
    for (const auto& [from, to] : table) {
        if (from == key) {
            return to;
        }
    }
    return {};
}

std::optional<double> ParseStyleNumber(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string FormatStyleNumber(double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

bool IsTrue(std::string_view value) {
    return value == "1" || value == "true";
}

// A boolean font property such as <b/> or <b val="0"/>: absent, on or off.
std::optional<bool> FontFlag(const XmlNode* font, std::string_view name) {
    if (font == nullptr) {
        return std::nullopt;
    }
    const XmlNode* flag = font->Child(name);
    if (flag == nullptr) {
        return std::nullopt;
    }
    const std::string_view value = flag->AttributeOr("val", "1");
    return IsTrue(value);
}

std::string_view ChildValue(const XmlNode* node, std::string_view name) {
    if (node == nullptr) {
        return {};
    }
    const XmlNode* child = node->Child(name);
    return child == nullptr ? std::string_view() : child->AttributeOr("val", "");
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> patterns = {{
    {"solid", "Solid"},
    {"darkGray", "Gray75"},
    {"mediumGray", "Gray50"},
    {"lightGray", "Gray25"},
    {"gray125", "Gray125"},
    {"gray0625", "Gray0625"},
    {"darkHorizontal", "HorzStripe"},
    {"darkVertical", "VertStripe"},
    {"darkDown", "ReverseDiagStripe"},
    {"darkUp", "DiagStripe"},
    {"darkGrid", "DiagCross"},
    {"darkTrellis", "ThickDiagCross"},
    {"lightHorizontal", "ThinHorzStripe"},
    {"lightVertical", "ThinVertStripe"},
    {"lightDown", "ThinReverseDiagStripe"},
    {"lightUp", "ThinDiagStripe"},
    {"lightGrid", "ThinHorzCross"},
    {"lightTrellis", "ThinDiagCross"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> cssPatterns = {{
    {"darkGray", "gray-75"},
    {"mediumGray", "gray-50"},
    {"lightGray", "gray-25"},
    {"gray125", "gray-125"},
    {"gray0625", "gray-0625"},
    {"darkHorizontal", "horz-stripe"},
    {"darkVertical", "vert-stripe"},
    {"darkDown", "reverse-diag-stripe"},
    {"darkUp", "diag-stripe"},
    {"darkGrid", "diag-cross"},
    {"darkTrellis", "thick-diag-cross"},
    {"lightHorizontal", "thin-horz-stripe"},
    {"lightVertical", "thin-vert-stripe"},
    {"lightDown", "thin-reverse-diag-stripe"},
    {"lightUp", "thin-diag-stripe"},
    {"lightGrid", "thin-horz-cross"},
    {"lightTrellis", "thin-diag-cross"},
}};

struct LineStyle {
    std::string_view Name;
    std::string_view Style;  // ss:LineStyle
    std::string_view Weight; // ss:Weight, empty for none
    std::string_view Css;    // width and style in a conditional format's CSS
};

constexpr std::array<LineStyle, 13> lineStyles = {{
    {"thin", "Continuous", "1", ".5pt solid"},
    {"medium", "Continuous", "2", "1.0pt solid"},
    {"thick", "Continuous", "3", "1.5pt solid"},
    {"hair", "Continuous", "", ".5pt hairline"},
    {"dotted", "Dot", "1", ".5pt dotted"},
    {"dashed", "Dash", "1", ".5pt dashed"},
    {"mediumDashed", "Dash", "2", "1.0pt dashed"},
    {"dashDot", "DashDot", "1", ".5pt dot-dash"},
    {"mediumDashDot", "DashDot", "2", "1.0pt dot-dash"},
    {"dashDotDot", "DashDotDot", "1", ".5pt dot-dot-dash"},
    {"mediumDashDotDot", "DashDotDot", "2", "1.0pt dot-dot-dash"},
    {"slantDashDot", "SlantDashDot", "2", "1.0pt dot-dash-slanted"},
    {"double", "Double", "3", "2.0pt double"},
}};

const LineStyle* FindLineStyle(const XmlNode* edge) {
    if (edge == nullptr) {
        return nullptr;
    }
    const std::string_view name = edge->AttributeOr("style", "none");
    for (const LineStyle& style : lineStyles) {
        if (style.Name == name) {
            return &style;
        }
    }
    return nullptr;
}

std::string EdgeColour(const XmlNode* edge, const ColourPalette& palette) {
    const XmlNode* colour = edge == nullptr ? nullptr : edge->Child("color");
    return colour == nullptr ? std::string() : ResolveColour(*colour, palette);
}

} // namespace

std::string AlignmentElement(const XmlNode* alignment) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> horizontal = {{
        {"left", "Left"},
        {"center", "Center"},
        {"right", "Right"},
        {"fill", "Fill"},
        {"justify", "Justify"},
        {"centerContinuous", "CenterAcrossSelection"},
        {"distributed", "Distributed"},
    }};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> vertical = {{
        {"top", "Top"},
        {"center", "Center"},
        {"bottom", "Bottom"},
        {"justify", "Justify"},
        {"distributed", "Distributed"},
    }};
    std::string out = "<Alignment";
    std::string_view verticalName = "Bottom";
    if (alignment != nullptr) {
        if (std::string_view name = Lookup(horizontal, alignment->AttributeOr("horizontal", ""));
            !name.empty()) {
            AppendEscapedStyleAttribute(out, "ss:Horizontal", name);
        }
        if (std::string_view name = Lookup(vertical, alignment->AttributeOr("vertical", ""));
            !name.empty()) {
            verticalName = name;
        }
    }
    AppendEscapedStyleAttribute(out, "ss:Vertical", verticalName);
    if (alignment != nullptr) {
        if (auto indent = ParseStyleNumber(alignment->AttributeOr("indent", "0"));
            indent && *indent >= 1 && *indent <= 250) {
            AppendEscapedStyleAttribute(out, "ss:Indent", FormatStyleNumber(std::floor(*indent)));
        }
        const std::string_view order = alignment->AttributeOr("readingOrder", "0");
        if (order == "1") {
            AppendEscapedStyleAttribute(out, "ss:ReadingOrder", "LeftToRight");
        } else if (order == "2") {
            AppendEscapedStyleAttribute(out, "ss:ReadingOrder", "RightToLeft");
        }
        const auto rotation = ParseStyleNumber(alignment->AttributeOr("textRotation", "0"));
        if (rotation && *rotation >= 1 && *rotation <= 90) {
            AppendEscapedStyleAttribute(out, "ss:Rotate", FormatStyleNumber(std::floor(*rotation)));
        } else if (rotation && *rotation > 90 && *rotation <= 180) {
            AppendEscapedStyleAttribute(out, "ss:Rotate",
                                        FormatStyleNumber(90 - std::floor(*rotation)));
        }
        if (IsTrue(alignment->AttributeOr("shrinkToFit", ""))) {
            AppendEscapedStyleAttribute(out, "ss:ShrinkToFit", "1");
        }
        if (rotation && *rotation == 255) {
            AppendEscapedStyleAttribute(out, "ss:VerticalText", "1");
        }
        if (IsTrue(alignment->AttributeOr("wrapText", ""))) {
            AppendEscapedStyleAttribute(out, "ss:WrapText", "1");
        }
    }
    out += "/>";
    return out;
}

std::string BordersElement(const XmlNode* border, const ColourPalette& palette) {
    if (border == nullptr) {
        return "<Borders/>";
    }
    const XmlNode* diagonal = border->Child("diagonal");
    const bool down = IsTrue(border->AttributeOr("diagonalDown", ""));
    const bool up = IsTrue(border->AttributeOr("diagonalUp", ""));
    // Excel lists the edges in alphabetical order of their 2003 names.
    const std::array<std::pair<std::string_view, const XmlNode*>, 6> edges = {{
        {"Bottom", border->Child("bottom")},
        {"DiagonalLeft", down ? diagonal : nullptr},
        {"DiagonalRight", up ? diagonal : nullptr},
        {"Left", border->Child("left") != nullptr ? border->Child("left") : border->Child("start")},
        {"Right",
         border->Child("right") != nullptr ? border->Child("right") : border->Child("end")},
        {"Top", border->Child("top")},
    }};
    std::string inner;
    for (const auto& [position, edge] : edges) {
        const LineStyle* style = FindLineStyle(edge);
        if (style == nullptr) {
            continue;
        }
        inner += "<Border";
        AppendEscapedStyleAttribute(inner, "ss:Position", position);
        AppendEscapedStyleAttribute(inner, "ss:LineStyle", style->Style);
        if (!style->Weight.empty()) {
            AppendEscapedStyleAttribute(inner, "ss:Weight", style->Weight);
        }
        if (std::string colour = EdgeColour(edge, palette); !colour.empty()) {
            AppendEscapedStyleAttribute(inner, "ss:Color", colour);
        }
        inner += "/>";
    }
    return inner.empty() ? std::string("<Borders/>") : "<Borders>" + inner + "</Borders>";
}

std::string FontName(const XmlNode* font, const ThemeFonts& themeFonts) {
    const std::string_view scheme = ChildValue(font, "scheme");
    if (scheme == "minor" && !themeFonts.Minor.empty()) {
        return themeFonts.Minor;
    }
    if (scheme == "major" && !themeFonts.Major.empty()) {
        return themeFonts.Major;
    }
    return std::string(ChildValue(font, "name"));
}

double FontSize(const XmlNode* font) {
    auto size = ParseStyleNumber(ChildValue(font, "sz"));
    return size && *size > 0 && *size < 4096 ? *size : 11;
}

std::string FontElement(const XmlNode* font, const ColourPalette& palette,
                        const ThemeFonts& themeFonts) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> families = {
        {{"1", "Roman"}, {"2", "Swiss"}, {"3", "Modern"}, {"4", "Script"}, {"5", "Decorative"}}};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> underlines = {{
        {"single", "Single"},
        {"double", "Double"},
        {"singleAccounting", "SingleAccounting"},
        {"doubleAccounting", "DoubleAccounting"},
    }};
    std::string out = "<Font";
    if (font == nullptr) {
        return out + "/>";
    }
    if (std::string name = FontName(font, themeFonts); !name.empty()) {
        AppendEscapedStyleAttribute(out, "ss:FontName", name);
    }
    if (auto charset = ParseStyleNumber(ChildValue(font, "charset"));
        charset && *charset >= 0 && *charset <= 255) {
        AppendEscapedStyleAttribute(out, "x:CharSet", FormatStyleNumber(std::floor(*charset)));
    }
    if (std::string_view family = Lookup(families, ChildValue(font, "family")); !family.empty()) {
        AppendEscapedStyleAttribute(out, "x:Family", family);
    }
    // 10 points is the 2003 format's default size, so Excel leaves it out.
    if (auto size = ParseStyleNumber(ChildValue(font, "sz")); size && *size > 0 && *size != 10) {
        AppendEscapedStyleAttribute(out, "ss:Size", FormatStyleNumber(*size));
    }
    if (const XmlNode* colour = font->Child("color")) {
        if (std::string resolved = ResolveColour(*colour, palette); !resolved.empty()) {
            AppendEscapedStyleAttribute(out, "ss:Color", resolved);
        }
    }
    if (FontFlag(font, "b").value_or(false)) {
        AppendEscapedStyleAttribute(out, "ss:Bold", "1");
    }
    if (FontFlag(font, "i").value_or(false)) {
        AppendEscapedStyleAttribute(out, "ss:Italic", "1");
    }
    if (const XmlNode* underline = font->Child("u")) {
        if (std::string_view name = Lookup(underlines, underline->AttributeOr("val", "single"));
            !name.empty()) {
            AppendEscapedStyleAttribute(out, "ss:Underline", name);
        }
    }
    const std::string_view vertical = ChildValue(font, "vertAlign");
    if (vertical == "superscript") {
        AppendEscapedStyleAttribute(out, "ss:VerticalAlign", "Superscript");
    } else if (vertical == "subscript") {
        AppendEscapedStyleAttribute(out, "ss:VerticalAlign", "Subscript");
    }
    if (FontFlag(font, "strike").value_or(false)) {
        AppendEscapedStyleAttribute(out, "ss:StrikeThrough", "1");
    }
    if (FontFlag(font, "outline").value_or(false)) {
        AppendEscapedStyleAttribute(out, "ss:Outline", "1");
    }
    if (FontFlag(font, "shadow").value_or(false)) {
        AppendEscapedStyleAttribute(out, "ss:Shadow", "1");
    }
    out += "/>";
    return out;
}

std::string InteriorElement(const XmlNode* fill, const ColourPalette& palette) {
    const XmlNode* pattern = fill == nullptr ? nullptr : fill->Child("patternFill");
    if (pattern == nullptr) {
        return "<Interior/>";
    }
    const std::string_view type = pattern->AttributeOr("patternType", "none");
    const std::string_view name = Lookup(patterns, type);
    if (name.empty()) {
        return "<Interior/>";
    }
    auto colourOf = [&](std::string_view element) {
        const XmlNode* colour = pattern->Child(element);
        return colour == nullptr ? std::string() : ResolveColour(*colour, palette);
    };
    std::string out = "<Interior";
    // A solid fill is painted in the foreground colour; a pattern draws the foreground
    // colour over the background one, which 2003 calls the cell colour.
    const std::string colour = type == "solid" ? colourOf("fgColor") : colourOf("bgColor");
    if (!colour.empty()) {
        AppendEscapedStyleAttribute(out, "ss:Color", colour);
    }
    AppendEscapedStyleAttribute(out, "ss:Pattern", name);
    if (type != "solid") {
        if (std::string patternColour = colourOf("fgColor"); !patternColour.empty()) {
            AppendEscapedStyleAttribute(out, "ss:PatternColor", patternColour);
        }
    }
    out += "/>";
    return out;
}

std::string NumberFormatElement(std::string_view formatText) {
    if (formatText.empty()) {
        return "<NumberFormat/>";
    }
    std::string out = "<NumberFormat";
    AppendEscapedStyleAttribute(out, "ss:Format", formatText);
    out += "/>";
    return out;
}

std::string ProtectionElement(const XmlNode* protection) {
    std::string out = "<Protection";
    if (protection != nullptr) {
        const std::string_view locked = protection->AttributeOr("locked", "1");
        if (locked == "0" || locked == "false") {
            AppendEscapedStyleAttribute(out, "ss:Protected", "0");
        }
        if (IsTrue(protection->AttributeOr("hidden", ""))) {
            AppendEscapedStyleAttribute(out, "x:HideFormula", "1");
        }
    }
    out += "/>";
    return out;
}

std::string DifferentialCss(const XmlNode& dxf, const ColourPalette& palette) {
    std::string css;
    auto add = [&css](std::string_view property, std::string_view value) {
        if (!css.empty()) {
            css += ';';
        }
        css += property;
        css += ':';
        css += value;
    };
    auto cssColourOf = [&palette](const XmlNode* colour) {
        if (colour == nullptr) {
            return std::string();
        }
        std::string resolved = ResolveColour(*colour, palette);
        return resolved.empty() ? std::string("windowtext") : CssColour(resolved);
    };
    if (const XmlNode* font = dxf.Child("font")) {
        if (const XmlNode* colour = font->Child("color")) {
            add("color", cssColourOf(colour));
        }
        if (auto italic = FontFlag(font, "i")) {
            add("font-style", *italic ? "italic" : "normal");
        }
        if (auto bold = FontFlag(font, "b")) {
            add("font-weight", *bold ? "700" : "400");
        }
        if (const XmlNode* underline = font->Child("u")) {
            static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> names = {{
                {"single", "single"},
                {"double", "double"},
                {"singleAccounting", "single-accounting"},
                {"doubleAccounting", "double-accounting"},
                {"none", "none"},
            }};
            if (std::string_view name = Lookup(names, underline->AttributeOr("val", "single"));
                !name.empty()) {
                add("text-underline-style", name);
            }
        }
        if (auto strike = FontFlag(font, "strike")) {
            add("text-line-through", *strike ? "single" : "none");
        }
    }
    if (const XmlNode* fill = dxf.Child("fill")) {
        if (const XmlNode* pattern = fill->Child("patternFill")) {
            // A differential fill without a pattern type is solid, painted in bgColor.
            const std::string_view type = pattern->AttributeOr("patternType", "solid");
            const XmlNode* background = pattern->Child("bgColor");
            const XmlNode* foreground = pattern->Child("fgColor");
            if (type == "solid") {
                if (const XmlNode* colour = background != nullptr ? background : foreground) {
                    add("background", cssColourOf(colour));
                }
            } else if (std::string_view name = Lookup(cssPatterns, type); !name.empty()) {
                if (background != nullptr) {
                    add("background", cssColourOf(background));
                }
                std::string patternColour = cssColourOf(foreground);
                add("mso-pattern",
                    (patternColour.empty() ? std::string("windowtext") : patternColour) + " " +
                        std::string(name));
            }
        }
    }
    if (const XmlNode* border = dxf.Child("border")) {
        const std::array<std::pair<std::string_view, const XmlNode*>, 4> edges = {{
            {"border-top", border->Child("top")},
            {"border-right", border->Child("right")},
            {"border-bottom", border->Child("bottom")},
            {"border-left", border->Child("left")},
        }};
        std::array<std::string, 4> values;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            if (const LineStyle* style = FindLineStyle(edges[i].second)) {
                std::string colour = cssColourOf(edges[i].second->Child("color"));
                values[i] = std::string(style->Css) + " " +
                            (colour.empty() ? std::string("windowtext") : colour);
            }
        }
        if (!values[0].empty() && values[0] == values[1] && values[0] == values[2] &&
            values[0] == values[3]) {
            add("border", values[0]);
        } else {
            for (std::size_t i = 0; i < edges.size(); ++i) {
                if (!values[i].empty()) {
                    add(edges[i].first, values[i]);
                }
            }
        }
    }
    return css;
}

} // namespace vellorin::xlsx
