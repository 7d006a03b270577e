#pragma once
// Reading style properties from the 2003 text: the elements of a Style, the font tags of
// rich text and the CSS-like text of a conditional format.

#include "Markup.h"
#include "WorksheetModel.h"

#include <string_view>

namespace vellorin::model {

// Lays the attributes of a Font element (ss:FontName, ss:Size, ...) or of a rich text
// Font tag (html:Face, html:Size, html:Color) over `font`.
void ApplyFontTag(const Tag& tag, FontProperties& font);
void ApplyInteriorTag(const Tag& tag, InteriorFill& interior);
void ApplyAlignmentTag(const Tag& tag, CellAlignment& alignment);
void ApplyProtectionTag(const Tag& tag, CellProtection& protection);
// A Border element: sets the line at its ss:Position (none when the position is unknown).
void ApplyBorderTag(const Tag& tag, std::array<BorderLine, kBorderPositions>& borders);
// The NumberFormat element's ss:Format, decoded.
void ApplyNumberFormatTag(const Tag& tag, std::string& numberFormat);

// The properties a conditional format's Style text sets ("color:#9C0006;font-weight:700;
// background:#FFC7CE;mso-pattern:black none;border:.5pt solid #9C0006").
StyleProperties ReadFormatCss(std::string_view css);

// The rich text of a Data element's content (tags and all) as runs over `base`: each
// formatting tag lays its property over the font of the tags around it. Adjacent runs with
// equal fonts are joined. `visible` gets the characters of all runs.
std::vector<TextRun> ReadRuns(std::string_view content, const FontProperties& base,
                              std::string& visible);

} // namespace vellorin::model
