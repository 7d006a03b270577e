#include "Colour.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace vellorin::xlsx {

namespace {

constexpr std::array<std::string_view, 64> standardPalette = {
    "000000", "FFFFFF", "FF0000", "00FF00", "0000FF", "FFFF00", "FF00FF", "00FFFF",
    "000000", "FFFFFF", "FF0000", "00FF00", "0000FF", "FFFF00", "FF00FF", "00FFFF",
    "800000", "008000", "000080", "808000", "800080", "008080", "C0C0C0", "808080",
    "9999FF", "993366", "FFFFCC", "CCFFFF", "660066", "FF8080", "0066CC", "CCCCFF",
    "000080", "FF00FF", "FFFF00", "00FFFF", "800080", "800000", "008080", "0000FF",
    "00CCFF", "CCFFFF", "CCFFCC", "FFFF99", "99CCFF", "FF99CC", "CC99FF", "FFCC99",
    "3366FF", "33CCCC", "99CC00", "FFCC00", "FF9900", "FF6600", "666699", "969696",
    "003366", "339966", "003300", "333300", "993300", "993366", "333399", "333333"};

// The Office theme, for workbooks without a theme part.
constexpr std::array<std::string_view, 12> officeTheme = {"FFFFFF", "000000", "E7E6E6", "44546A",
                                                          "4472C4", "ED7D31", "A5A5A5", "FFC000",
                                                          "5B9BD5", "70AD47", "0563C1", "954F72"};

bool IsHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

// "AARRGGBB" or "RRGGBB" to "RRGGBB"; empty when it is neither.
std::string RgbOf(std::string_view value) {
    if (value.size() == 8 && IsHex(value)) {
        return Upper(value.substr(2));
    }
    if (value.size() == 6 && IsHex(value)) {
        return Upper(value);
    }
    return {};
}

// A colour of the theme's scheme: <a:srgbClr val=..> or <a:sysClr lastClr=..>.
std::string SchemeColour(const XmlNode& entry) {
    if (const XmlNode* rgb = entry.Child("srgbClr")) {
        return RgbOf(rgb->AttributeOr("val", ""));
    }
    if (const XmlNode* sys = entry.Child("sysClr")) {
        return RgbOf(sys->AttributeOr("lastClr", ""));
    }
    return {};
}

const XmlNode* FindDescendant(const XmlNode& node, std::string_view name) {
    // Breadth-first and iterative: the scheme sits a few levels down and the tree may be deep.
    std::vector<const XmlNode*> level{&node};
    while (!level.empty()) {
        std::vector<const XmlNode*> next;
        for (const XmlNode* candidate : level) {
            if (candidate->Name == name) {
                return candidate;
            }
            for (const XmlNode& child : candidate->Children) {
                next.push_back(&child);
            }
        }
        level = std::move(next);
    }
    return nullptr;
}

std::string HexByte(int value) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    value = std::clamp(value, 0, 255);
    return {digits[static_cast<std::size_t>(value / 16)],
            digits[static_cast<std::size_t>(value % 16)]};
}

constexpr int hlsMax = 240;
constexpr int rgbMax = 255;

int HueToRgb(int n1, int n2, int hue) {
    hue = ((hue % hlsMax) + hlsMax) % hlsMax;
    if (hue < hlsMax / 6) {
        return n1 + ((n2 - n1) * hue + hlsMax / 12) / (hlsMax / 6);
    }
    if (hue < hlsMax / 2) {
        return n2;
    }
    if (hue < hlsMax * 2 / 3) {
        return n1 + ((n2 - n1) * (hlsMax * 2 / 3 - hue) + hlsMax / 12) / (hlsMax / 6);
    }
    return n1;
}

} // namespace

ColourPalette ReadColourPalette(const XmlNode* styleSheet, const XmlNode* theme) {
    ColourPalette palette;
    for (std::size_t i = 0; i < officeTheme.size(); ++i) {
        palette.Theme[i] = officeTheme[i];
    }
    if (theme != nullptr) {
        if (const XmlNode* scheme = FindDescendant(*theme, "clrScheme")) {
            // Colour elements number lt1 before dk1 and lt2 before dk2.
            constexpr std::array<std::string_view, 12> names = {
                "lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
                "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (const XmlNode* entry = scheme->Child(names[i])) {
                    if (std::string rgb = SchemeColour(*entry); !rgb.empty()) {
                        palette.Theme[i] = rgb;
                    }
                }
            }
        }
    }
    palette.Indexed.assign(standardPalette.begin(), standardPalette.end());
    if (styleSheet != nullptr) {
        if (const XmlNode* colors = styleSheet->Child("colors")) {
            if (const XmlNode* indexed = colors->Child("indexedColors")) {
                std::size_t i = 0;
                for (const XmlNode& entry : indexed->Children) {
                    if (i >= palette.Indexed.size()) {
                        break;
                    }
                    if (entry.Name != "rgbColor") {
                        continue;
                    }
                    if (std::string rgb = RgbOf(entry.AttributeOr("rgb", "")); !rgb.empty()) {
                        palette.Indexed[i] = rgb;
                    }
                    ++i;
                }
            }
        }
    }
    return palette;
}

ThemeFonts ReadThemeFonts(const XmlNode* theme) {
    ThemeFonts fonts;
    if (theme == nullptr) {
        return fonts;
    }
    auto latin = [&](std::string_view name) {
        const XmlNode* font = FindDescendant(*theme, name);
        const XmlNode* typeface = font == nullptr ? nullptr : font->Child("latin");
        return typeface == nullptr ? std::string()
                                   : std::string(typeface->AttributeOr("typeface", ""));
    };
    fonts.Major = latin("majorFont");
    fonts.Minor = latin("minorFont");
    return fonts;
}

std::string ApplyTint(std::string_view rrggbb, double tint) {
    if (rrggbb.size() != 6 || !IsHex(rrggbb) || !std::isfinite(tint) || tint == 0.0) {
        return Upper(rrggbb);
    }
    tint = std::clamp(tint, -1.0, 1.0);
    int rgb[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::from_chars(rrggbb.data() + 2 * i, rrggbb.data() + 2 * i + 2, rgb[i], 16);
    }
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    const int lum = ((high + low) * hlsMax + rgbMax) / (2 * rgbMax);
    int hue = 0, sat = 0;
    if (high != low) {
        const int spread = high - low;
        sat = lum <= hlsMax / 2
                  ? (spread * hlsMax + (high + low) / 2) / (high + low)
                  : (spread * hlsMax + (2 * rgbMax - high - low) / 2) / (2 * rgbMax - high - low);
        const int rd = ((high - r) * (hlsMax / 6) + spread / 2) / spread;
        const int gd = ((high - g) * (hlsMax / 6) + spread / 2) / spread;
        const int bd = ((high - b) * (hlsMax / 6) + spread / 2) / spread;
        if (r == high) {
            hue = bd - gd;
        } else if (g == high) {
            hue = hlsMax / 3 + rd - bd;
        } else {
            hue = 2 * hlsMax / 3 + gd - rd;
        }
        hue = ((hue % hlsMax) + hlsMax) % hlsMax;
    }
    const double tinted = tint < 0 ? lum * (1.0 + tint) : lum * (1.0 - tint) + hlsMax * tint;
    const int newLum = std::clamp(static_cast<int>(std::lround(tinted)), 0, hlsMax);
    int out[3];
    if (sat == 0) {
        const int grey = (newLum * rgbMax + hlsMax / 2) / hlsMax;
        out[0] = out[1] = out[2] = grey;
    } else {
        const int m2 = newLum <= hlsMax / 2 ? (newLum * (hlsMax + sat) + hlsMax / 2) / hlsMax
                                            : newLum + sat - (newLum * sat + hlsMax / 2) / hlsMax;
        const int m1 = 2 * newLum - m2;
        out[0] = (HueToRgb(m1, m2, hue + hlsMax / 3) * rgbMax + hlsMax / 2) / hlsMax;
        out[1] = (HueToRgb(m1, m2, hue) * rgbMax + hlsMax / 2) / hlsMax;
        out[2] = (HueToRgb(m1, m2, hue - hlsMax / 3) * rgbMax + hlsMax / 2) / hlsMax;
    }
    return HexByte(out[0]) + HexByte(out[1]) + HexByte(out[2]);
}

std::string ResolveColour(const XmlNode& colour, const ColourPalette& palette) {
    const std::string_view automatic = colour.AttributeOr("auto", "");
    if (automatic == "1" || automatic == "true") {
        return {};
    }
    std::string rgb;
    if (auto value = colour.Attribute("rgb")) {
        rgb = RgbOf(*value);
    } else if (auto theme = colour.Attribute("theme")) {
        std::size_t index = 0;
        auto [end, error] = std::from_chars(theme->data(), theme->data() + theme->size(), index);
        if (error == std::errc() && end == theme->data() + theme->size() &&
            index < palette.Theme.size()) {
            rgb = palette.Theme[index];
        }
    } else if (auto indexed = colour.Attribute("indexed")) {
        std::size_t index = 0;
        auto [end, error] =
            std::from_chars(indexed->data(), indexed->data() + indexed->size(), index);
        if (error == std::errc() && end == indexed->data() + indexed->size() &&
            index < palette.Indexed.size()) {
            rgb = palette.Indexed[index];
        }
    }
    if (rgb.empty()) {
        return {};
    }
    if (auto tintText = colour.Attribute("tint")) {
        double tint = 0;
        auto [end, error] =
            std::from_chars(tintText->data(), tintText->data() + tintText->size(), tint);
        if (error == std::errc()) {
            rgb = ApplyTint(rgb, tint);
        }
    }
    return "#" + rgb;
}

std::string CssColour(std::string_view hashColour) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> names = {{
        {"#000000", "black"},
        {"#FFFFFF", "white"},
        {"#FF0000", "red"},
        {"#00FF00", "lime"},
        {"#0000FF", "blue"},
        {"#FFFF00", "yellow"},
        {"#FF00FF", "fuchsia"},
        {"#00FFFF", "aqua"},
        {"#800000", "maroon"},
        {"#008000", "green"},
        {"#000080", "navy"},
        {"#808000", "olive"},
        {"#800080", "purple"},
        {"#008080", "teal"},
        {"#C0C0C0", "silver"},
        {"#808080", "gray"},
    }};
    for (const auto& [hex, name] : names) {
        if (hex == hashColour) {
            return std::string(name);
        }
    }
    return std::string(hashColour);
}

} // namespace vellorin::xlsx
