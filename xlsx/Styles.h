#pragma once
// The style sheet of a package (xl/styles.xml, with the theme for its colours) translated
// into the <Styles> element Excel writes when it saves the same workbook as an XML
// Spreadsheet 2003 file, plus what the worksheet writer needs to refer to it.

#include "Colour.h"
#include "XmlTree.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::xlsx {

struct StyleTable {
    // "<Styles>...</Styles>" without Excel's line breaks and indentation: the default
    // style, the named styles cells refer to, then one style per cell format that differs
    // from the default.
    std::string StylesElement;
    // Per cellXfs index: the ss:StyleID Excel writes on a cell with that s= (empty for
    // the default style).
    std::vector<std::string> CellStyleIds;
    // Per cellXfs index: a number in such a cell is written as ss:Type="DateTime".
    std::vector<bool> IsDateTime;
    // Per cellXfs index: a text in such a cell was typed after an apostrophe (quotePrefix).
    std::vector<bool> QuotePrefix;
    // Per dxfs index: the CSS of a conditional format's <Format Style='...'/>.
    std::vector<std::string> DifferentialStyles;
    // The Normal style's font, for converting column widths.
    std::string DefaultFontName = "Calibri";
    double DefaultFontSize = 11;

    ColourPalette Palette;
    // The pieces StylesElement is made of, so that StylesElementFor can leave out what no
    // cell uses (Excel writes only styles in use).
    std::string DefaultStyleElement;             // <Style ss:ID="Default" ...>...</Style>
    std::vector<std::string> NamedStyleElements; // per cellStyleXfs index; empty if unnamed
    std::vector<std::string> CellStyleElements;  // per cellXfs index; empty if none
    std::vector<std::size_t> CellStyleParents;   // per cellXfs index: cellStyleXfs index

    // What a merged area's style is built from: per cellXfs index, the six 2003 parts of
    // the format in Excel's order, which of them its style writes, and its border.
    struct CellFormat {
        std::vector<std::string> Parts;
        std::vector<bool> Written;
        bool BorderApplied = false;
        std::string InheritedBorders; // the Borders part of the style it is based on
        std::string ParentId;
        std::size_t Border = 0; // index into BorderNodes
    };
    std::vector<CellFormat> CellFormats;
    std::vector<XmlNode> BorderNodes;
};

// `stylesXml` may be empty (no style sheet: Excel's built-in Normal style serves), and so
// may `themeXml` (no theme part: the default theme's colours and fonts). Throws XlsxError for
// malformed XML; anything else odd (missing parts, indexes out of range) falls back to Excel's
// defaults.
StyleTable TranslateStyles(std::string_view stylesXml, std::string_view themeXml);

// The <Styles> element with only the cell formats in `usedCellXfs` (indexes; out of range
// ones are ignored; the first format always counts, as cells without s= use it) and the
// named styles they are based on, as Excel writes it.
std::string StylesElementFor(const StyleTable& table, const std::vector<std::size_t>& usedCellXfs);

// The style Excel writes for a merged area whose anchor has format `anchorXf`: the anchor's
// format with the right and bottom edges of `cornerXf`, the format of the area's bottom
// right cell. Empty when that gives the anchor's own borders, so that its style serves.
std::string MergedAreaStyle(const StyleTable& table, std::size_t anchorXf, std::size_t cornerXf,
                            std::string_view id);

// A colour element resolved to "#RRGGBB" as Excel writes it; empty when automatic.
std::string ResolveColour(const XmlNode& colour, const StyleTable& table);

} // namespace vellorin::xlsx
