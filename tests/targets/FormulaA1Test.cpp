#include "FormulaA1.h"

#include "Formula.h"

#include <gtest/gtest.h>

namespace vellorin::targets {
namespace {

struct Case {
    const char* R1C1;
    std::int64_t Row, Col;
    const char* A1;
    bool ReadsBack = true; // the .xlsx reader turns the A1 text into the same R1C1 text
};

const Case kCases[] = {
    {"=R[-1]C*2", 3, 2, "=B2*2"},
    {"=RC[-1]+R1C1", 2, 3, "=B2+$A$1"},
    {"=R1C[1]", 5, 1, "=B$1"},
    {"=R[2]C3", 5, 1, "=$C7"},
    {"=SUM(R2C2:R[4]C[1])", 1, 1, "=SUM($B$2:B5)"},
    {"=SUM(R1C1:R1C1)", 1, 1, "=SUM($A$1:$A$1)"},
    {"=SUM(R)", 4, 2, "=SUM(4:4)"},
    {"=SUM(C)", 4, 2, "=SUM(B:B)"},
    {"=SUM(R2)", 4, 2, "=SUM($2:$2)"},
    {"=SUM(C3)", 4, 2, "=SUM($C:$C)"},
    {"=SUM(R1:R[2])", 4, 2, "=SUM($1:6)"},
    {"=SUM(C[-1]:C)", 4, 2, "=SUM(A:B)"},
    {"=SUM(C1:C16384)", 1, 1, "=SUM($A:$XFD)"},
    {"=Sheet2!R1C1", 1, 1, "=Sheet2!$A$1"},
    {"='My Sheet'!RC[2]", 3, 1, "='My Sheet'!C3"},
    {"='it''s'!R[-1]C:R[1]C", 3, 1, "='it''s'!A2:A4"},
    {"=Sheet1:Sheet3!R1C1", 1, 1, "=Sheet1:Sheet3!$A$1"},
    {"=Rate*RC[-1]", 2, 2, "=Rate*A2"},
    {"=ROUND(RC[-1],2)", 2, 2, "=ROUND(A2,2)"},
    {"=IF(R[-1]C=\"RC[1]\",\"R1C1\",C2)", 2, 2, "=IF(B1=\"RC[1]\",\"R1C1\",$B:$B)"},
    {"=SUM({1,2;3,4})*R1C1", 1, 1, "=SUM({1,2;3,4})*$A$1"},
    {"=#REF!+#N/A+R1C1", 1, 1, "=#REF!+#N/A+$A$1"},
    {"=1.5E+3+RC", 1, 1, "=1.5E+3+A1"},
    {"=SUM(R1C1 R2C1:R3C2)", 1, 1, "=SUM($A$1 $A$2:$B$3)"},
    {"=RC16384", 1, 1, "=$XFD1"},
    {"=R1048576C", 1, 1, "=A$1048576"},
    // Past an edge: a relative offset comes in from the other side, as Excel reads it; an
    // absolute number past the sheet is no cell.
    {"=R[-1]C", 1, 1, "=A1048576", false},
    {"=RC[-2]", 1, 1, "=XFC1", false},
    {"=R1048577C1", 1, 1, "=#REF!", false},
    {"=R0C1", 1, 1, "=#REF!", false},
    {"=[Book2.xlsx]Sheet1!R1C1", 1, 1, "=[Book2.xlsx]Sheet1!$A$1", false},
    // A sheet whose name reads as a cell in A1 is quoted there.
    {"=AB12!R1C1", 1, 1, "='AB12'!$A$1", false},
    {"=RC1X+RCX", 1, 1, "=RC1X+RCX"},
    {"=Table1[Column]", 1, 1, "=Table1[Column]", false},
    {"", 1, 1, ""},
};

TEST(FormulaA1, TranslatesEveryReferenceKind) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.R1C1);
        EXPECT_EQ(FormulaToA1(c.R1C1, c.Row, c.Col), c.A1);
    }
}

// The .xlsx reader writes R1C1 from A1; the two translations must undo each other.
TEST(FormulaA1, TheXlsxReaderReadsTheTranslationBack) {
    xlsx::FormulaContext context;
    context.SheetNames = {"Sheet1", "Sheet2", "Sheet3", "My Sheet", "it's"};
    for (const Case& c : kCases) {
        if (!c.ReadsBack || c.R1C1[0] == '\0') {
            continue;
        }
        SCOPED_TRACE(c.R1C1);
        const std::string a1 = FormulaToA1(c.R1C1, c.Row, c.Col);
        EXPECT_EQ(xlsx::FormulaToR1C1(std::string_view(a1).substr(1), c.Row, c.Col, context),
                  c.R1C1);
    }
}

TEST(FormulaA1, AreasOfRangesAndArrayRanges) {
    EXPECT_EQ(AreaOf("RC:R[2]C[1]", 3, 2), (CellArea{3, 2, 5, 3}));
    EXPECT_EQ(AreaOf("R2C3:R20C3"), (CellArea{2, 3, 20, 3}));
    EXPECT_EQ(AreaOf("R4"), (CellArea{4, 1, 4, MaxCol}));
    EXPECT_EQ(AreaOf("C2:C3"), (CellArea{1, 2, MaxRow, 3}));
    EXPECT_EQ(AreaOf("R3C3:R1C1"), (CellArea{1, 1, 3, 3}));
    EXPECT_FALSE(AreaOf("Name"));
    EXPECT_FALSE(AreaOf("R0C1"));
    EXPECT_FALSE(AreaOf("R1C1:"));
    const std::vector<CellArea> areas = AreasOf("R1C1:R2C2,R4C4,Junk");
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(AreaName(areas[0]), "A1:B2");
    EXPECT_EQ(AreaName(areas[1], true), "$D$4");
    EXPECT_EQ(ColumnName(16384), "XFD");
    EXPECT_EQ(ColumnName(27), "AA");
}

} // namespace
} // namespace vellorin::targets
