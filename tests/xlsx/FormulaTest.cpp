// Formula and reference translation from .xlsx (A1) to the R1C1 text of the 2003 format.
// Expected texts are what Excel wrote in 2003 files for the same workbooks.

#include "Formula.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace vellorin::xlsx;

namespace {

struct Case {
    const char* Formula;
    std::int64_t Row, Col;
    const char* Expected;
};

void ExpectAll(const std::vector<Case>& cases, const FormulaContext& context = {}) {
    for (const Case& c : cases) {
        EXPECT_EQ(FormulaToR1C1(c.Formula, c.Row, c.Col, context), c.Expected)
            << c.Formula << " at R" << c.Row << "C" << c.Col;
    }
}

TEST(FormulaReferences, BecomeOffsetsAbsoluteOrMixed) {
    ExpectAll({
        {"A1", 1, 3, "=RC[-2]"},
        {"B6", 6, 4, "=RC[-2]"},
        {"A1", 2, 1, "=R[-1]C"},
        {"C1", 1, 1, "=RC[2]"},
        {"B2", 2, 2, "=RC"},
        {"$C$5", 9, 9, "=R5C3"},
        {"$C5", 1, 1, "=R[4]C3"},
        {"C$5", 1, 1, "=R5C[2]"},
        {"SUM(A1:A5*B1:B5)", 6, 1, "=SUM(R[-5]C:R[-1]C*R[-5]C[1]:R[-1]C[1])"},
        {"$A$1:$B$3", 4, 4, "=R1C1:R3C2"},
        // A range with equal corners stays a range, as Excel writes it.
        {"SUM(A1:A1)", 2, 1, "=SUM(R[-1]C:R[-1]C)"},
        {"xfd1048576", 1, 1, "=R[1048575]C[16383]"},
    });
}

TEST(FormulaReferences, WholeColumnsAndRows) {
    ExpectAll({
        {"SUM(A:A)", 1, 2, "=SUM(C[-1])"},
        {"SUM($A:$A)", 1, 2, "=SUM(C1)"},
        {"SUM(B:D)", 1, 2, "=SUM(C:C[2])"},
        {"SUM(3:3)", 1, 1, "=SUM(R[2])"},
        {"SUM($1:$2)", 5, 1, "=SUM(R1:R2)"},
        {"ROW(1:1)", 1, 1, "=ROW(R)"},
        {"ROW($1:2)", 1, 1, "=ROW(R1:R[1])"},
        // Spans over a whole column or row are written as one.
        {"SUM($A$1:$A$1048576)", 1, 2, "=SUM(C1)"},
        {"SUM($A$3:$XFD$4)", 1, 2, "=SUM(R3:R4)"},
    });
}

TEST(FormulaReferences, SheetPrefixesAreKeptAsWritten) {
    ExpectAll({
        {"SUM('Named Ranges'!A2:A7)", 2, 4, "=SUM('Named Ranges'!RC[-3]:R[5]C[-3])"},
        {"Sheet1!$A$2", 1, 1, "=Sheet1!R2C1"},
        {"sheet日本語!$A$1", 1, 1, "=sheet日本語!R1C1"},
        {"test!$1:$1", 1, 1, "=test!R1"},
        {"'It''s'!B2", 1, 1, "='It''s'!R[1]C[1]"},
        {"SUM(Sheet1:Sheet3!A1)", 2, 2, "=SUM(Sheet1:Sheet3!R[-1]C[-1])"},
        {"SUM('Jan 1:Mar 3'!$B$2)", 2, 2, "=SUM('Jan 1:Mar 3'!R2C2)"},
        {"Sheet1!#REF!+1", 1, 1, "=Sheet1!#REF!+1"},
        // A sheet-level name after a prefix is a name.
        {"SHEETjs - Sheet1!SHEETjs", 2, 2, "=SHEETjs - Sheet1!SHEETjs"},
    });
}

TEST(FormulaReferences, ExternalBooksAndThisBook) {
    FormulaContext context;
    context.ThisBookName = "named_ranges_2011.xlsx.xml";
    context.ExternalBooks = {"Prices.xlsx", "C:\\data\\My Book.xlsx", "Two Words.xlsx"};
    ExpectAll(
        {
            {"SUM([0]!col1_)", 1, 4, "=SUM(named_ranges_2011.xlsx.xml!col1_)"},
            {"[1]Sheet1!A1", 2, 2, "=[Prices.xlsx]Sheet1!R[-1]C[-1]"},
            {"[1]!Rate*2", 1, 1, "=Prices.xlsx!Rate*2"},
            {"'[1]Old Data'!$C$3", 1, 1, "='[Prices.xlsx]Old Data'!R3C3"},
            {"[2]Sheet1!$A$1", 1, 1, "='C:\\data\\[My Book.xlsx]Sheet1'!R1C1"},
            {"[2]!Rate", 1, 1, "='C:\\data\\My Book.xlsx'!Rate"},
            {"[3]Sheet1!$A$1", 1, 1, "='[Two Words.xlsx]Sheet1'!R1C1"},
            // An index the caller does not know is left as written.
            {"[9]Sheet1!A1", 1, 1, "=[9]Sheet1!RC"},
        },
        context);
}

TEST(FormulaText, LiteralsNamesAndLookalikesPassThrough) {
    ExpectAll({
        {"TEXT(B1,\"YYYY-MM-DD\")", 1, 3, "=TEXT(RC[-1],\"YYYY-MM-DD\")"},
        {"\"abc\"&CHAR(13)&CHAR(10)&\"def\"", 2, 2, "=\"abc\"&CHAR(13)&CHAR(10)&\"def\""},
        {"\"A1 \"\"B2\"\" R1C1\"&A1", 1, 2, "=\"A1 \"\"B2\"\" R1C1\"&RC[-1]"},
        {"LOG10(A1)+ATAN2(B1,C1)", 1, 1, "=LOG10(RC)+ATAN2(RC[1],RC[2])"},
        {"SUM(col3_)+SHEETjs+R1C1+XFE1+A01", 1, 1, "=SUM(col3_)+SHEETjs+R1C1+XFE1+A01"},
        {"A99999999999999999999+A1048577", 1, 1, "=A99999999999999999999+A1048577"},
        {"CHOOSE(2,#REF!,#N/A,#DIV/0!,#NAME?)", 1, 1, "=CHOOSE(2,#REF!,#N/A,#DIV/0!,#NAME?)"},
        {"INDEX({1,2;3,4},A1,\"}\")", 1, 1, "=INDEX({1,2;3,4},RC,\"}\")"},
        {"INDEX({\"A1\",\"}\"},1)", 1, 1, "=INDEX({\"A1\",\"}\"},1)"},
        {" IF(E1=0,0,D1/E1)", 1, 6, "= IF(RC[-1]=0,0,RC[-2]/RC[-1])"},
        {"\"250\"%+1.5E+3+TRUE", 1, 1, "=\"250\"%+1.5E+3+TRUE"},
        {"AREAS((A1:B2,C3))+SUM(A1:B2 B1:C3)", 1, 1,
         "=AREAS((RC:R[1]C[1],R[2]C[2]))+SUM(RC:R[1]C[1] RC[1]:R[2]C[2])"},
        {"", 1, 1, "="},
    });
}

TEST(FormulaText, FutureFunctionMarksAreDropped) {
    ExpectAll({
        {"_xlfn.UNIQUE(A13:A21)", 13, 2, "=UNIQUE(RC[-1]:R[8]C[-1])"},
        {"_xlfn._xlws.SORT(A1:A3)", 1, 2, "=SORT(RC[-1]:R[2]C[-1])"},
        {"_xlfn.BETA.DIST(B1,C1,D1,E1)", 1, 1, "=BETA.DIST(RC[1],RC[2],RC[3],RC[4])"},
        {"_xlfn.LET(_xlpm.x,A1,_xlpm.x+1)", 1, 2, "=LET(x,RC[-1],x+1)"},
        // "@" (SINGLE) is implicit in the older format; the parentheses keep the grouping.
        {"_xlfn.SINGLE(A1:A10)*2+SINGLE(B1)", 1, 1, "=(RC:R[9]C)*2+SINGLE(RC[1])"},
        // Inside a string the mark is text.
        {"\"_xlfn.X(\"", 1, 1, "=\"_xlfn.X(\""},
    });
}

TEST(FormulaText, DataTypeFieldsBecomeDotAccess) {
    ExpectAll({
        {"_FV(A2,\"Leader(s)\",TRUE)", 2, 2, "=RC[-1].[Leader(s)]"},
        {"_FV(A9,\"High\")", 9, 3, "=RC[-2].High"},
        {"_FV(A9, \"Low\", FALSE)+1", 9, 2, "=RC[-1].Low+1"},
        {"_FV(_FV(A1,\"Capital\"),\"Population\")", 1, 2, "=RC[-1].Capital.Population"},
        {"SUM(_FV(A1,\"Say \"\"hi\"\"\",TRUE),2)", 1, 2, "=SUM(RC[-1].[Say \"hi\"],2)"},
        // Not the form Excel writes: kept as written, references still translated.
        {"_FV(A1)", 1, 2, "=_FV(RC[-1])"},
        {"_FV(A1,B1)", 1, 2, "=_FV(RC[-1],RC)"},
        {"_FV(A1,\"x\"", 1, 2, "=_FV(RC[-1],\"x\""},
        {"_FV(", 1, 2, "=_FV("},
    });
}

// A table on Sheet1 at B2:D7: header row 2, data rows 3-6, totals row 7.
FormulaContext TableContext() {
    FormulaContext context;
    context.SheetNames = {"Sheet1", "Sheet 2"};
    FormulaTable table;
    table.Name = "Sales";
    table.SheetName = "Sheet1";
    table.FirstRow = 2;
    table.FirstCol = 2;
    table.LastRow = 7;
    table.LastCol = 4;
    table.TotalsRows = 1;
    table.Columns = {"Item", "Qty [units]", "Price"};
    context.Tables.push_back(table);
    context.CurrentSheet = "Sheet1";
    return context;
}

TEST(FormulaStructuredReferences, BecomeThePlainRangesTheyDenote) {
    ExpectAll(
        {
            {"SUM(Sales[Price])", 9, 9, "=SUM(R3C4:R6C4)"},
            {"SUM(sales[price])", 9, 9, "=SUM(R3C4:R6C4)"},
            {"SUM(Sales[])", 9, 9, "=SUM(R3C2:R6C4)"},
            {"ROWS(Sales[#All])", 9, 9, "=ROWS(R2C2:R7C4)"},
            {"ROWS(Sales[#Data])", 9, 9, "=ROWS(R3C2:R6C4)"},
            {"Sales[[#Headers],[Item]]", 9, 9, "=R2C2"},
            {"Sales[[#Totals],[Price]]", 9, 9, "=R7C4"},
            {"SUM(Sales[[#Headers],[#Data],[Price]])", 9, 9, "=SUM(R2C4:R6C4)"},
            {"SUM(Sales[[#Data],[#Totals],[Item]:[Price]])", 9, 9, "=SUM(R3C2:R7C4)"},
            {"SUM(Sales[[Qty '[units']]:[Price]])", 9, 9, "=SUM(R3C3:R6C4)"},
            {"Sales[[#This Row],[Price]]*2", 4, 5, "=RC4*2"},
            {"Sales[@Price]*Sales[@[Qty '[units']]]", 4, 5, "=RC4*RC3"},
            {"SUM(Sales[@[Item]:[Price]])", 4, 5, "=SUM(RC2:RC4)"},
            // Unqualified references belong to the table holding the formula.
            {"[@Price]*[@[Qty '[units']]]", 5, 4, "=RC4*RC3"},
            {"SUM([Price])", 7, 4, "=SUM(R3C4:R6C4)"},
        },
        TableContext());
}

TEST(FormulaStructuredReferences, OtherSheetsAndUnknownsPassThrough) {
    FormulaContext context = TableContext();
    context.CurrentSheet = "Sheet 2";
    ExpectAll(
        {
            {"SUM(Sales[Price])", 1, 1, "=SUM(Sheet1!R3C4:R6C4)"},
            // Outside any table, an unqualified reference has nothing to name.
            {"[@Price]", 1, 1, "=[@Price]"},
            {"Nope[Price]+Sales[Nope]+Sales[#Totally]", 1, 1,
             "=Nope[Price]+Sales[Nope]+Sales[#Totally]"},
            {"Sales[[#This Row],[#All]]", 1, 1, "=Sales[[#This Row],[#All]]"},
        },
        context);
    context.Tables[0].TotalsRows = 0;
    context.Tables[0].SheetName = "Sheet 2";
    context.Tables[0].Name = "Sales";
    context.CurrentSheet = "Other";
    ExpectAll({{"Sales[#Totals]", 1, 1, "=Sales[#Totals]"},
               {"Sales[Item]", 1, 1, "='Sheet 2'!R3C2:R7C2"}},
              context);
}

TEST(FormulaShared, MembersKeepOffsetsAndLoseOffSheetReferences) {
    FormulaContext context;
    // Anchor C2 holds TEXT(B2,...); C5 is written with the same offsets.
    EXPECT_EQ(SharedFormulaToR1C1("TEXT(B2,\"YYYY-MM-DD\")", 2, 3, 5, 3, context),
              "=TEXT(RC[-1],\"YYYY-MM-DD\")");
    EXPECT_EQ(SharedFormulaToR1C1("B1+$A$1+A:A+2:2", 2, 3, 4, 6, context),
              "=R[-1]C[-1]+R1C1+C[-2]+R");
    // Shifting the anchor's formula by hand gives the same text.
    EXPECT_EQ(FormulaToR1C1("B4+1", 5, 3, context),
              SharedFormulaToR1C1("B1+1", 2, 3, 5, 3, context));
    // Moved down from row 1, a reference to the last row would leave the sheet.
    EXPECT_EQ(SharedFormulaToR1C1("A1048576+$A$1048576", 1, 1, 2, 1, context), "=#REF!+R1048576C1");
    EXPECT_EQ(SharedFormulaToR1C1("SUM(B1:XFD1)", 1, 1, 1, 2, context), "=SUM(#REF!)");
    // A whole row does not move sideways, however far it is copied.
    EXPECT_EQ(SharedFormulaToR1C1("SUM(A1:XFD1)", 1, 1, 1, 16384, context), "=SUM(R)");
    EXPECT_EQ(SharedFormulaToR1C1("Sheet1!B1:C1", 1, 1, 1, 16384, context), "=Sheet1!#REF!");
    EXPECT_EQ(SharedFormulaToR1C1("SUM(C:C)", 1, 1, 1, 16383, context), "=SUM(#REF!)");
}

TEST(FormulaShared, AGroupTranslatedOnceWritesWhatEachMemberWouldGet) {
    // Plain references, references that leave the sheet, sheet prefixes and qualified ones,
    // and the forms whose text depends on more than the references (tables, _FV calls).
    FormulaContext context = TableContext();
    context.QualifyReferences = true;
    const std::vector<const char*> formulas = {
        "C2*D2+$C$2",
        "IF(D2>500,E2-$D$2,AVERAGE(C1:D2))",
        "VLOOKUP(B2,'Sheet 2'!$A$1:$B$8,2,FALSE)&\"B2\"",
        "A1048576+SUM(A:A,2:2,B1:XFD1)",
        "[@Price]*Sales[@[Qty '[units']]]+C3",
        "_FV(A2,\"High\")+_xlfn.SINGLE(B2:B3)",
        "Sheet1:Sheet3!A1+[1]Other!B2",
        "",
    };
    const std::vector<std::pair<std::int64_t, std::int64_t>> members = {
        {3, 4}, {4, 5}, {1, 1}, {1048576, 16384}, {2, 3}};
    for (const char* formula : formulas) {
        const SharedFormula group(formula, 3, 4, context);
        for (const auto& [row, col] : members) {
            std::string written = "kept";
            group.AppendR1C1(written, row, col);
            EXPECT_EQ(written, "kept" + SharedFormulaToR1C1(formula, 3, 4, row, col, context))
                << formula << " at R" << row << "C" << col;
        }
    }
    // Appending keeps what the text held, also where _FV( calls are taken out.
    std::string text = "x";
    AppendFormulaR1C1(text, "_FV(A1,\"Low\")+_FV(A2,\"High\")", 1, 2, {});
    EXPECT_EQ(text, "x=RC[-1].Low+R[1]C[-1].High");
}

TEST(FormulaRanges, ArrayRangeSqrefAndCellParsing) {
    EXPECT_EQ(ReferenceToR1C1("B1:B5", 1, 2), "RC:R[4]C");
    EXPECT_EQ(ReferenceToR1C1("B6", 6, 2), "RC");
    EXPECT_EQ(ReferenceToR1C1("$A$1:$B$3", 2, 2), "R1C1:R3C2");
    EXPECT_EQ(ReferenceToR1C1("A:A", 1, 2), "C[-1]");
    EXPECT_EQ(ReferenceToR1C1("3:3", 1, 1), "R[2]");
    EXPECT_EQ(ReferenceToR1C1("nonsense", 1, 1), "nonsense");

    EXPECT_EQ(SqrefToR1C1("A1:B2 D4"), "R1C1:R2C2,R4C4");
    EXPECT_EQ(SqrefToR1C1("C1:C1048576 B7:B7"), "C3,R7C2");
    EXPECT_EQ(SqrefToR1C1("  A1  junk B2 "), "R1C1,R2C2");
    EXPECT_EQ(SqrefToR1C1(""), "");

    struct Parse {
        const char* Text;
        bool Ok;
        std::int64_t Row, Col;
    };
    for (const Parse& p : std::vector<Parse>{{"B12", true, 12, 2},
                                             {"XFD1048576", true, 1048576, 16384},
                                             {"$C$3", true, 3, 3},
                                             {"XFE1", false, 0, 0},
                                             {"A1048577", false, 0, 0},
                                             {"A0", false, 0, 0},
                                             {"A99999999999999999999", false, 0, 0},
                                             {"AAAA1", false, 0, 0},
                                             {"B", false, 0, 0},
                                             {"12", false, 0, 0},
                                             {"B2:C3", false, 0, 0},
                                             {"", false, 0, 0}}) {
        std::int64_t row = 0, col = 0;
        EXPECT_EQ(ParseCellReference(p.Text, row, col), p.Ok) << p.Text;
        if (p.Ok) {
            EXPECT_EQ(row, p.Row) << p.Text;
            EXPECT_EQ(col, p.Col) << p.Text;
        }
    }
}

TEST(FormulaRobustness, GarbageNeverCrashesOrLosesTheEqualsSign) {
    FormulaContext context = TableContext();
    context.ExternalBooks = {"B.xlsx"};
    context.ThisBookName = "A.xlsx";
    for (const char* text : {"\"",          "'",
                             "''!",         "'abc",
                             "[",           "]",
                             "[[[[",        "[1",
                             "[1]",         "[0]!",
                             "[1]Sheet1",   "{",
                             "{\"",         "#",
                             "#REF",        "$",
                             "$$A$$1",      ":",
                             "A1:",         ":A1",
                             "A:",          "1:",
                             "!",           "Sales[",
                             "Sales[[",     "Sales[@[",
                             "Sales['",     "_FV(_FV(_FV(",
                             "_FV(A1,\"",   ")))",
                             "_xlfn.",      "A1!B2",
                             "Sheet1!",     "Sheet1:Sheet2",
                             "\xff\xfe\x80"}) {
        std::string out = FormulaToR1C1(text, 1, 1, context);
        EXPECT_EQ(out.substr(0, 1), "=") << text;
    }
    std::mt19937 random(12345);
    const std::string alphabet = "AB1$:!'\"[]{}()#@,._ FV xlfn SalesPrice";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        std::size_t length = random() % 24;
        for (std::size_t j = 0; j < length; ++j) {
            text += alphabet[random() % alphabet.size()];
        }
        std::int64_t row = 1 + static_cast<std::int64_t>(random() % MaxRow);
        std::int64_t col = 1 + static_cast<std::int64_t>(random() % MaxCol);
        EXPECT_EQ(FormulaToR1C1(text, row, col, context).front(), '=');
        SharedFormulaToR1C1(text, 1, 1, row, col, context);
        ReferenceToR1C1(text, row, col);
        SqrefToR1C1(text);
    }
}

TEST(FormulaRobustness, LongPathologicalInputsStayLinear) {
    FormulaContext context = TableContext();
    const std::size_t size = 1 << 20;
    auto repeat = [size](std::string_view unit) {
        std::string text;
        while (text.size() < size) {
            text += unit;
        }
        return text;
    };
    auto start = std::chrono::steady_clock::now();
    for (const std::string& text :
         {repeat("_FV("), repeat("("), repeat("["), repeat("'"), repeat("\"\""),
          repeat("Sales[[#This Row],[Price]]+"), repeat("A1:"), repeat("Sheet1:"), repeat("{"),
          repeat("_FV(A1,\"x\")+"), std::string(size, '9'), std::string(size, 'A')}) {
        FormulaToR1C1(text, 1, 1, context);
    }
    // Linear work on 12 MiB is well under a second; quadratic work would take hours.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

} // namespace
