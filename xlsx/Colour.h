#pragma once
// Colours of a style sheet as Excel writes them in a 2003 file: "#RRGGBB", or empty for
// automatic. Theme colours come from the theme part, indexed ones from the standard
// palette unless the style sheet brings its own.

#include "XmlTree.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::xlsx {

struct ColourPalette {
    // Theme colours in the order colour elements number them (lt1, dk1, lt2, dk2,
    // accent1..6, hlink, folHlink), as "RRGGBB".
    std::array<std::string, 12> Theme;
    // Indexed colours 0..63 as "RRGGBB"; 64 and above are the system colours (automatic).
    std::vector<std::string> Indexed;
};

// Reads the theme's colour scheme (Office defaults where there is no theme or it lacks a
// colour) and the style sheet's <colors><indexedColors> override, if any. Either may be
// null.
ColourPalette ReadColourPalette(const XmlNode* styleSheet, const XmlNode* theme);

// The theme's heading and body fonts (<a:majorFont>/<a:minorFont> latin typefaces), which
// fonts with <scheme val="major|minor"/> stand for; empty where the theme has none.
struct ThemeFonts {
    std::string Major;
    std::string Minor;
};
ThemeFonts ReadThemeFonts(const XmlNode* theme);

// A colour element (<color>, <fgColor>, <bgColor>, ...) resolved to "#RRGGBB" with its
// tint applied; empty when the colour is automatic or cannot be resolved.
std::string ResolveColour(const XmlNode& colour, const ColourPalette& palette);

// Lightens (tint > 0) or darkens (tint < 0) "RRGGBB" the way Excel does: in HLS with the
// 0..240 integer scale of the Windows colour routines.
std::string ApplyTint(std::string_view rrggbb, double tint);

// "#RRGGBB" as Excel writes it in the CSS of a conditional format: one of the sixteen
// HTML colour names where there is one, otherwise the hex form.
std::string CssColour(std::string_view hashColour);

} // namespace vellorin::xlsx
