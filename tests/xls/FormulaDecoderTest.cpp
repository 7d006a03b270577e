#include "FormulaDecoder.h"

#include "Formula.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vellorin::xls::DecodeFormula;
using vellorin::xls::DefinedName;
using vellorin::xls::ExternSheet;
using vellorin::xls::FindFormulaAnchor;
using vellorin::xls::FormulaContext;
using vellorin::xls::FormulaKind;
using vellorin::xls::SupBook;
using vellorin::xls::XlsError;

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Repeat(const Bytes& piece, std::size_t times) {
    Bytes out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

Bytes U16(unsigned value) {
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

Bytes F64(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes out;
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return out;
}

// Token builders: ids of the value class (0x40 + base) unless the test says otherwise.
Bytes Int(unsigned value) {
    return Bytes{0x1E} + U16(value);
}
Bytes Num(double value) {
    return Bytes{0x1F} + F64(value);
}
Bytes Str(const std::string& text) {
    Bytes out{0x17, static_cast<std::uint8_t>(text.size()), 0x00};
    for (char c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}
Bytes Op(std::uint8_t id) {
    return {id};
}
unsigned ColField(unsigned col, bool rowRel, bool colRel) {
    return col | (rowRel ? 0x8000u : 0u) | (colRel ? 0x4000u : 0u);
}
Bytes Ref(unsigned row, unsigned col, bool rowRel = true, bool colRel = true,
          std::uint8_t id = 0x44) {
    return Bytes{id} + U16(row) + U16(ColField(col, rowRel, colRel));
}
Bytes Area(unsigned row1, unsigned row2, unsigned col1, unsigned col2, bool rel = true,
           std::uint8_t id = 0x25) {
    return Bytes{id} + U16(row1) + U16(row2) + U16(ColField(col1, rel, rel)) +
           U16(ColField(col2, rel, rel));
}
Bytes RefN(int rowOffset, int colOffset) {
    return Bytes{0x4C} + U16(static_cast<unsigned>(rowOffset) & 0xFFFF) +
           U16(ColField(static_cast<unsigned>(colOffset) & 0xFF, true, true));
}
Bytes Ref3d(unsigned ixti, unsigned row, unsigned col, bool rel = true) {
    return Bytes{0x5A} + U16(ixti) + U16(row) + U16(ColField(col, rel, rel));
}
Bytes Area3d(unsigned ixti, unsigned row1, unsigned row2, unsigned col1, unsigned col2) {
    return Bytes{0x3B} + U16(ixti) + U16(row1) + U16(row2) + U16(ColField(col1, false, false)) +
           U16(ColField(col2, false, false));
}
Bytes Name(unsigned index) {
    return Bytes{0x43} + U16(index) + U16(0);
}
Bytes NameX(unsigned ixti, unsigned index) {
    return Bytes{0x59} + U16(ixti) + U16(index) + U16(0);
}
Bytes Func(unsigned index) {
    return Bytes{0x41} + U16(index);
}
Bytes FuncVar(unsigned count, unsigned index) {
    return Bytes{0x42, static_cast<std::uint8_t>(count)} + U16(index);
}
Bytes Attr(std::uint8_t flags, unsigned data) {
    return Bytes{0x19, flags} + U16(data);
}
Bytes Space(unsigned type, unsigned count) {
    return Attr(0x40, type | count << 8);
}
const Bytes Paren{0x15};
const Bytes MissArg{0x16};

// The workbook every case reads against: four sheets (the third a chart sheet), another
// workbook with two sheets and a name, the add-in book, and a DDE link.
FormulaContext Workbook() {
    FormulaContext context;
    context.SheetNames = {"Sheet1", "My Sheet", "Chart1", "Data"};
    SupBook self;
    SupBook other;
    other.Kind = SupBook::Type::External;
    other.FileName = "Book2.xls";
    other.SheetNames = {"Prices", "Q 1"};
    other.ExternalNames = {"Rate"};
    SupBook addIn;
    addIn.Kind = SupBook::Type::AddIn;
    addIn.ExternalNames = {"EOMONTH"};
    SupBook dde;
    dde.Kind = SupBook::Type::Other;
    context.SupBooks = {self, other, addIn, dde};
    context.ExternSheets = {
        {0, 0, 0},                                                   // 0 Sheet1
        {0, 1, 1},                                                   // 1 My Sheet
        {0, 0, 3},                                                   // 2 Sheet1:Data
        {1, 0, 0},                                                   // 3 [1]Prices
        {1, 1, 1},                                                   // 4 [1]Q 1
        {0, ExternSheet::DeletedSheet, ExternSheet::DeletedSheet},   // 5 deleted
        {0, ExternSheet::WorkbookLevel, ExternSheet::WorkbookLevel}, // 6 this workbook
        {2, ExternSheet::WorkbookLevel, ExternSheet::WorkbookLevel}, // 7 add-ins
        {1, ExternSheet::WorkbookLevel, ExternSheet::WorkbookLevel}, // 8 Book2 itself
        {3, 0, 0},                                                   // 9 DDE
        {9, 0, 0},                                                   // 10 no such supbook
        {0, 7, 7},                                                   // 11 no such sheet
    };
    context.Names = {{"Total", -1}, {"Local", 0}, {"Other", 3}, {"_xlfn.IFERROR", -1}};
    context.CurrentSheet = 0;
    return context;
}

std::string Decode(const Bytes& rgce, std::uint16_t row = 4, std::uint16_t col = 2,
                   const Bytes& rgcb = {}, const FormulaContext& context = Workbook()) {
    return DecodeFormula(rgce, rgcb, row, col, context);
}

struct Case {
    const char* Label;
    Bytes Tokens;
    const char* Expected;
    Bytes Extra = {};
    std::uint16_t Row = 4, Col = 2; // C5
};

void RunCases(const std::vector<Case>& cases) {
    FormulaContext context = Workbook();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        try {
            EXPECT_EQ(DecodeFormula(c.Tokens, c.Extra, c.Row, c.Col, context), c.Expected);
        } catch (const XlsError& error) {
            ADD_FAILURE() << "threw: " << error.what();
        }
    }
}

TEST(FormulaDecoder, ConstantsReadAsExcelWritesThem) {
    RunCases({
        {"int", Int(42), "42"},
        {"fraction", Num(0.5), "0.5"},
        {"fifteen digits", Num(321.32111111111111), "321.321111111111"},
        {"rounded to fifteen", Num(4018.999999988426), "4018.99999998843"},
        {"large", Num(6.02214179e23), "6.02214179E+23"},
        {"round large", Num(1e15), "1E+15"},
        {"below 1E+15 stays plain", Num(123456789012345.0), "123456789012345"},
        {"small plain", Num(0.00001001), "0.00001001"},
        {"tiny", Num(1.5e-10), "1.5E-10"},
        {"negative stored number", Num(-2.5), "-2.5"},
        {"string", Str("abc"), "\"abc\""},
        {"quotes doubled", Str("say \"hi\""), "\"say \"\"hi\"\"\""},
        {"empty string", Str(""), "\"\""},
        {"utf-16 string", Bytes{0x17, 2, 1, 0xE5, 0x65, 0x2C, 0x67}, "\"日本\""},
        {"latin-1 string", Bytes{0x17, 2, 0, 0xE9, 0x41}, "\"éA\""},
        {"lone surrogate", Bytes{0x17, 1, 1, 0x00, 0xD8}, "\"\xEF\xBF\xBD\""},
        {"pair", Bytes{0x17, 2, 1, 0x3D, 0xD8, 0x00, 0xDE}, "\"\xF0\x9F\x98\x80\""},
        {"true", Bytes{0x1D, 1}, "TRUE"},
        {"false", Bytes{0x1D, 0}, "FALSE"},
        {"errors", Bytes{0x1C, 0x2A} + Bytes{0x1C, 0x07} + Op(0x03), "#N/A+#DIV/0!"},
        {"missing argument", Ref(0, 0) + MissArg + Int(1) + FuncVar(3, 1), "IF(A1,,1)"},
    });
}

TEST(FormulaDecoder, ReferencesFollowTheirFlagsAndWrapInTheGrid) {
    RunCases({
        {"relative", Ref(0, 0), "A1"},
        {"absolute", Ref(0, 0, false, false), "$A$1"},
        {"mixed row", Ref(9, 27, false, true), "AB$10"},
        {"mixed col", Ref(9, 255, true, false), "$IV10"},
        {"reference class id", Ref(1, 1, true, true, 0x24), "B2"},
        {"area", Area(0, 4, 0, 1), "A1:B5"},
        {"whole column", Area(0, 65535, 0, 0), "A:A"},
        {"whole columns absolute", Area(0, 65535, 1, 2, false), "$B:$C"},
        {"whole row", Area(2, 2, 0, 255), "3:3"},
        {"whole sheet", Area(0, 65535, 0, 255, false), "$1:$65536"},
        {"RefN up-left", RefN(-1, -1), "B4"},
        {"RefN same cell", RefN(0, 0), "C5"},
        {"RefN above row 1 wraps", RefN(-1, 0), "A65536", {}, 0, 0},
        {"RefN left of A wraps", RefN(0, -1), "IV1", {}, 0, 0},
        {"RefN past IV wraps", RefN(0, 1), "A1", {}, 0, 255},
        {"AreaN",
         Bytes{0x4D} + U16(0) + U16(2) + U16(ColField(0xFF, true, true)) +
             U16(ColField(0, false, false)),
         "B5:$A$3"},
        {"RefN absolute parts are positions",
         Bytes{0x4C} + U16(3) + U16(ColField(3, false, true)),
         "F$4",
         {},
         9,
         2},
        {"ref error", Bytes{0x4A, 0, 0, 0, 0}, "#REF!"},
        {"area error", Bytes{0x2B} + Bytes(8, 0), "#REF!"},
    });
}

TEST(FormulaDecoder, SheetsBooksAndNamesResolveThroughTheContext) {
    RunCases({
        {"other sheet quoted", Ref3d(1, 0, 0), "'My Sheet'!A1"},
        {"plain sheet", Ref3d(0, 1, 1, false), "Sheet1!$B$2"},
        {"sheet range", Area3d(2, 0, 1, 0, 0), "Sheet1:Data!$A$1:$A$2"},
        {"external", Ref3d(3, 0, 0), "[1]Prices!A1"},
        {"external quoted", Ref3d(4, 0, 0), "'[1]Q 1'!A1"},
        {"deleted sheet", Ref3d(5, 0, 0), "#REF!A1"},
        {"xti past the table", Ref3d(40, 0, 0), "#REF!"},
        {"supbook past the table", Ref3d(10, 0, 0), "#REF!"},
        {"sheet past the book", Ref3d(11, 0, 0), "#REF!"},
        {"dde link", Ref3d(9, 0, 0), "#REF!"},
        {"ref error 3d", Bytes{0x5C} + U16(1) + Bytes(4, 0), "'My Sheet'!#REF!"},
        {"ref error on a deleted sheet", Bytes{0x5D} + U16(5) + Bytes(8, 0), "#REF!"},
        {"global name", Name(1), "Total"},
        {"name of this sheet", Name(2), "Local"},
        {"name of another sheet", Name(3), "Data!Other"},
        {"name past the table", Name(9), "#NAME?"},
        {"workbook name through this book", NameX(6, 1), "[0]!Total"},
        {"sheet name through this book", NameX(6, 2), "Sheet1!Local"},
        {"name through a sheet XTI", NameX(1, 1), "'My Sheet'!Total"},
        {"external book name", NameX(8, 1), "[1]!Rate"},
        {"external sheet name", NameX(3, 1), "[1]Prices!Rate"},
        {"external name past its list", NameX(8, 2), "#NAME?"},
        {"add-in function", NameX(7, 1) + Ref(0, 0) + Int(1) + FuncVar(3, 255), "EOMONTH(A1,1)"},
        {"future function as a hidden name", Name(4) + Ref(0, 0) + Str("") + FuncVar(3, 255),
         "_xlfn.IFERROR(A1,\"\")"},
    });
}

TEST(FormulaDecoder, ThreeDimensionalReferencesOfNamesAreOffsets) {
    FormulaContext context = Workbook();
    context.Kind = FormulaKind::Name;
    // One row down and one column left of the cell the name is used from.
    Bytes tokens = Bytes{0x3A} + U16(0) + U16(1) + U16(ColField(0xFF, true, true));
    EXPECT_EQ(DecodeFormula(tokens, {}, 0, 0, context), "Sheet1!IV2");
    EXPECT_EQ(DecodeFormula(tokens, {}, 2, 2, context), "Sheet1!B4");
    context.Kind = FormulaKind::Cell;
    EXPECT_EQ(DecodeFormula(tokens, {}, 2, 2, context), "Sheet1!IV2");
}

TEST(FormulaDecoder, OperatorsKeepTheParenthesesExcelStored) {
    Bytes a1 = Ref(0, 0), b1 = Ref(0, 1), c1 = Ref(0, 2);
    RunCases({
        {"precedence without parentheses", a1 + b1 + Int(2) + Op(0x05) + Op(0x03), "A1+B1*2"},
        {"parentheses kept", a1 + b1 + Op(0x03) + Paren + Int(2) + Op(0x05), "(A1+B1)*2"},
        {"redundant parentheses kept", a1 + Paren + Paren, "((A1))"},
        {"no invented parentheses", a1 + b1 + Op(0x04) + c1 + Op(0x04), "A1-B1-C1"},
        {"right operand as stored", a1 + b1 + c1 + Op(0x04) + Op(0x04), "A1-B1-C1"},
        {"all binary operators",
         a1 + b1 + Op(0x06) + c1 + Op(0x07) + Int(1) + Op(0x08) + Int(2) + Op(0x09) + Int(3) +
             Op(0x0A) + Int(4) + Op(0x0B) + Int(5) + Op(0x0C) + Int(6) + Op(0x0D) + Int(7) +
             Op(0x0E),
         "A1/B1^C1&1<2<=3=4>=5>6<>7"},
        {"unary and percent", a1 + Op(0x13) + Op(0x14) + b1 + Op(0x12) + Op(0x05), "-A1%*+B1"},
        {"intersection", Area(0, 4, 0, 1) + Area(2, 2, 0, 3) + Op(0x0F), "A1:B5 A3:D3"},
        {"union inside a call", a1 + b1 + Op(0x10) + Paren + FuncVar(1, 4), "SUM((A1,B1))"},
        {"range operator", a1 + Name(1) + Op(0x11), "A1:Total"},
    });
}

TEST(FormulaDecoder, FunctionsTakeTheirArguments) {
    Bytes a1 = Ref(0, 0), b1 = Ref(0, 1);
    RunCases({
        {"fixed count", a1 + Int(2) + Func(27), "ROUND(A1,2)"},
        {"no arguments", Func(19), "PI()"},
        {"variable count", a1 + b1 + Int(3) + FuncVar(3, 6), "MIN(A1,B1,3)"},
        {"prompt bit ignored", a1 + FuncVar(0x81, 4), "SUM(A1)"},
        {"sum attribute", Area(0, 4, 0, 0) + Attr(0x10, 0), "SUM(A1:A5)"},
        {"if with its jumps",
         a1 + Attr(0x02, 7) + Str("y") + Attr(0x08, 9) + Str("n") + Attr(0x08, 3) + FuncVar(3, 1),
         "IF(A1,\"y\",\"n\")"},
        {"choose with its jump table",
         Int(2) + Attr(0x04, 2) + U16(6) + U16(12) + U16(18) + Str("a") + Attr(0x08, 1) + Str("b") +
             Attr(0x08, 1) + FuncVar(3, 100),
         "CHOOSE(2,\"a\",\"b\")"},
        {"volatile mark", Attr(0x01, 0) + Func(74), "NOW()"},
        {"nested calls", a1 + Func(24) + Int(1) + Func(27) + FuncVar(1, 4),
         "SUM(ROUND(ABS(A1),1))"},
        {"names from the function table", Area(0, 4, 0, 0) + Int(1) + FuncVar(2, 216) + Func(211),
         "LENB(RANK(A1:A5,1))"},
    });
}

TEST(FormulaDecoder, SpacesAndLineBreaksStayWhereExcelKeptThem) {
    Bytes a1 = Ref(0, 0), b1 = Ref(0, 1);
    RunCases({
        {"around an operator", a1 + Space(0, 1) + b1 + Space(0, 2) + Op(0x03), "A1  + B1"},
        {"before the first operand", Space(0, 1) + a1, " A1"},
        {"line break", a1 + Space(1, 1) + b1 + Op(0x03), "A1+\nB1"},
        {"inside parentheses", Space(0, 1) + a1 + Space(4, 2) + Space(2, 1) + Paren, " ( A1  )"},
        {"line break before the closing parenthesis", a1 + Space(5, 1) + Paren, "(A1\n)"},
        {"before a call and its closing parenthesis",
         Int(1) + a1 + Space(4, 1) + Space(0, 1) + FuncVar(1, 4) + Op(0x03), "1+ SUM(A1 )"},
        {"before an argument", a1 + Space(0, 1) + b1 + FuncVar(2, 4), "SUM(A1, B1)"},
        {"through jump attributes", a1 + Attr(0x02, 4) + Space(0, 1) + b1 + FuncVar(2, 1),
         "IF(A1, B1)"},
        {"space and volatile together", Attr(0x41, 0x0100) + Func(63), " RAND()"},
    });
}

TEST(FormulaDecoder, ArrayConstantsComeFromTheExtraBytes) {
    Bytes two = Bytes{0x01} + F64(2);
    Bytes one = Bytes{0x01} + F64(1);
    Bytes text = Bytes{0x02} + U16(2) + Bytes{0x00, 'a', '"'};
    Bytes yes = Bytes{0x04, 0x01} + Bytes(7, 0);
    Bytes na = Bytes{0x10, 0x2A} + Bytes(7, 0);
    Bytes empty = Bytes{0x00} + Bytes(8, 0);
    Bytes array = Bytes{0x60} + Bytes(7, 0);
    // A PtgMemArea's rectangles come first in the extra bytes when it comes first.
    Bytes memArea = Bytes{0x26, 0, 0, 0, 0} + U16(9) + Area(0, 1, 0, 1) + Attr(0x10, 0);
    Bytes memExtra = U16(1) + U16(0) + U16(1) + U16(0) + U16(1);
    RunCases({
        {"two by two", array, "{1,2;2,1}", Bytes{1} + U16(1) + one + two + two + one},
        {"mixed", array, "{\"a\"\"\",TRUE;#N/A,}", Bytes{1} + U16(1) + text + yes + na + empty},
        {"one cell in a call", array + FuncVar(1, 4), "SUM({2})", Bytes{0} + U16(0) + two},
        {"two arrays in order", array + array + Op(0x03), "{1}+{2}",
         Bytes{0} + U16(0) + one + Bytes{0} + U16(0) + two},
        {"after a cached area", memArea + array + Op(0x03), "SUM(A1:B2)+{1}",
         memExtra + Bytes{0} + U16(0) + one},
    });
}

TEST(FormulaDecoder, MemoryTokensLeaveTheirExpression) {
    Bytes inner = Ref(0, 0) + Ref(1, 1) + Op(0x11);
    RunCases({
        {"mem func", Bytes{0x29} + U16(static_cast<unsigned>(inner.size())) + inner + FuncVar(1, 4),
         "SUM(A1:B2)"},
        {"mem no mem", Bytes{0x28, 0, 0, 0, 0} + U16(9) + inner, "A1:B2"},
        {"mem err", Bytes{0x27, 0x17, 0, 0, 0} + U16(9) + inner, "A1:B2"},
    });
}

// Token streams as Excel saved them in the sample workbooks, read with their globals.
TEST(FormulaDecoder, FormulasExcelSavedReadLikeIts2003Save) {
    FormulaContext context;
    context.SheetNames = {"Sheet1"};
    context.SupBooks = {SupBook{}};
    context.ExternSheets = {{0, 0, 0}, {0, 0xFFFE, 0xFFFE}};
    context.Names = {{"SHEETjs", 0}, {"SheetJS", -1}, {"_xlfn._FV", -1}};
    context.CurrentSheet = 0;
    Bytes names = {0x43, 0x01, 0x00, 0x00, 0x00, 0x19, 0x40, 0x00, 0x01, 0x59, 0x01,
                   0x00, 0x01, 0x00, 0x00, 0x00, 0x19, 0x40, 0x00, 0x01, 0x04};
    std::string text = DecodeFormula(names, {}, 1, 1, context);
    EXPECT_EQ(text, "SHEETjs - Sheet1!SHEETjs");
    vellorin::xlsx::FormulaContext r1c1;
    EXPECT_EQ(vellorin::xlsx::FormulaToR1C1(text, 2, 2, r1c1), "=SHEETjs - Sheet1!SHEETjs");

    Bytes field =
        Bytes{0x23, 0x03, 0x00, 0x00, 0x00, 0x44, 0x01, 0x00, 0x00, 0xC0, 0x17, 0x09, 0x00} +
        Bytes{'L', 'e', 'a', 'd', 'e', 'r', '(', 's', ')'} +
        Bytes{0x1D, 0x01, 0x42, 0x04, 0xFF, 0x00};
    text = DecodeFormula(field, {}, 1, 1, context);
    EXPECT_EQ(text, "_xlfn._FV(A2,\"Leader(s)\",TRUE)");
    EXPECT_EQ(vellorin::xlsx::FormulaToR1C1(text, 2, 2, r1c1), "=RC[-1].[Leader(s)]");

    context.SheetNames = {"Named Ranges", "Cross-Sheet"};
    context.CurrentSheet = 1;
    Bytes sum = {0x3B, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00,
                 0xC0, 0x00, 0xC0, 0x19, 0x10, 0x40, 0x00};
    text = DecodeFormula(sum, {}, 1, 3, context);
    EXPECT_EQ(text, "SUM('Named Ranges'!A2:A7)");
    EXPECT_EQ(vellorin::xlsx::FormulaToR1C1(text, 2, 4, r1c1),
              "=SUM('Named Ranges'!RC[-3]:R[5]C[-3])");
}

TEST(FormulaDecoder, DamagedTokenStreamsThrowOneLine) {
    struct Damaged {
        const char* Label;
        Bytes Tokens;
        Bytes Extra = {};
    };
    std::vector<Damaged> cases = {
        {"empty", {}},
        {"token cut short", Bytes{0x44, 0x00, 0x00}},
        {"number cut short", Bytes{0x1F, 0, 0, 0}},
        {"string longer than its bytes", Bytes{0x17, 200, 0x00, 'a'}},
        {"wide string longer than its bytes", Bytes{0x17, 2, 0x01, 'a', 0, 'b'}},
        {"unknown token", Bytes{0xFF}},
        {"unused token id", Bytes{0x1A}},
        {"extended token", Bytes{0x18, 0x19, 0, 0}},
        {"unknown error value", Bytes{0x1C, 0x99}},
        {"operator without operands", Int(1) + Op(0x03)},
        {"function without arguments", Int(1) + FuncVar(3, 4)},
        {"parentheses around nothing", Paren},
        {"two expressions left", Int(1) + Int(2)},
        {"unknown function", Func(500)},
        {"fixed call of a variable function", Int(1) + Func(4)},
        {"macro command", FuncVar(0, 0x8000)},
        {"named call without a name", FuncVar(0, 255)},
        {"choose table past the end", Int(1) + Attr(0x04, 9) + U16(1)},
        {"shared-formula pointer inside", Bytes{0x01, 0, 0, 0, 0}},
        {"array without its constants", Bytes{0x60} + Bytes(7, 0)},
        {"array of 2^24 cells in a few bytes", Bytes{0x60} + Bytes(7, 0),
         Bytes{0xFF, 0xFF, 0xFF, 0x01} + F64(1)},
        {"array string past the end", Bytes{0x60} + Bytes(7, 0),
         Bytes{0, 0, 0, 0x02, 0xFF, 0xFF, 0x00, 'a'}},
        {"unknown array value", Bytes{0x60} + Bytes(7, 0), Bytes{0, 0, 0, 0x07} + Bytes(8, 0)},
        {"mem area rectangles missing", Bytes{0x26, 0, 0, 0, 0} + U16(5) + Ref(0, 0), U16(3)},
    };
    FormulaContext context = Workbook();
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.Label);
        try {
            std::string text = DecodeFormula(c.Tokens, c.Extra, 0, 0, context);
            ADD_FAILURE() << "decoded as " << text;
        } catch (const XlsError& error) {
            std::string message = error.what();
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
            EXPECT_EQ(message.rfind("damaged formula: ", 0), 0u) << message;
        }
    }
}

TEST(FormulaDecoder, DeepNestingDecodesWithoutRecursion) {
    constexpr std::size_t depth = 50000;
    std::string parens = Decode(Int(1) + Repeat(Paren, depth));
    EXPECT_EQ(parens, std::string(depth, '(') + "1" + std::string(depth, ')'));

    std::string calls = Decode(Ref(0, 0) + Repeat(Func(24), depth));
    EXPECT_EQ(calls.size(), depth * 5 + 2);
    EXPECT_EQ(calls.substr(0, 10), "ABS(ABS(AB");
    EXPECT_EQ(calls.substr(depth * 4, 4), "A1))");

    // A left-deep chain of operators and a right-deep one.
    std::string left = Decode(Int(1) + Repeat(Int(2) + Op(0x03), depth));
    EXPECT_EQ(left.size(), 1 + depth * 2);
    std::string right = Decode(Repeat(Int(2), depth) + Repeat(Op(0x05), depth - 1));
    EXPECT_EQ(right.size(), depth * 2 - 1);
    EXPECT_EQ(right.substr(0, 4), "2*2*");
}

TEST(FormulaDecoder, AnchorsOfSharedArrayAndTableFormulas) {
    auto shared = FindFormulaAnchor(Bytes{0x01, 0x05, 0x00, 0x01, 0x00});
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->Row, 5);
    EXPECT_EQ(shared->Col, 1);
    EXPECT_FALSE(shared->Table);
    auto table = FindFormulaAnchor(Bytes{0x02, 0x00, 0x01, 0x03, 0x00});
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->Row, 256);
    EXPECT_TRUE(table->Table);
    EXPECT_FALSE(FindFormulaAnchor(Ref(0, 0)).has_value());
    EXPECT_FALSE(FindFormulaAnchor(Bytes{}).has_value());
    EXPECT_THROW(FindFormulaAnchor(Bytes{0x01, 0x05, 0x00}), XlsError);
}

TEST(FormulaDecoder, ExternalBooksAreNumberedAmongTheExternalOnes) {
    FormulaContext context = Workbook();
    SupBook third;
    third.Kind = SupBook::Type::External;
    third.FileName = "C:\\data\\Book3.xls";
    third.SheetNames = {"S"};
    context.SupBooks.push_back(third);
    context.ExternSheets.push_back({4, 0, 0});
    std::vector<std::string> books = vellorin::xls::ExternalBookNames(context);
    EXPECT_EQ(books, (std::vector<std::string>{"Book2.xls", "C:\\data\\Book3.xls"}));
    std::string text = DecodeFormula(Ref3d(12, 0, 0, false), {}, 0, 0, context);
    EXPECT_EQ(text, "[2]S!$A$1");
    vellorin::xlsx::FormulaContext r1c1;
    r1c1.ExternalBooks = books;
    EXPECT_EQ(vellorin::xlsx::FormulaToR1C1(text, 1, 1, r1c1), "='C:\\data\\[Book3.xls]S'!R1C1");
}

} // namespace
