#pragma once
// The pieces of a 2003 <Style> element, each from the matching part of a package's
// style sheet, and the CSS of a conditional format's differential style.

#include "Colour.h"
#include "XmlTree.h"

#include <map>
#include <string>
#include <string_view>

namespace vellorin::xlsx {

// Each takes the package element (null when absent, which gives Excel's default) and
// returns the complete 2003 element, e.g. "<Alignment ss:Vertical=\"Bottom\"/>".
std::string AlignmentElement(const XmlNode* alignment);
std::string BordersElement(const XmlNode* border, const ColourPalette& palette);
// A font of the theme's scheme is written with the theme's typeface.
std::string FontElement(const XmlNode* font, const ColourPalette& palette,
                        const ThemeFonts& themeFonts);
std::string InteriorElement(const XmlNode* fill, const ColourPalette& palette);
std::string NumberFormatElement(std::string_view formatText);
std::string ProtectionElement(const XmlNode* protection);

// The CSS Excel writes for a <dxf>, e.g. "color:#9C0006;background:#FFC7CE".
std::string DifferentialCss(const XmlNode& dxf, const ColourPalette& palette);

// Font attributes the caller needs besides the element.
std::string FontName(const XmlNode* font, const ThemeFonts& themeFonts);
double FontSize(const XmlNode* font);

} // namespace vellorin::xlsx
