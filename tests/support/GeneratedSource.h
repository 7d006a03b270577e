#pragma once
// The fixed frame of every generated source, for tests that spell out the whole text: the
// lines before the column widths, the section headings, and the closing line.

#include <string>
#include <string_view>

namespace vellorin::testsupport {

// The lines every source starts with, up to the "' Column Widths" heading.
inline constexpr std::string_view SourcePreamble =
    "dim fn As FolderItem = GetExcelFileName(\"Untitled\")\n"
    "if fn = nil then exit sub\n"
    "\n"
    "dim xl As new xlWorkbook\n"
    "xl.OutputFile = fn\n"
    "xl.SetZoom(125)\n"
    "xl.SheetDisplayGrid = false\n"
    "xl.SheetDisplayZeroes = false\n"
    "\n";

// The line every source ends with.
inline constexpr std::string_view SourceClosing = "SaveExcelFile(xl, True)\n";

// A whole source from its sections: column lines, style blocks, cell blocks and
// conditional-format blocks, each ending in "\n" as the generator writes them. A blank
// line follows the column lines when there are any, and the conditional-format heading
// comes only with blocks to follow it.
inline std::string Source(std::string_view columns, std::string_view styles, std::string_view cells,
                          std::string_view formats = {}) {
    std::string text(SourcePreamble);
    text += "' Column Widths\n";
    text += columns;
    if (!columns.empty()) {
        text += "\n";
    }
    text += "' Styles\n";
    text += styles;
    text += "' Cells\n";
    text += cells;
    if (!formats.empty()) {
        text += "' Conditional Formatting\n";
        text += formats;
    }
    text += SourceClosing;
    return text;
}

// The source of a worksheet with nothing to rebuild: the frame and the empty headings.
inline std::string EmptySource() {
    return Source({}, {}, {});
}

} // namespace vellorin::testsupport
