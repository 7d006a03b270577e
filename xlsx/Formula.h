#pragma once
// Formulas and references of an .xlsx package turned into the R1C1 text Excel writes when it
// saves the same workbook as XML Spreadsheet 2003 (ss:Formula, ss:ArrayRange, ss:RefersTo,
// <Range>). Every function here runs in time linear in its input and accepts any bytes: what
// it does not recognise is copied through unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::xlsx {

// Largest row and column of a worksheet; references beyond them are names, not cells.
inline constexpr std::int64_t MaxRow = 1048576;
inline constexpr std::int64_t MaxCol = 16384;

namespace formula {

struct Coordinate {
    std::int64_t Value = 0; // 1-based row or column the A1 text names
    bool Absolute = false;
};

enum class AreaKind { Cell, Rows, Columns };

// A reference as the A1 text names it: a cell, a range, whole columns or whole rows.
struct Area {
    AreaKind Kind = AreaKind::Cell;
    Coordinate Row1, Col1, Row2, Col2; // Row* unused for Columns, Col* for Rows
    bool Range = false;                // written with a second corner
};

} // namespace formula

// A reference of a translated formula, left out of its text at Offset.
struct FormulaSlot {
    std::size_t Offset = 0;
    formula::Area Reference;
};

// An Excel table (ListObject) that structured references may name.
struct FormulaTable {
    std::string Name;                                  // e.g. "Table1"
    std::string SheetName;                             // the worksheet that holds it
    std::int64_t FirstRow, FirstCol, LastRow, LastCol; // 1-based, including header and totals
    std::int64_t HeaderRows = 1, TotalsRows = 0;
    std::vector<std::string> Columns; // column names in order
};

struct FormulaContext {
    // Worksheet names in workbook order (3-D references such as Sheet1:Sheet3!A1).
    std::vector<std::string> SheetNames;
    // [n] with n >= 1 names ExternalBooks[n-1]: the workbook's file name as Excel writes it,
    // without brackets, optionally with its folder ("Book2.xlsx", "C:\data\Book2.xlsx").
    // [0] is this workbook: see ThisBookName.
    std::vector<std::string> ExternalBooks;
    std::string ThisBookName; // what Excel writes for [0] (this workbook's file name)
    std::vector<FormulaTable> Tables;
    // The worksheet the formula belongs to. Structured references to a table on another sheet
    // get that sheet's name in front; empty means "the sheet of the table".
    std::string CurrentSheet;
    // References without a sheet get CurrentSheet's name in front, as Excel writes the
    // formulas of conditional formats.
    bool QualifyReferences = false;
};

// `formula`: the text of an .xlsx <f> element, XML-decoded, A1 style, without leading "=".
// (row, col): the 1-based cell the formula belongs to. Returns what Excel writes in
// ss:Formula, with the leading "=", not XML-escaped (the caller escapes).
std::string FormulaToR1C1(std::string_view formula, std::int64_t row, std::int64_t col,
                          const FormulaContext& context);

// A member of a shared formula group: `anchorFormula` is the text written at the group's
// anchor (anchorRow, anchorCol); the result is the formula of the member at (row, col), as
// Excel writes it. Relative references move with the member; those that would leave the
// worksheet become #REF!, as they do when Excel copies the formula there.
std::string SharedFormulaToR1C1(std::string_view anchorFormula, std::int64_t anchorRow,
                                std::int64_t anchorCol, std::int64_t row, std::int64_t col,
                                const FormulaContext& context);

// The same for every member of a shared formula group, translated once at the anchor: the
// text between its references is kept, and each member only writes the references anew.
class SharedFormula {
public:
    SharedFormula() = default;
    // `context` must outlive this.
    SharedFormula(std::string_view anchorFormula, std::int64_t anchorRow, std::int64_t anchorCol,
                  const FormulaContext& context);
    // Appends what SharedFormulaToR1C1 returns for the member at (row, col).
    void AppendR1C1(std::string& out, std::int64_t row, std::int64_t col) const;

private:
    std::string mText; // the translation without its references, or the anchor's A1 text
    std::vector<FormulaSlot> mSlots;
    bool mWhole = false; // mText is A1 text, translated for each member
    std::int64_t mAnchorRow = 1, mAnchorCol = 1;
    const FormulaContext* mContext = nullptr;
};

// FormulaToR1C1, appended to `out`.
void AppendFormulaR1C1(std::string& out, std::string_view formula, std::int64_t row,
                       std::int64_t col, const FormulaContext& context);

// An A1 reference or range ("B2", "B2:C5", "$A$1:$B$3", "A:A", "3:3") relative to (row, col),
// as Excel writes ss:ArrayRange: "RC", "RC:R[4]C". Text that is not a reference comes back
// unchanged.
std::string ReferenceToR1C1(std::string_view reference, std::int64_t row, std::int64_t col);

// An .xlsx sqref (space-separated A1 ranges, e.g. "A1:B2 D4") as absolute R1C1 joined the way
// Excel 2003 XML writes a ConditionalFormatting/DataValidation <Range> ("R1C1:R2C2,R4C4").
// Items that are not references are left out.
std::string SqrefToR1C1(std::string_view sqref);

// Parses "B12" into (12, 2); false when the text is not a single cell reference. Column
// letters go up to XFD (16384), rows up to 1048576; "$" markers are allowed.
bool ParseCellReference(std::string_view a1, std::int64_t& row, std::int64_t& col);

} // namespace vellorin::xlsx
