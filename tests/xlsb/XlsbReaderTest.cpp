// The .xlsb reader on packages built here: every cell record, formulas with BIFF12's wide
// fields, shared and array formulas, names, sheet states, and the layout records; and
// damaged packages, each refused with one line.

#include "PackageBuilder.h"
#include "XlsbBuilder.h"

#include "WorkbookSource.h"

#include <gtest/gtest.h>

#include <functional>

namespace vellorin::test {
namespace {

// The worksheet's 2003 text as the door gives it.
std::string SheetText(const XlsbParts& parts, std::size_t index = 0) {
    // Zip rebuilds the whole package on each call; the name given to Open is the one error
    // messages start with.
    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "test.xlsb");
    return source.Sheet(index).Sheet;
}

// A formula cell with a cached number: the tokens and their extra bytes.
std::string FormulaNum(std::uint32_t col, double value, const std::string& rgce,
                       const std::string& rgcb = {}) {
    // The cell head, the cached double and a 2-byte zero, then each byte string after its own
    // 4-byte length, so an empty rgcb still writes four zero bytes.
    return Rec(9, CellHead(col)
                      .F64(value)
                      .U16(0)
                      .U32(static_cast<std::uint32_t>(rgce.size()))
                      .Raw(rgce)
                      .U32(static_cast<std::uint32_t>(rgcb.size()))
                      .Raw(rgcb));
}

// PtgRef (value class) to a cell, relative in both.
std::string Ref(std::uint32_t row, std::uint32_t col) {
    // Row as 4 bytes, then the column with its top two bits set: Ref(69999, 0) gives 44, 6F 11 01
    // 00, 00 C0, which from A1 reads as R[69999]C.
    return Data().U8(0x44).U32(row).U16(0xC000 | col).Bytes();
}

TEST(XlsbReader, ReadsEveryKindOfCell) {
    XlsbParts parts;
    parts.SstItems = {"shared", "second"};
    std::string cells = RowRec(0);
    // (12 << 2) | 0x02 is 50 and (1234 << 2) | 0x03 is 4939; the low two bits pick the reading,
    // giving 12 and 12.34 below.
    cells += Rec(2, CellHead(0).U32((12u << 2) | 0x02));   // RK integer
    cells += Rec(2, CellHead(1).U32((1234u << 2) | 0x03)); // RK integer / 100
    // Style 1 of the built styles makes 45000.5 a DateTime; the .5 is the 12:00:00.
    cells += Rec(5, CellHead(2, 1).F64(45000.5));          // real, dated style
    cells += Rec(4, CellHead(3).U8(1));                    // Boolean
    cells += Rec(3, CellHead(4).U8(0x07));                 // error
    cells += Rec(7, CellHead(5).U32(1));                   // shared string
    cells += Rec(6, CellHead(6).Wide("inline & <text>"));  // inline string
    cells += Rec(1, CellHead(7, 2));                       // blank, styled
    cells += RowRec(2);
    // The cached string follows the cell head; then three token bytes, a token and a zero 2-byte
    // length, which the expected text shows as the empty literal.
    cells += Rec(8,
                 CellHead(0)
                     .Wide("cached")
                     .U16(0)
                     .U32(3)
                     .Raw(Data().U8(0x17).U16(0).Bytes())
                     .U32(0));                                                     // formula:
                                                                                   // ""
    cells += Rec(10, CellHead(1).U8(1).U16(0).U32(2).U8(0x1D).U8(1).U32(0));       // TRUE
    // The cached error byte and the formula's error token both hold 0x2A, so the formula and its
    // data both read #N/A.
    cells += Rec(11, CellHead(2).U8(0x2A).U16(0).U32(2).U8(0x1C).U8(0x2A).U32(0)); // #N/A
    parts.AddSheet("Cells", cells);
    const std::string text = SheetText(parts);
    for (const char* expected : {
             R"~(<Cell><Data ss:Type="Number">12</Data></Cell>)~",
             R"~(<Cell><Data ss:Type="Number">12.34</Data></Cell>)~",
             R"~(<Data ss:Type="DateTime">2023-03-15T12:00:00.000</Data>)~",
             R"~(<Cell><Data ss:Type="Boolean">1</Data></Cell>)~",
             R"~(<Cell><Data ss:Type="Error">#DIV/0!</Data></Cell>)~",
             R"~(<Cell><Data ss:Type="String">second</Data></Cell>)~",
             R"~(<Data ss:Type="String">inline &amp; &lt;text&gt;</Data>)~",
             R"~(ss:Formula="=&quot;&quot;"><Data ss:Type="String">cached</Data>)~",
             R"~(ss:Formula="=TRUE"><Data ss:Type="Boolean">1</Data>)~",
             R"~(ss:Formula="=#N/A"><Data ss:Type="Error">#N/A</Data>)~",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

TEST(XlsbReader, DecodesWideReferencesSharedAndArrayFormulas) {
    XlsbParts parts;
    std::string cells;
    // A1: =A70000 (a row past BIFF8's grid); B1: =SUM($C:$C) (every row of this grid).
    cells += RowRec(0);
    cells += FormulaNum(0, 1, Ref(69999, 0));
    // Rows 0 to 1048575 cover every row, and both columns are 2 with no relative bits, so the area
    // is all of column C, which R1C1 writes as C3.
    const std::string column = Data().U8(0x25).U32(0).U32(1048575).U16(0x0002).U16(0x0002).Bytes();
    cells += FormulaNum(1, 2, column + Data().U8(0x22).U8(1).U16(4).Bytes());
    // A2:A3 share =B2*2 (anchored at A2); C2:C3 hold the array formula {=B2:B3}.
    cells += RowRec(1);
    // The token's 4 bytes give the anchor's row (1) and rgcb's 4 bytes its column (0 here, 2 for
    // C2), pointing the cell at the record that follows.
    cells += FormulaNum(0, 4, Data().U8(0x01).U32(1).Bytes(), Data().U32(0).Bytes());
    // Rows 1 to 2, column 0 to 0, then 11 token bytes: 7 for Ref(1, 1) and 4 for the tokens after
    // it; B2 is relative, so A3 reads RC[1]*2 as well.
    cells += Rec(427, Data()
                          .U32(1)
                          .U32(2)
                          .U32(0)
                          .U32(0)
                          .U32(11)
                          .Raw(Ref(1, 1) + Data().U8(0x1E).U16(2).U8(0x05).Bytes())
                          .U32(0));
    cells += FormulaNum(2, 4, Data().U8(0x01).U32(1).Bytes(), Data().U32(2).Bytes());
    // 13 bytes: a token byte, rows 1 and 2, and column 1 twice with relative bits, so B2:B3; the
    // array record covers rows 1 to 2 of column 2.
    const std::string area = Data().U8(0x65).U32(1).U32(2).U16(0xC001).U16(0xC001).Bytes();
    cells += Rec(426, Data().U32(1).U32(2).U32(2).U32(2).U8(0).U32(13).Raw(area).U32(0));
    cells += RowRec(2);
    // Row 3's cells hold only pointer tokens, so their formulas come from the anchored records
    // above.
    cells += FormulaNum(0, 6, Data().U8(0x01).U32(1).Bytes(), Data().U32(0).Bytes());
    cells += FormulaNum(2, 6, Data().U8(0x01).U32(1).Bytes(), Data().U32(2).Bytes());
    parts.AddSheet("Formulas", cells);
    const std::string text = SheetText(parts);
    for (const char* expected : {
             R"~(ss:Formula="=R[69999]C")~",
             R"~(ss:Formula="=SUM(C3)")~",
             R"~(<Cell ss:Formula="=RC[1]*2"><Data ss:Type="Number">4</Data>)~",
             R"~(<Cell ss:Formula="=RC[1]*2"><Data ss:Type="Number">6</Data>)~",
             R"~(ss:ArrayRange="RC:R[1]C" ss:Formula="=RC[-1]:R[1]C[-1]")~",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

TEST(XlsbReader, ListsWorksheetsWithTheirNamesAndStates) {
    XlsbParts parts;
    parts.AddSheet("First", RowRec(0) + Rec(2, CellHead(0).U32(6)));
    // A sheet with state 1 is still listed, in AddSheet order.
    parts.AddSheet("Hidden", RowRec(0), {}, 1);
    // A name local to the first sheet: Totals = First!$A$1.
    parts.WorkbookRecords = Rec(353) + Rec(357) + Rec(362, Data().U32(1).U32(0).U32(0).U32(0)) +
                            Rec(354) +
                            Rec(39, Data()
                                        .U32(0)
                                        .U8(0)
                                        .U32(0)
                                        .Wide("Totals")
                                        .U32(9)
                                        .Raw(Data().U8(0x3A).U16(0).U32(0).U16(0).Bytes())
                                        .U32(0)
                                        .U32(0xFFFFFFFF));
    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "test.xlsb");
    EXPECT_EQ(source.SheetNames(), (std::vector<std::string>{"First", "Hidden"}));
    const std::string text = source.Sheet(0).Sheet;
    // The name's 9 token bytes are 1 + 2 + 4 + 2, resolving to First!R1C1, and the name appears in
    // the first sheet's text.
    EXPECT_NE(text.find(R"~(<NamedRange ss:Name="Totals" ss:RefersTo="=First!R1C1")~"),
              std::string::npos)
        << text;
}

// Indexes past their tables are not errors: a shared string past the list reads as an empty
// cell, a name or an external sheet past theirs as Excel shows a reference it cannot
// resolve; a formula nested thousands deep decodes without recursion.
TEST(XlsbReader, ReadsIndexesPastTheirTablesAsExcelShowsThem) {
    XlsbParts parts;
    parts.SstItems = {"only"};
    std::string cells = RowRec(0);
    // Index 7 against one item writes no cell for A1, which is why the next cell needs
    // ss:Index="2".
    cells += Rec(7, CellHead(0).U32(7));                                      // string 8 of 1
    cells += FormulaNum(1, 0, Data().U8(0x43).U32(99).Bytes());               // name 99
    // This package builds no table of external sheets, so entry 40 reads as #REF!.
    cells += FormulaNum(2, 0, Data().U8(0x5A).U16(40).U32(0).U16(0).Bytes()); // XTI 40
    // 5000 parentheses wrap one operand; only the opening of the text is checked, and the failure
    // message is cut to 2000 characters.
    std::string deep = Data().U8(0x1E).U16(1).Bytes();
    for (int k = 0; k < 5000; ++k) {
        deep += "\x15"; // PtgParen around the last operand
    }
    cells += FormulaNum(3, 1, deep);
    parts.AddSheet("Indexes", cells);
    const std::string text = SheetText(parts);
    for (const char* expected : {
             R"~(<Row><Cell ss:Index="2" ss:Formula="=#NAME?">)~",
             R"~(<Cell ss:Formula="=#REF!">)~",
             R"~(ss:Formula="=((((()~",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n"
                                                          << text.substr(0, 2000);
    }
}

// Damaged packages: each is refused with one line naming the file; none crashes, hangs or
// takes memory beyond the file's size.
TEST(XlsbReader, RefusesDamagedPackagesWithOneLine) {
    struct Case {
        const char* Name;
        std::function<void(XlsbParts&)> Damage;
    };
    const std::string wide(0x80, 'x');
    // Each case damages a fresh package before Zip; entries put in Parts take the place of the
    // parts Zip would build.
    const std::vector<Case> cases = {
        {"record size past the part",
         [](XlsbParts& p) { p.AddSheet("S", RowRec(0) + std::string("\x02\x7F\x00", 3)); }},
        {"type varint longer than two bytes",
         [](XlsbParts& p) { p.AddSheet("S", std::string("\x80\x80\x80\x01\x00", 5)); }},
        {"size varint longer than four bytes",
         [](XlsbParts& p) { p.AddSheet("S", std::string("\x02\x80\x80\x80\x80\x01", 6)); }},
        {"row past the last", [](XlsbParts& p) { p.AddSheet("S", RowRec(1048576)); }},
        {"column past the last",
         [](XlsbParts& p) { p.AddSheet("S", RowRec(0) + Rec(1, CellHead(16384))); }},
        {"cell record shorter than its fields",
         [](XlsbParts& p) { p.AddSheet("S", RowRec(0) + Rec(5, CellHead(0).U32(1))); }},
        {"string length 2^31",
         [](XlsbParts& p) {
             // The count claims 2^31 characters where only four bytes follow.
             p.AddSheet("S", RowRec(0) + Rec(6, CellHead(0).U32(0x80000000u).U32(0)));
         }},
        {"formula claiming more bytes than it has",
         [](XlsbParts& p) {
             p.AddSheet("S", RowRec(0) + Rec(9, CellHead(0).F64(0).U16(0).U32(0x7FFFFFFF)));
         }},
        {"sheet name past the workbook record",
         [](XlsbParts& p) {
             p.AddSheet("S", RowRec(0));
             // The whole workbook part is replaced: its one sheet entry gives a name length of 99
             // with no characters after it.
             p.Parts["xl/workbook.bin"] = Rec(156, Data().U32(0).U32(1).Wide("rId1").U32(99));
         }},
        {"workbook part missing",
         [](XlsbParts& p) {
             p.AddSheet("S", RowRec(0));
             // The root relationship points to xl/gone.bin, which the package does not hold.
             p.Parts["_rels/.rels"] =
                 "<Relationships "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                 "officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"xl/gone.bin\"/></Relationships>";
         }},
        {"shared strings cut short",
         [](XlsbParts& p) {
             p.AddSheet("S", RowRec(0) + Rec(7, CellHead(0).U32(0)));
             // A record of type 0x13 (19) whose size claims 9 bytes where 5 follow.
             p.Parts["xl/sharedStrings.bin"] = std::string("\x13\x09\x00\x05\x00\x00\x00", 7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        XlsbParts parts;
        c.Damage(parts);
        const std::string bytes = parts.Zip();
        try {
            WorkbookSource source = WorkbookSource::Open(bytes, "bad.xlsb");
            // Every sheet is read, so damage found only while reading a sheet is still reached
            // after Open succeeds.
            for (std::size_t i = 0; i < source.SheetNames().size(); ++i) {
                source.Sheet(i);
            }
            ADD_FAILURE() << "read without an error";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
            // rfind from position 0 can match only at the start, so this checks that the message
            // begins with the file name and ": ".
            EXPECT_EQ(message.rfind("bad.xlsb: ", 0), 0u) << message;
        }
    }
}

} // namespace
} // namespace vellorin::test
