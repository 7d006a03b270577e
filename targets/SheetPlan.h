#pragma once
// What a library program does to rebuild a worksheet, in the libraries' own terms: the
// distinct formats, then the settings, columns, rows and cells in row order. The model is
// turned into a plan once (PlanBuilder); each language writes the same plan (PythonWriter,
// CWriter), so a further library is one more writer of it.

#include "FormulaA1.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellorin::targets {

// A border line: the libraries' style number (1 thin ... 13 slant dash-dot) and colour.
struct BorderLine {
    int Style = 0;
    std::string Colour; // "#RRGGBB", or empty for automatic
    auto operator<=>(const BorderLine&) const = default;
};

// One cell format, as both libraries set it. Empty texts and zero numbers are not set.
struct FormatTraits {
    std::string FontName;
    double FontSize = 0;
    int FontFamily = 0; // 1 roman, 2 swiss, 3 modern, 4 script, 5 decorative; 0 none
    bool Bold = false, Italic = false, Strike = false, Outline = false, Shadow = false;
    int Underline = 0; // 1 single, 2 double, 33 single accounting, 34 double accounting
    int Script = 0;    // 1 superscript, 2 subscript
    std::string FontColour;
    int Pattern = 0; // 1 solid ... 18
    std::string FgColour, BgColour;
    BorderLine Top, Bottom, Left, Right, Diagonal;
    int DiagonalType = 0; // 1 up, 2 down, 3 both
    std::string Align;    // left, center, right, fill, justify, center_across, distributed
    std::string VAlign;   // top, vcenter, bottom, vjustify, vdistributed
    bool Wrap = false, Shrink = false;
    int Indent = 0, Rotation = 0; // rotation: -90..90, or 270 for stacked text
    std::string NumFormat;        // a format code
    int NumFormatIndex = 0;       // or one of Excel's built-in formats by number
    bool Unlocked = false, Hidden = false;
    auto operator<=>(const FormatTraits&) const = default;
};

// A defined format: a name for the program and what it sets.
struct NamedFormat {
    std::string Name;
    FormatTraits Traits;
};

// Conditional formats take a differential format: the same properties, fewer used.
struct RichRun {
    std::size_t Format = 0; // 1-based into Plan::Formats; 0 for the cell's default font
    std::string Text;
};

struct DateTime {
    int Year = 1900, Month = 1, Day = 1, Hour = 0, Minute = 0;
    double Second = 0;
};

enum class CellKind { Blank, Number, Text, RichText, Boolean, DateTime, Formula, ArrayFormula };
enum class ResultKind { None, Number, Text, Boolean, Error };

// Rows and columns are 0-based here, as the libraries count them.
struct CellPlan {
    std::int64_t Row = 0, Col = 0;
    CellKind Kind = CellKind::Blank;
    std::size_t Format = 0; // 1-based into Plan::Formats; 0 for none
    double Number = 0;
    std::string Text; // a text, or the formula in A1 form with its "="
    std::vector<RichRun> Runs;
    bool Boolean = false;
    DateTime Date;
    CellArea Array; // of an array formula, 0-based
    ResultKind Result = ResultKind::None;
    double ResultNumber = 0;
    std::string ResultText;
    bool ResultBoolean = false;
};

struct ColumnPlan {
    std::int64_t First = 0, Last = 0;
    std::optional<int> Pixels; // width in pixels, when set
    std::size_t Format = 0;
    bool Hidden = false;
    int Level = 0;
};

struct RowPlan {
    std::int64_t Row = 0;
    std::optional<double> Height; // points, when set
    std::size_t Format = 0;
    bool Hidden = false;
    int Level = 0;
};

struct MergePlan {
    CellArea Area;          // 0-based
    std::size_t Format = 0; // of its first cell, which the covered cells take
};

// The cells of a worksheet, in row order, made one at a time as a writer asks for them so
// that a huge worksheet's cells are never all held as plans: Next fills `cell` and returns
// true, or returns false after the last.
using CellCursor = std::function<bool(CellPlan& cell)>;

struct ConditionalPlan {
    std::vector<CellArea> Areas; // 0-based; the first one's top-left cell anchors formulas
    std::string Type;            // "cell" or "formula"
    std::string Criteria;        // between, not between, ==, !=, >, <, >=, <=
    std::string Value1, Value2;  // A1 formulas without "=", or numbers as written
    std::size_t Format = 0;      // 1-based into Plan::DiffFormats
};

struct ValidationPlan {
    std::vector<CellArea> Areas;
    std::string Validate;          // any, integer, decimal, list, date, time, length, custom
    std::string Criteria;          // between, not between, ==, !=, >, <, >=, <=
    std::string Value1, Value2;    // A1 formulas without "=", numbers, or list sources
    std::vector<std::string> List; // the items of a list written out
    bool IgnoreBlank = true, Dropdown = true;
    std::string InputTitle, InputMessage, ErrorTitle, ErrorMessage;
    bool ShowInput = true, ShowError = true;
    std::string ErrorType; // stop, warning, information
};

struct CommentPlan {
    std::int64_t Row = 0, Col = 0;
    std::string Text, Author;
    bool Visible = false;
};

struct LinkPlan {
    std::int64_t Row = 0, Col = 0;
    std::string Url; // "internal:Sheet2!A1" for a place in the workbook
    std::string Tip;
};

// The worksheet's view and page settings; unset members are left as the library has them.
struct SheetSettings {
    std::optional<int> Zoom;
    bool HideGridlines = false; // on the screen
    bool PrintGridlines = false;
    bool HideZeros = false;
    bool RightToLeft = false;
    bool HideHeadings = false;
    std::string TabColour;
    // Panes: frozen at (row, col) 0-based, or split at (height, width) in the libraries'
    // units; top-left cell of the scrolled part.
    bool Frozen = false, Split = false;
    std::int64_t PaneRow = 0, PaneCol = 0, TopRow = 0, LeftCol = 0;
    double SplitY = 0, SplitX = 0;
    bool Landscape = false;
    int Paper = 0;
    std::optional<int> Scale;
    std::optional<int> StartPage;
    std::optional<double> DefaultRowHeight; // points
    std::optional<int> FitWidth, FitHeight;
    std::optional<double> MarginLeft, MarginRight, MarginTop, MarginBottom;
    std::optional<double> MarginHeader, MarginFooter;
    std::string Header, Footer;
    bool CentreHorizontally = false, CentreVertically = false;
    bool PrintHeadings = false;
    std::optional<CellArea> PrintArea;
    std::optional<std::pair<std::int64_t, std::int64_t>> RepeatRows, RepeatColumns;
    std::optional<CellArea> Autofilter;
    bool Protect = false;
    bool Hidden = false, Selected = false;
};

struct DefinedName {
    std::string Name;    // "Sheet1!Local" for a name of one worksheet
    std::string Formula; // A1 with "="
};

// One worksheet's program.
struct SheetPlan {
    std::string Name;
    SheetSettings Settings;
    std::vector<ColumnPlan> Columns;
    std::vector<RowPlan> Rows;
    // A fresh cursor over the cells, in row order, then column order.
    std::function<CellCursor()> Cells;
    std::vector<std::int64_t> RowBreaks, ColumnBreaks; // 0-based, before these
    std::vector<MergePlan> Merges;
    std::vector<ConditionalPlan> Conditionals;
    std::vector<ValidationPlan> Validations;
    std::vector<CommentPlan> Comments;
    std::vector<LinkPlan> Links;
};

// The whole program: formats shared by its worksheets, then each worksheet.
struct Plan {
    std::string WorkbookName;    // the file the workbook came from
    std::string Command;         // the command that wrote the program
    std::string OutputName;      // the default .xlsx name
    std::string DefaultFontName; // the workbook's default font (empty: the library's own)
    double DefaultFontSize = 0;
    int DefaultFontFamily = 2; // the libraries' own is 2 (swiss)
    std::vector<NamedFormat> Formats;
    std::vector<NamedFormat> DiffFormats; // of conditional formats
    std::vector<SheetPlan> Sheets;
    std::vector<DefinedName> Names;
    bool WholeWorkbook = false; // every worksheet; else other sheets' references are as written
    bool UsesDates = false;     // some cell holds a date
};

} // namespace vellorin::targets

namespace vellorin::targets {

// A cursor over cells held in a vector (for plans made by hand).
std::function<CellCursor()> CellsOf(std::vector<CellPlan> cells);

} // namespace vellorin::targets
