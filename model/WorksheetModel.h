#pragma once
// The whole-worksheet model: everything a worksheet of a 2003 text holds, read into plain
// data for the writers of programs that rebuild it (one per target library).
//
// The model is a second reader of the 2003 text beside the engine, which it leaves as it is.
// It reads the normalised text the door hands back (a worksheet's text, the styles text and,
// for the workbook-level names, the whole text), through the tag reader the engine uses.
//
// Conventions used throughout:
// - Rows and columns are 1-based, as the 2003 text counts them. A worksheet has at most
//   kMaxRows rows and kMaxColumns columns; whatever lies past them is left out and counted
//   in WorksheetModel::LeftOut.
// - Every text is held decoded: character references and the five named entities are
//   replaced by the characters they stand for (a line break in a value is "\n").
// - Formulas and references are kept in R1C1 as stored (a formula with its leading "=").
// - Numbers are kept as the text that spells them ("0.1", "1E+300"), so that a writer reads
//   back the very same double.
// - A property a style does not set keeps its "unset" value (empty text, 0, false, None):
//   the workbook's default applies (see WorkbookParts::DefaultFont).
// - Styles are shared by index into WorkbookParts::Styles; kNoStyle means none.
//
// Memory: cells are kept compactly (24 bytes each) with their values and formulas in one
// text pool, and styles are held once per workbook, so the model of a worksheet takes far
// less room than its text.
//
// The model keeps no views into the texts it was read from: a caller may free the worksheet's
// text as soon as ReadWorksheetModel returns (and should, for a large worksheet: the text is
// the larger of the two).
//
// Reading never fails on hostile text: unclosed elements are closed where their parent
// closes, unknown elements are skipped, numbers are clamped, and deep or cyclic style
// parent chains are followed without recursion.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellorin::model {

inline constexpr std::int32_t kMaxRows = 1048576;
inline constexpr std::int32_t kMaxColumns = 16384;
inline constexpr std::int32_t kNoStyle = -1;

// A rectangle of cells, inclusive, 1-based. An empty range has FirstRow == 0.
struct CellRange {
    std::int32_t FirstRow = 0;
    std::int32_t FirstColumn = 0;
    std::int32_t LastRow = 0;
    std::int32_t LastColumn = 0;

    bool Empty() const { return FirstRow == 0; }
    bool operator==(const CellRange&) const = default;
};

// A range list as the 2003 text writes it ("R1C1:R10C2,R3C5", "C3", "R2"): each reference
// is read relative to nothing (an R1C1 reference without a number spans the whole row or
// column: "C3" is column 3 from row 1 to kMaxRows). References that cannot be read, or
// that lie past the sheet's edge, are left out.
std::vector<CellRange> ReadRangeList(std::string_view r1c1);

// ---------------------------------------------------------------------------------------
// Styles

enum class Underline : std::uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };
enum class FontScript : std::uint8_t { None, Superscript, Subscript };

struct FontProperties {
    std::string Name; // ss:FontName (html:Face in rich text); empty: the default font
    double Size = 0;  // points (ss:Size, html:Size); 0: the default size
    bool Bold = false;
    bool Italic = false;
    bool StrikeThrough = false;
    bool Outline = false;
    bool Shadow = false;
    Underline UnderlineKind = Underline::None;
    FontScript Script = FontScript::None; // ss:VerticalAlign
    std::string Colour;                   // "#RRGGBB" as written; empty: automatic
    std::string Family;                   // x:Family ("Swiss", "Roman", ...); may be empty
    std::int32_t CharSet = -1;            // x:CharSet; -1 when absent

    bool operator==(const FontProperties&) const = default;
};

struct InteriorFill {
    std::string Pattern;       // ss:Pattern as written ("Solid", "Gray50", ...); empty: none
    std::string Colour;        // ss:Color, the background colour
    std::string PatternColour; // ss:PatternColor, the colour of the pattern's dots or lines

    bool operator==(const InteriorFill&) const = default;
};

enum class BorderPosition : std::uint8_t { Left, Top, Right, Bottom, DiagonalLeft, DiagonalRight };
inline constexpr std::size_t kBorderPositions = 6;

struct BorderLine {
    // ss:LineStyle as written: "Continuous", "Dash", "Dot", "DashDot", "DashDotDot",
    // "SlantDashDot", "Double"; empty (or "None"): no line at this position.
    std::string LineStyle;
    std::int32_t Weight = 0; // ss:Weight, 0 (hairline) to 3 (thick)
    std::string Colour;      // empty: automatic

    bool Present() const { return !LineStyle.empty() && LineStyle != "None"; }
    bool operator==(const BorderLine&) const = default;
};

struct CellAlignment {
    std::string Horizontal; // ss:Horizontal as written ("Left", "Center", ...); empty: general
    std::string Vertical;   // ss:Vertical as written ("Top", "Center", "Bottom", ...)
    bool WrapText = false;
    std::int32_t Indent = 0;   // ss:Indent
    std::int32_t Rotate = 0;   // ss:Rotate, degrees (-90 to 90)
    bool VerticalText = false; // ss:VerticalText: letters stacked
    bool ShrinkToFit = false;
    std::string ReadingOrder; // ss:ReadingOrder ("RightToLeft", "LeftToRight", "Context")

    bool operator==(const CellAlignment&) const = default;
};

struct CellProtection {
    bool Locked = true;       // ss:Protected
    bool HideFormula = false; // x:HideFormula

    bool operator==(const CellProtection&) const = default;
};

// The properties of a style, its parent chain followed: each element's attributes are laid
// over the ones the parent chain gives; a Borders element replaces the inherited borders as
// a whole, by position.
struct StyleProperties {
    FontProperties Font;
    InteriorFill Interior;
    std::array<BorderLine, kBorderPositions> Borders; // by BorderPosition
    CellAlignment Alignment;
    std::string NumberFormat; // ss:Format as written ("Short Date", "0.00", "@"); empty: General
    CellProtection Protection;

    const BorderLine& Border(BorderPosition p) const {
        return Borders[static_cast<std::size_t>(p)];
    }
    bool operator==(const StyleProperties&) const = default;
};

struct Style {
    std::string Id;             // ss:ID
    std::string Name;           // ss:Name, for a named style ("Normal", "Percent", ...)
    std::string Parent;         // ss:Parent as written; empty without one
    StyleProperties Properties; // resolved through the parent chain
};

// ---------------------------------------------------------------------------------------
// Names and the workbook

struct DefinedName {
    std::string Name;     // ss:Name ("Print_Area", "Print_Titles", "_FilterDatabase", ...)
    std::string RefersTo; // ss:RefersTo, an R1C1 formula with its "=" ("=Sheet1!R1C1:R4C2")
    bool Hidden = false;  // ss:Hidden="1"
};

// What every worksheet of a workbook shares: its styles, its default font and its
// workbook-level names.
struct WorkbookParts {
    std::vector<Style> Styles; // in the order of the styles text
    // The index of the "Default" style (the workbook's Normal style), or kNoStyle.
    std::int32_t DefaultStyle = kNoStyle;
    // The workbook's default font: the Default style's font (empty fields when it has none).
    FontProperties DefaultFont;
    // The workbook-level names (the <Names> before the first worksheet), in order.
    std::vector<DefinedName> Names;

    // The index of the style with this ss:ID (IDs match ignoring ASCII case), or kNoStyle.
    std::int32_t FindStyle(std::string_view id) const;

    // Sorted (folded ID, index) pairs behind FindStyle.
    std::vector<std::pair<std::string, std::int32_t>> StyleIndex;
};

// ---------------------------------------------------------------------------------------
// Cells

enum class CellType : std::uint8_t {
    Blank,    // no Data element: a cell kept for its style, merge, comment or hyperlink
    Number,   // value: the number as written
    String,   // value: the text (for rich text, its characters without the formatting)
    Boolean,  // value: "1" or "0"
    Error,    // value: "#DIV/0!", "#N/A", ...
    DateTime, // value: as written, "2003-01-31T00:00:00.000"
};

// Flags of a cell, telling where to look for more about it.
enum CellFlag : std::uint8_t {
    kCellHasFormula = 1,   // WorksheetModel::FormulaOf gives its formula
    kCellHasRuns = 2,      // WorksheetModel::RunsOf gives its rich text runs
    kCellTicked = 4,       // x:Ticked="1": a text entered with a leading apostrophe
    kCellHasComment = 8,   // a Comments entry stands at the cell
    kCellHasHyperlink = 16 // a Hyperlinks entry stands at the cell
};

// One cell, compact: its value lies in the worksheet's text pool (WorksheetModel::ValueOf).
struct Cell {
    std::int32_t Row = 0;
    std::int32_t Column = 0;
    // The cell's own ss:StyleID, or kNoStyle when it names none (Excel then shows it in the
    // row's style, else the column's, else the table's, else Default: see EffectiveStyle).
    std::int32_t Style = kNoStyle;
    std::uint32_t ValueSize = 0;
    std::uint64_t ValueAt : 48 = 0;
    std::uint64_t TypeCode : 8 = 0; // a CellType
    std::uint64_t Flags : 8 = 0;    // CellFlag bits

    CellType Type() const { return static_cast<CellType>(TypeCode); }
    bool Has(CellFlag flag) const { return (Flags & flag) != 0; }
};

// Where a text lies in the worksheet's text pool (WorksheetModel::TextOf).
struct TextRef {
    std::uint64_t At = 0;
    std::uint64_t Size = 0;
};

struct Formula {
    std::size_t CellIndex = 0; // into WorksheetModel::Cells
    TextRef Text;              // ss:Formula, R1C1 with its "=", as stored
    // ss:ArrayRange read against the cell (the cells the array formula fills); empty for a
    // plain formula.
    CellRange Array;
    std::string ArrayText; // ss:ArrayRange as written ("RC:R[2]C"), empty without one
};

// A piece of rich text with its font: the cell's (or comment's) font with the piece's own
// formatting tags (<B>, <I>, <U>, <S>, <Sup>, <Sub>, <Font html:...>) laid over it.
struct TextRun {
    std::string Text;
    FontProperties Font;
};

struct RichText {
    std::size_t CellIndex = 0;
    std::vector<TextRun> Runs;
};

struct Hyperlink {
    std::int32_t Row = 0;
    std::int32_t Column = 0;
    std::string Address;   // ss:HRef: "http://...", "mailto:...", "#Sheet2!A1", a file path
    std::string ScreenTip; // x:HRefScreenTip; empty without one
};

struct Comment {
    std::int32_t Row = 0;
    std::int32_t Column = 0;
    std::string Author;        // ss:Author
    std::string Text;          // its characters without formatting
    std::vector<TextRun> Runs; // its pieces, each font what its tags set (the rest unset)
    bool Shown = false;        // ss:ShowAlways="1"
};

// ---------------------------------------------------------------------------------------
// Columns, rows, the table

// One Column element, its ss:Index and ss:Span read: columns First to Last.
struct Column {
    std::int32_t First = 0;
    std::int32_t Last = 0;
    double Width = -1; // ss:Width in points; -1 when absent
    bool Hidden = false;
    bool AutoFitWidth = false; // ss:AutoFitWidth="1"
    std::int32_t Style = kNoStyle;
    std::int32_t OutlineLevel = 0;
};

// A Row element that sets something (height, hidden, style, outline, or no auto-fit).
struct Row {
    std::int32_t Index = 0;
    std::int32_t Style = kNoStyle;
    double Height = -1; // ss:Height in points; -1 when absent
    bool Hidden = false;
    bool AutoFitHeight = true; // ss:AutoFitHeight="0" makes it false
    std::int32_t OutlineLevel = 0;
};

struct TableDefaults {
    double DefaultColumnWidth = -1;        // ss:DefaultColumnWidth, points; -1 when absent
    double DefaultRowHeight = -1;          // ss:DefaultRowHeight, points; -1 when absent
    std::int32_t Style = kNoStyle;         // the Table element's ss:StyleID
    std::int64_t ExpandedColumnCount = -1; // as written; -1 when absent
    std::int64_t ExpandedRowCount = -1;
};

// ---------------------------------------------------------------------------------------
// Conditional formats, validation, filter

struct Condition {
    // <Qualifier> as written: "Between", "NotBetween", "Equal", "NotEqual", "Greater",
    // "Less", "GreaterOrEqual", "LessOrEqual"; empty for a formula rule (Value1 is then
    // the formula, true where the format applies).
    std::string Qualifier;
    std::string Value1;     // R1C1 formula text without "=", relative to the range's first cell
    std::string Value2;     // for Between and NotBetween
    std::string FormatText; // the Format element's Style text as written (CSS-like)
    // The differential format read from FormatText: only what it sets is set.
    StyleProperties Format;
};

struct ConditionalFormat {
    std::string RangeText; // <Range> as written
    std::vector<CellRange> Ranges;
    std::vector<Condition> Conditions;
};

struct DataValidation {
    std::string RangeText; // <Range> as written
    std::vector<CellRange> Ranges;
    // <Type>: "Whole", "Decimal", "List", "Date", "Time", "TextLength", "Custom"; empty:
    // any value (only the messages apply).
    std::string Type;
    // <Qualifier>: as in Condition; empty means Between when Min/Max are given.
    std::string Qualifier;
    std::string Value;          // <Value>: the one value, list or custom formula (R1C1, no "=")
    std::string Min;            // <Min>
    std::string Max;            // <Max>
    bool IgnoreBlank = false;   // <UseBlank/>
    bool HideDropDown = false;  // <ComboHide/>
    bool CellRangeList = false; // <CellRangeList/>: Value is a range, not a list
    bool HideInput = false;     // <InputHide/>: the input message is not shown
    std::string InputTitle;
    std::string InputMessage;
    std::string ErrorStyle; // <ErrorStyle>: "Stop" (empty), "Warn", "Info"
    std::string ErrorTitle;
    std::string ErrorMessage;
};

// ---------------------------------------------------------------------------------------
// Worksheet options, page setup, protection

struct SheetView {
    bool Selected = false;    // <Selected/>
    bool Hidden = false;      // <Visible>SheetHidden</Visible>
    bool VeryHidden = false;  // <Visible>SheetVeryHidden</Visible>
    bool FrozenPanes = false; // <FreezePanes/>
    bool FrozenNoSplit = false;
    // <SplitHorizontal>/<SplitVertical>: the rows/columns above/left of a frozen split, or
    // the split's position in twentieths of a point when not frozen; 0 when absent.
    double SplitHorizontal = 0;
    double SplitVertical = 0;
    std::int32_t TopRowBottomPane = 0;    // 0-based, as written
    std::int32_t LeftColumnRightPane = 0; // 0-based, as written
    std::int32_t TopRowVisible = 0;       // 0-based, as written
    std::int32_t LeftColumnVisible = 0;   // 0-based, as written
    std::int32_t ActivePane = -1;         // <ActivePane>; -1 when absent
    // The active cell of the active pane (<Pane> whose <Number> is ActivePane, else the
    // first <Pane>): 1-based; 0 when absent. RangeSelection as written.
    std::int32_t ActiveRow = 0;
    std::int32_t ActiveColumn = 0;
    std::string RangeSelection;
    std::int32_t Zoom = 0;            // <Zoom> percent; 0 when absent (100)
    bool HideGridlines = false;       // <DoNotDisplayGridlines/>
    bool HideHeadings = false;        // <DoNotDisplayHeadings/>
    bool HideZeros = false;           // <DoNotDisplayZeros/>
    bool HideOutline = false;         // <DoNotDisplayOutline/>
    bool RightToLeft = false;         // <DisplayRightToLeft/>
    std::int32_t TabColourIndex = -1; // <TabColorIndex>; -1 when absent
    bool PageBreakPreview = false;    // <ShowPageBreakZoom/>
};

struct PageSetup {
    std::string Orientation; // <Layout x:Orientation>: "Landscape", "Portrait"; empty: default
    bool CenterHorizontal = false;
    bool CenterVertical = false;
    std::int32_t StartPageNumber = 0; // x:StartPageNumber; 0 when absent
    double HeaderMargin = -1;         // inches; -1 when absent
    double FooterMargin = -1;
    std::string Header; // <Header x:Data> as written in Excel's codes ("&L&A&RPage &P")
    std::string Footer;
    double MarginLeft = -1; // <PageMargins>, inches; -1 when absent
    double MarginRight = -1;
    double MarginTop = -1;
    double MarginBottom = -1;
    bool FitToPage = false;     // <FitToPage/>
    std::int32_t FitWidth = 1;  // <FitWidth>
    std::int32_t FitHeight = 1; // <FitHeight>
    std::int32_t PaperSize = 0; // <PaperSizeIndex>; 0 when absent
    std::int32_t Scale = 0;     // <Scale> percent; 0 when absent (100)
    bool LeftToRight = false;   // <LeftToRight/>: pages over, then down
    bool BlackAndWhite = false;
    bool DraftQuality = false;
    bool PrintGridlines = false; // <Print><Gridlines/>
    bool PrintHeadings = false;  // <Print><RowColHeadings/>
    std::string CommentsLayout;  // "InPlace", "SheetEnd"; empty: not printed
    // From the sheet's names Print_Area and Print_Titles (or the workbook's names
    // qualified with this sheet): their RefersTo as written, empty when absent.
    std::string PrintArea;
    std::string PrintTitles;
    std::vector<std::int32_t> RowBreaks;    // <RowBreak><Row>: breaks above these rows, 0-based
    std::vector<std::int32_t> ColumnBreaks; // <ColBreak><Column>, 0-based
};

struct SheetProtection {
    bool Protected = false; // the Worksheet's ss:Protected="1"
    bool Objects = false;   // <ProtectObjects>True</ProtectObjects>
    bool Scenarios = false; // <ProtectScenarios>True</ProtectScenarios>
    // <EnableSelection>: "NoSelection", "UnlockedCells"; empty: any cell
    std::string EnableSelection;
    // The <Allow.../> elements present, as their names ("AllowFormatCells",
    // "AllowSizeCols", "AllowSizeRows", "AllowInsertCols", "AllowInsertRows",
    // "AllowInsertHyperlinks", "AllowDeleteCols", "AllowDeleteRows", "AllowSort",
    // "AllowFilter", "AllowUsePivotTables").
    std::vector<std::string> Allowed;
};

// What was left out because it lay past the sheet's edge or could not be read.
struct LeftOutCounts {
    std::uint64_t RowsPastEdge = 0;     // Row elements past kMaxRows (with their cells)
    std::uint64_t CellsPastEdge = 0;    // cells past kMaxColumns or in rows past kMaxRows
    std::uint64_t ColumnsPastEdge = 0;  // Column elements starting past kMaxColumns
    std::uint64_t RangesPastEdge = 0;   // merges, array ranges, conditional-format, validation
                                        // and filter references past the edge or unreadable
    std::uint64_t UnknownStyles = 0;    // ss:StyleID values naming no style (kept as kNoStyle)
    std::uint64_t UnclosedElements = 0; // elements closed by their parent's end or the text's

    bool Any() const {
        return RowsPastEdge + CellsPastEdge + ColumnsPastEdge + RangesPastEdge + UnknownStyles +
                   UnclosedElements !=
               0;
    }
};

// ---------------------------------------------------------------------------------------
// The worksheet

struct WorksheetModel {
    std::string Name;                              // ss:Name, decoded
    std::shared_ptr<const WorkbookParts> Workbook; // never null after reading

    TableDefaults Table;
    std::vector<Column> Columns;     // in the text's order
    std::vector<Row> Rows;           // in the text's order; only rows that set something
    std::vector<Cell> Cells;         // in the text's order (rows, then columns, as Excel writes)
    std::vector<Formula> Formulas;   // by CellIndex, ascending
    std::vector<RichText> RichTexts; // by CellIndex, ascending
    std::vector<CellRange> Merges;   // from MergeAcross/MergeDown
    std::vector<Hyperlink> Hyperlinks;
    std::vector<Comment> Comments;
    std::vector<ConditionalFormat> ConditionalFormats;
    std::vector<DataValidation> DataValidations;
    CellRange AutoFilter;       // <AutoFilter x:Range>; empty without one
    std::string AutoFilterText; // x:Range as written
    SheetView View;
    PageSetup Page;
    SheetProtection Protection;
    std::vector<DefinedName> Names; // the worksheet's own <Names>
    LeftOutCounts LeftOut;

    // The pool the cells' values and the formulas' texts lie in.
    std::string Texts;

    std::string_view ValueOf(const Cell& cell) const {
        return std::string_view(Texts).substr(cell.ValueAt, cell.ValueSize);
    }
    std::string_view TextOf(TextRef ref) const {
        return std::string_view(Texts).substr(ref.At, ref.Size);
    }
    // The formula of Cells[cellIndex], or null.
    const Formula* FormulaOf(std::size_t cellIndex) const;
    // The rich text runs of Cells[cellIndex], or null.
    const RichText* RunsOf(std::size_t cellIndex) const;
    // The style Excel shows a cell in: its own, else its row's, else its column's, else the
    // table's, else Default (kNoStyle when there is none). Costs a search of Rows/Columns.
    std::int32_t EffectiveStyle(const Cell& cell) const;
    // The resolved properties of a style index; null for kNoStyle.
    const Style* StyleAt(std::int32_t index) const;
};

// The styles and workbook-level names: `styles` is the text between <Styles> and </Styles>
// (SheetTexts::Styles), `workbookText` the whole normalised workbook text, or any text whose
// <Names> before its first <Worksheet> are the workbook's (empty: no workbook names).
std::shared_ptr<const WorkbookParts> ReadWorkbookParts(std::string_view styles,
                                                       std::string_view workbookText = {});

// One worksheet: `sheet` is "<Worksheet ..." through "</Worksheet>", normalised
// (SheetTexts::Sheet). The print area and titles are taken from the sheet's own names, else
// from the workbook's names that name this sheet.
WorksheetModel ReadWorksheetModel(std::string_view sheet,
                                  std::shared_ptr<const WorkbookParts> workbook);
inline WorksheetModel ReadWorksheetModel(std::string_view sheet, std::string_view styles,
                                         std::string_view workbookText = {}) {
    return ReadWorksheetModel(sheet, ReadWorkbookParts(styles, workbookText));
}

// A whole workbook: its parts and its worksheets in order.
struct WorkbookModel {
    std::shared_ptr<const WorkbookParts> Workbook;
    std::vector<WorksheetModel> Worksheets;
};

// Every worksheet of a normalised 2003 text (see NormaliseWorkbookText).
WorkbookModel ReadWorkbookModel(std::string_view normalisedText);

} // namespace vellorin::model
