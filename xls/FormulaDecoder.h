#pragma once
// Formulas of a binary workbook (BIFF8 parsed expressions: the rgce token bytes and the rgcb
// bytes after them) turned into the A1 text an .xlsx <f> element holds for the same formula,
// without the leading "=". The .xlsx reader's FormulaToR1C1 then spells it in R1C1 as Excel
// writes it in its 2003 save, with the same FormulaContext it uses for .xlsx (see
// ExternalBookNames below for its ExternalBooks).
//
// What comes out, token by token: references as A1 text of the cell they point at ("B4",
// "$A$1:B5", whole columns "A:A" and rows "3:3" when an area spans the grid), with
// "Sheet1!", "'My Sheet'!", "Sheet1:Sheet3!" or "[n]Sheet!" in front of 3-D ones; numbers
// with up to 15 significant digits, plain from 1E-9 to below 1E+15 and in exponent form
// ("6.02214179E+23", "1E-10") outside; strings quoted with inner quotes doubled; array
// constants as {1,2;"a",TRUE}; operators and functions in infix form with only the
// parentheses the formula stored (PtgParen) and the spaces and line breaks it stored
// (PtgAttrSpace; a line break is "\n"); names as their text, future functions as stored
// ("_xlfn.IFERROR(...)", which FormulaToR1C1 writes bare).
//
// Every function here runs in time and memory linear in its input, never recurses on the
// token stream, and accepts any bytes:
// - bytes that do not form a formula throw XlsError with a one-line message: a token whose
//   fixed part runs past the end of rgce, a string or array constant longer than its bytes,
//   an unknown token or function, an operator or function with fewer operands than it takes,
//   anything but one expression left at the end, rgcb shorter than its arrays need;
// - indexes that point past the tables the caller filled are not errors; they read as Excel
//   shows a reference it cannot resolve: an EXTERNSHEET index past ExternSheets, a supbook
//   index past SupBooks, an XTI of a DDE/OLE supbook or a sheet index past the sheet names
//   gives "#REF!" in place of the whole reference, a name index past Names or past a
//   supbook's ExternalNames gives "#NAME?". An XTI of a deleted sheet reads #REF!A1, as
//   Excel writes a reference into a sheet that is gone.

#include "XlsError.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vellorin::xls {

// Where a formula comes from; it decides how the relative parts of references read.
enum class FormulaKind {
    Cell,              // FORMULA record of a cell
    Shared,            // SHRFMLA, decoded at each member cell
    Array,             // ARRAY, decoded at its anchor (first) cell
    Name,              // NAME record; decode at (0, 0), convert to R1C1 at (1, 1)
    ConditionalFormat, // CF / CF12: decode at the top-left cell of the CONDFMT's bounds
    DataValidation,    // DV: decode at the top-left cell of its first range
};
// PtgRefN/PtgAreaN always hold offsets from the cell given to DecodeFormula. PtgRef/PtgArea
// always hold row and column numbers. PtgRef3d/PtgArea3d hold offsets in a Name formula and
// row and column numbers everywhere else. Offsets wrap in the 65536 x 256 grid as Excel
// wraps them (row 0 with offset -1 is row 65535). The A1 text then names cells, so the
// R1C1 text may be taken at any cell: the one the .xlsx reader uses for the same formula.

// One SUPBOOK record and the EXTERNNAME records that follow it.
struct SupBook {
    enum class Type {
        ThisWorkbook, // the self-referencing SUPBOOK (cch = 0x0401 ... here the workbook itself)
        AddIn,        // the add-in SUPBOOK (0x0001 0x3A01): its external names are functions
        External,     // another workbook: FileName and SheetNames
        Other,        // DDE/OLE links: references through it read #REF!
    };
    Type Kind = Type::ThisWorkbook;
    // External: the book's file name as Excel shows it, decoded from the SUPBOOK's encoded
    // path ("Book2.xls", "C:\data\Book2.xls"). Not used by DecodeFormula itself, which writes
    // [n]; ExternalBookNames hands these to the .xlsx FormulaContext.
    std::string FileName;
    // External: the sheet names the SUPBOOK lists, in order (XTI sheet indexes count here).
    std::vector<std::string> SheetNames;
    // The EXTERNNAME records after this SUPBOOK, in order: PtgNameX index 1 is [0]. For the
    // add-in SUPBOOK these are function names ("EOMONTH", "_xlfn.IFERROR"); for an external
    // workbook, its names. Ignored for ThisWorkbook (PtgNameX there indexes Names below).
    std::vector<std::string> ExternalNames;
};

// One XTI of the EXTERNSHEET record, as stored.
struct ExternSheet {
    std::uint16_t SupBook = 0;    // index into FormulaContext::SupBooks
    std::uint16_t FirstSheet = 0; // sheet indexes in that book: for ThisWorkbook the
    std::uint16_t LastSheet = 0;  // BOUNDSHEET order, for External its SheetNames;
    static constexpr std::uint16_t WorkbookLevel = 0xFFFE; // no sheet: a workbook-level name
    static constexpr std::uint16_t DeletedSheet = 0xFFFF;  // the sheet was deleted: #REF!
};

// One NAME record.
struct DefinedName {
    // The name as Excel shows it; for a built-in name (fBuiltin) the caller writes its
    // spelled-out form ("Print_Area", "_FilterDatabase"); for a future function Excel stores
    // as a hidden name, the stored text ("_xlfn.IFERROR").
    std::string Name;
    // 0-based BOUNDSHEET index of the sheet the name is local to (the NAME's itab - 1), or
    // -1 for a workbook-level name.
    int Sheet = -1;
};

// The widths of the tokens' fields: BIFF8's, or those of a binary workbook package (.xlsb,
// BIFF12), whose tokens are BIFF8's with wider fields: 4-byte rows and 14-bit columns (in
// a 2-byte field with the same two relative flags), 2-byte string lengths with UTF-16
// characters, 4-byte name indexes, 4-byte array sizes. The grid is then 1048576 x 16384.
enum class TokenWidths { Biff8, Biff12 };

// What the caller fills from the workbook globals; the same context serves every formula
// of a worksheet, with Kind and CurrentSheet set for each use.
struct FormulaContext {
    // Every BOUNDSHEET's name in record order, chart, macro and dialog sheets included (XTI
    // and NAME sheet indexes count in this order).
    std::vector<std::string> SheetNames;
    std::vector<SupBook> SupBooks;         // SUPBOOK records in order
    std::vector<ExternSheet> ExternSheets; // the XTIs of EXTERNSHEET in order
    std::vector<DefinedName> Names;        // NAME records in order: PtgName index 1 is [0]
    // 0-based BOUNDSHEET index of the sheet the formula belongs to, or -1 (a workbook-level
    // name). A sheet-local name of this sheet is written bare, one of another sheet as
    // Sheet2!Name.
    int CurrentSheet = -1;
    FormulaKind Kind = FormulaKind::Cell;
    TokenWidths Widths = TokenWidths::Biff8;
};

// The file names of the External supbooks in SUPBOOK order: DecodeFormula writes a reference
// into the k-th of them (counting from 1) as [k]Sheet!A1 or [k]!Name, so this list is what
// the .xlsx FormulaContext::ExternalBooks takes.
std::vector<std::string> ExternalBookNames(const FormulaContext& context);

// The A1 text of the parsed expression `rgce` (with `rgcb`, the bytes that follow it in the
// record, holding its array constants and PtgMemArea extras) of the formula at the 0-based
// cell (row, col). Throws XlsError as described at the top. A cell whose rgce is only
// PtgExp/PtgTbl is not decoded here: see FindFormulaAnchor. Safe to call from several
// threads at once (each keeps its own working buffers).
std::string DecodeFormula(std::span<const std::uint8_t> rgce, std::span<const std::uint8_t> rgcb,
                          std::uint32_t row, std::uint32_t col, const FormulaContext& context);

// What makes a cell's formula the same as another's moved from one cell to the other: its
// tokens with the row and column of each relative reference taken as the distance from the
// cell (row, col), and its extra bytes. Two cells whose formulas have equal keys have formulas
// that read the same in R1C1. False, with `key` undefined, when the tokens cannot be walked
// (the formula is then decoded on its own).
bool CellFormulaKey(std::span<const std::uint8_t> rgce, std::span<const std::uint8_t> rgcb,
                    std::uint32_t row, std::uint32_t col, std::string& key,
                    TokenWidths widths = TokenWidths::Biff8);

// A cell formula that is only a pointer to the shared or array formula (or data table) it
// belongs to: rgce is a single PtgExp (or PtgTbl) naming that formula's anchor cell.
struct FormulaAnchor {
    std::uint16_t Row = 0, Col = 0; // 0-based anchor cell
    bool Table = false;             // PtgTbl: a data table (TABLE record), not SHRFMLA/ARRAY
};
// The anchor when rgce starts with PtgExp or PtgTbl, nullopt otherwise. Throws XlsError when
// the token is cut short.
std::optional<FormulaAnchor> FindFormulaAnchor(std::span<const std::uint8_t> rgce);

} // namespace vellorin::xls
