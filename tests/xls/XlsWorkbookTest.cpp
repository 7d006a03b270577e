// The .xls reader on small workbooks built here: what each kind of record becomes in the 2003
// text, which sheets are listed, and a table of hostile files, each refused in one line or
// read without harm.

#include "XlsWorkbook.h"
#include "XlsEncryptor.h"
#include "XlsError.h"
#include "XlsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vellorin::test {
namespace {

using xls::XlsWorkbook;

std::string Cell(std::uint16_t type, std::uint16_t row, std::uint16_t col, const std::string& rest,
                 std::uint16_t xf = 1) {
    return Record(type, U16(row) + U16(col) + U16(xf) + rest);
}

std::string Sst(const std::vector<std::string>& strings) {
    std::string data = U32(static_cast<std::uint32_t>(strings.size())) +
                       U32(static_cast<std::uint32_t>(strings.size()));
    for (const std::string& s : strings) {
        data += BiffText(s);
    }
    return Record(0x00FC, data);
}

std::string SheetText(const std::string& stream, std::size_t sheet = 0) {
    XlsWorkbook workbook(CompoundFileWith(stream), "book.xls");
    return workbook.Worksheet(sheet).Sheet.Text;
}

TEST(XlsWorkbook, BuiltInFormatsTakeTheSpellingOfTheSavingCountry) {
    // COUNTRY: the interface's country, then the system's; XF 2 uses built-in format 37,
    // which the file stores by number only.
    const std::string xf37 = Record(0x00E0, U16(0) + U16(37) + U16(0x0001) + std::string(14, '\0'));
    const struct {
        std::uint16_t Country;
        const char* Format;
    } cases[] = {
        {1, "ss:Format=\"#,##0\\ ;\\(#,##0\\)\""},
        {7, "ss:Format=\"#,##0_\xD1\x80_.;\\-#,##0_\xD1\x80_.\""},
        {30, "ss:Format=\"#,##0\\ ;\\(#,##0\\)\""}, // a locale not in the table: the US
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Country);
        const std::string globals = Record(0x008C, U16(1) + U16(c.Country));
        XlsWorkbook workbook(
            CompoundFileWith(WorkbookStream({{"S", Cell(0x0203, 0, 0, F64(5), 2)}}, globals, xf37)),
            "book.xls");
        const std::string styles = workbook.Worksheet(0).Styles;
        EXPECT_NE(styles.find(c.Format), std::string::npos) << styles;
    }
}

TEST(XlsWorkbook, CellRecordsBecomeTheDataExcelWrites) {
    const std::string rk100 = U32((1230u << 2) | 3u); // 12.30 as an integer in hundredths
    std::string records;
    records += Cell(0x00FD, 0, 0, U32(1));                     // LABELSST
    records += Cell(0x0203, 0, 1, F64(0.5));                   // NUMBER
    records += Cell(0x027E, 0, 2, rk100);                      // RK
    records += Cell(0x0205, 0, 3, std::string("\x01\x00", 2)); // BOOLERR: TRUE
    records += Cell(0x0205, 0, 4, std::string("\x07\x01", 2)); // BOOLERR: #DIV/0!
    records += Record(0x00BD, U16(1) + U16(0) + U16(1) + U32((7u << 2) | 2u) + U16(1) +
                                  U32((8u << 2) | 2u) + U16(1)); // MULRK: 7, 8
    records += Cell(0x0204, 2, 0, BiffText("a<b"));              // LABEL
    // FORMULA with a cached string in the STRING record after it: ="x"&"y"
    const std::string rgce =
        std::string("\x17\x01\x00x", 4) + std::string("\x17\x01\x00y", 4) + "\x08";
    records += Cell(0x0006, 3, 0,
                    std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) + U16(0) + U32(0) +
                        U16(static_cast<std::uint16_t>(rgce.size())) + rgce);
    records += Record(0x0207, BiffText("xy"));
    records += Cell(0x0204, 5, 0, BiffText("m"));
    records += Record(0x00E5, U16(1) + U16(5) + U16(6) + U16(0) + U16(2)); // A6:C7 merged
    const std::string text = SheetText(WorkbookStream({{"Data", records}}, Sst({"zero", "one"})));
    for (const char* expected :
         {"<Data ss:Type=\"String\">one</Data>", "<Data ss:Type=\"Number\">0.5</Data>",
          "<Data ss:Type=\"Number\">12.3</Data>", "<Data ss:Type=\"Boolean\">1</Data>",
          "<Data ss:Type=\"Error\">#DIV/0!</Data>", "<Data ss:Type=\"Number\">7</Data>",
          "<Data ss:Type=\"Number\">8</Data>", "<Data ss:Type=\"String\">a&lt;b</Data>",
          "ss:Formula=\"=&quot;x&quot;&amp;&quot;y&quot;\"", "<Data ss:Type=\"String\">xy</Data>",
          "ss:MergeAcross=\"2\" ss:MergeDown=\"1\""}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

// A record shorter than the fixed fields its decoder reads is stepped over (RecordFields.h),
// whatever its kind; the records around it are read as ever.
TEST(XlsWorkbook, ARecordCutShortIsSteppedOver) {
    std::string records;
    records += Cell(0x0203, 0, 0, F64(0.5));                        // NUMBER
    records += Cell(0x0203, 0, 1, U16(7));                          // NUMBER, 4 bytes short
    records += Cell(0x00FD, 0, 2, U16(0));                          // LABELSST, 2 short
    records += Cell(0x0205, 0, 3, std::string("\x01", 1));          // BOOLERR, 1 short
    records += Record(0x0208, U16(0) + U16(0) + U16(4) + U16(400)); // ROW, 8 short
    records += Record(0x007D, U16(0) + U16(0) + U16(9000));         // COLINFO, 4 short
    records += Cell(0x0203, 1, 0, F64(2));                          // NUMBER
    const std::string text = SheetText(WorkbookStream({{"Data", records}}, Sst({"zero"})));
    std::size_t cells = 0;
    for (std::size_t at = text.find("<Data "); at != std::string::npos;
         at = text.find("<Data ", at + 1)) {
        ++cells;
    }
    EXPECT_EQ(cells, 2u) << text;
    EXPECT_NE(text.find("<Data ss:Type=\"Number\">0.5</Data>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Data ss:Type=\"Number\">2</Data>"), std::string::npos) << text;
    EXPECT_EQ(text.find("ss:Height=\"20\""), std::string::npos) << text;
    EXPECT_EQ(text.find("<Column"), std::string::npos) << text;
}

// An RK number in hundredths whose stored double is not whole is a double like any after the
// division: 17 significant digits, and below 0.1 in mantissa-and-exponent form.
TEST(XlsWorkbook, RkHundredthsOfAFractionAreWrittenAsTheDouble) {
    const std::string records = Cell(0x027E, 0, 0, U32(0x40150000u | 1u)) + // 5.25 / 100
                                Cell(0x027E, 0, 1, U32(0x40180000u | 1u)) + // 6 / 100
                                Cell(0x027E, 0, 2, U32((525u << 2) | 3u));  // 525 / 100
    const std::string text = SheetText(WorkbookStream({{"Data", records}}));
    for (const char* expected :
         {"<Data ss:Type=\"Number\">5.2499999999999998E-2</Data>",
          "<Data ss:Type=\"Number\">0.06</Data>", "<Data ss:Type=\"Number\">5.25</Data>"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

// Excel for the Mac measures columns in 72-dpi pixels and takes DEFCOLWIDTH as the sheet's
// default width; Excel for Windows measures in 96-dpi pixels, and columns without a COLINFO
// take DEFCOLWIDTH rounded up to whole 8 pixels beside the standard default.
TEST(XlsWorkbook, ColumnWidthsAreMeasuredAsTheSavingExcelMeasures) {
    const std::string records = Record(0x0055, U16(10)) + // DEFCOLWIDTH
                                Record(0x007D, U16(1) + U16(1) + U16(4278) + U16(15) + U16(2) +
                                                   U16(0)); // B: 117 pixels of a 7-pixel digit
    const std::string stream = WorkbookStream({{"S", records}});
    struct Case {
        const char* Application;
        std::vector<const char*> Expected;
    };
    for (const Case& c : std::vector<Case>{
             {nullptr,
              {"ss:DefaultColumnWidth=\"48\"", "<Column ss:AutoFitWidth=\"0\" ss:Width=\"60\"/>",
               "<Column ss:AutoFitWidth=\"0\" ss:Width=\"87.75\"/>",
               "<Column ss:AutoFitWidth=\"0\" ss:Width=\"60\" ss:Span=\"253\"/>"}},
             {"Microsoft Excel", {"ss:DefaultColumnWidth=\"48\"", "ss:Width=\"87.75\""}},
             {"Microsoft Macintosh Excel",
              {"ss:DefaultColumnWidth=\"65\"",
               "<Column ss:Index=\"2\" ss:AutoFitWidth=\"0\" ss:Width=\"100\"/></Table>"}},
         }) {
        SCOPED_TRACE(c.Application ? c.Application : "no summary");
        XlsWorkbook workbook(CompoundFileWith(stream, "Workbook", c.Application), "book.xls");
        const std::string text = workbook.Worksheet(0).Sheet.Text;
        for (const char* expected : c.Expected) {
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        }
    }
}

TEST(XlsWorkbook, OnlyAnUnsizedColumnRecordOverTheWholeRowIsTheDefault) {
    const auto colInfo = [](std::uint16_t first, std::uint16_t last, std::uint16_t width,
                            std::uint16_t flags) {
        return Record(0x007D, U16(first) + U16(last) + U16(width) + U16(15) + U16(flags) + U16(0));
    };
    const struct {
        const char* Name;
        std::string Records;
        std::vector<const char*> Expected;
        const char* Absent;
    } cases[] = {
        // 3000/256 characters: 82 pixels of the 7-pixel digit, 61.5 points.
        {"unsized, first to last",
         colInfo(0, 255, 3000, 0),
         {"ss:DefaultColumnWidth=\"61.5\""},
         "<Column"},
        {"sized by the user",
         colInfo(0, 255, 3000, 2),
         {"ss:DefaultColumnWidth=\"48\"",
          "<Column ss:AutoFitWidth=\"0\" ss:Width=\"61.5\" ss:Span=\"255\"/>"},
         nullptr},
        {"from a later column",
         colInfo(3, 255, 3000, 0),
         {"ss:DefaultColumnWidth=\"48\"",
          "<Column ss:Index=\"4\" ss:AutoFitWidth=\"0\" ss:Width=\"61.5\" ss:Span=\"252\"/>"},
         nullptr},
        // 2730 and 4266 are 64 and 100 pixels of the Mac's 6-pixel digit, not whole pixels of
        // the 7-pixel one: the widths were set on a Mac, a point a pixel.
        {"set on the Mac's grid",
         colInfo(1, 1, 2730, 2) + colInfo(2, 2, 4266, 2),
         {"<Column ss:Index=\"2\" ss:AutoFitWidth=\"0\" ss:Width=\"64\"/>"
          "<Column ss:AutoFitWidth=\"0\" ss:Width=\"100\"/>"},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string text = SheetText(WorkbookStream({{"S", c.Records}}));
        for (const char* expected : c.Expected) {
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        }
        if (c.Absent) {
            EXPECT_EQ(text.find(c.Absent), std::string::npos) << text;
        }
    }
}

TEST(XlsWorkbook, TextsThatLookLikeEscapesStayAsWritten) {
    // A binary workbook's strings hold no _xHHHH_ escapes: such text is the cell's own.
    const std::string rgce = std::string("\x17\x01\x00x", 4);
    std::string records;
    records += Cell(0x00FD, 0, 0, U32(0));              // LABELSST
    records += Cell(0x0204, 1, 0, BiffText("_x0041_")); // LABEL
    records += Cell(0x0006, 2, 0,
                    std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) + U16(0) + U32(0) +
                        U16(static_cast<std::uint16_t>(rgce.size())) + rgce);
    records += Record(0x0207, BiffText("_x0043__x005F_")); // the formula's cached string
    const std::string text = SheetText(WorkbookStream({{"Data", records}}, Sst({"a_x0042_b"})));
    for (const char* expected :
         {">a_x0042_b</Data>", ">_x0041_</Data>", ">_x0043__x005F_</Data>"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

TEST(XlsWorkbook, CellsOutOfRowOrderComeOutInRowsAsExcelReadsThem) {
    // Cells of row 3, then row 1, then row 3 again: each row whole, its cells in the order
    // they came.
    std::string records;
    records += Cell(0x0203, 2, 0, F64(1));
    records += Cell(0x0203, 0, 0, F64(2));
    records += Cell(0x0203, 2, 1, F64(3));
    const std::string text = SheetText(WorkbookStream({{"Data", records}}, Sst({})));
    const std::size_t one = text.find(">2</Data>");
    const std::size_t three = text.find(">1</Data>");
    const std::size_t threeB = text.find(">3</Data>");
    ASSERT_NE(threeB, std::string::npos) << text;
    EXPECT_LT(one, three);
    EXPECT_LT(three, threeB);
    EXPECT_EQ(text.find("<Row", text.find("<Row", one) + 1), std::string::npos) << text;
    EXPECT_NE(text.find("<Row ss:Index=\"3\">"), std::string::npos) << text;
}

TEST(XlsWorkbook, ALongSheetInRowOrderKeepsEveryRowAndCellWhereItCame) {
    // Cells in row order are written as they are read, in pieces: rows with a ROW record and
    // no cells keep their place between them and after them, a formula's cached string stays
    // with it across the pieces, and the sheet ends where its substream does.
    const std::string rgce = std::string("\x17\x01\x00x", 4);
    const auto row = [](std::uint16_t index, std::uint16_t twips, std::uint16_t flags) {
        return Record(0x0208, U16(index) + U16(0) + U16(0) + U16(twips) + U16(0) + U16(0) +
                                  U16(flags) + U16(15));
    };
    std::string records = row(1, 600, 0x0140); // 30 points, set by hand, no cells
    constexpr std::uint16_t kRows = 12000;     // enough to be written on a thread of its own
    for (std::uint16_t r = 2; r < kRows + 2; ++r) {
        records += Cell(0x0203, r, 0, F64(r));
        records += Cell(0x0006, r, 1,
                        std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) + U16(0) + U32(0) +
                            U16(static_cast<std::uint16_t>(rgce.size())) + rgce);
        records += Record(0x0207, BiffText("cached" + std::to_string(r)));
    }
    records += row(kRows + 10, 255, 0x0120); // hidden, after the last cells
    XlsWorkbook workbook(
        CompoundFileWith(WorkbookStream(
            {{"Data", records}, {"Other", Cell(0x0204, 0, 0, BiffText("elsewhere"))}}, Sst({}))),
        "book.xls");
    std::vector<double> told;
    const std::string text =
        workbook.Worksheet(0, [&told](double fraction) { told.push_back(fraction); }).Sheet.Text;
    EXPECT_EQ(text.find("elsewhere"), std::string::npos) << "the next sheet's cells came in";
    // Progress rises with the cells read, to the end.
    ASSERT_GE(told.size(), 3u) << "one a piece";
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GE(told.back(), 0.99);
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](double f) { return f > 0.2 && f < 0.9; }));
    ASSERT_GT(text.size(), std::size_t{512} << 10) << "the part fits one piece";
    std::size_t rows = 0;
    for (std::size_t at = text.find("<Row"); at != std::string::npos;
         at = text.find("<Row", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, kRows + 2u);
    EXPECT_NE(text.find("<Row ss:Index=\"2\" ss:AutoFitHeight=\"0\" ss:Height=\"30\"/>"),
              std::string::npos);
    EXPECT_LT(text.find("ss:Height=\"30\""), text.find(">2</Data>"));
    EXPECT_NE(text.find("<Row ss:Index=\"" + std::to_string(kRows + 11) + "\" ss:Hidden=\"1\""),
              std::string::npos);
    for (std::uint16_t r = 2; r < kRows + 2; r += 997) {
        const std::string cell = "<Data ss:Type=\"Number\">" + std::to_string(r) +
                                 "</Data></Cell><Cell ss:Formula=\"=&quot;x&quot;\"><Data "
                                 "ss:Type=\"String\">cached" +
                                 std::to_string(r) + "</Data>";
        EXPECT_NE(text.find(cell), std::string::npos) << cell;
    }
}

TEST(XlsWorkbook, FormulasFilledDownReadAsEachCellsOwn) {
    // =C<r>+1 in column D, relative both ways: the first cells are decoded, the rest written
    // as members of a shared group. A5 refers to IV5, the column before it wrapped round the
    // sheet's edge, which is not the same formula as theirs.
    const auto formula = [](std::uint16_t row, std::uint16_t col, std::uint16_t refCol) {
        const std::string rgce = "\x24" + U16(row) +
                                 U16(static_cast<std::uint16_t>(0xC000 | refCol)) + "\x1E" +
                                 U16(1) + "\x03";
        return Cell(0x0006, row, col,
                    F64(0) + U16(0) + U32(0) + U16(static_cast<std::uint16_t>(rgce.size())) + rgce);
    };
    std::string records;
    for (std::uint16_t r = 0; r < 4; ++r) {
        records += formula(r, 3, 2);
    }
    records += formula(4, 0, 255);
    records += formula(5, 3, 3); // =D6+1 in D6: another formula among them
    records += formula(6, 3, 2);
    const std::string text = SheetText(WorkbookStream({{"Data", records}}, Sst({})));
    std::vector<std::string> formulas;
    for (std::size_t at = text.find("ss:Formula=\""); at != std::string::npos;
         at = text.find("ss:Formula=\"", at + 1)) {
        const std::size_t begin = at + 12;
        formulas.push_back(text.substr(begin, text.find('"', begin) - begin));
    }
    const std::vector<std::string> expected = {"=RC[-1]+1",  "=RC[-1]+1", "=RC[-1]+1", "=RC[-1]+1",
                                               "=RC[255]+1", "=RC+1",     "=RC[-1]+1"};
    EXPECT_EQ(formulas, expected) << text;
}

TEST(XlsWorkbook, CellsInAFormattedRowKeepTheirOwnFormat) {
    // XF 2: a cell format with the number format 0.00, used by the row and by A1; B1 has the
    // Normal format.
    const std::string fixed = Record(0x00E0, U16(0) + U16(2) + U16(0x0001) + std::string(3, '\0') +
                                                 "\x04" + std::string(10, '\0'));
    std::string records = Record(0x0208, U16(0) + U16(0) + U16(2) + U16(255) + U16(0) + U16(0) +
                                             U16(0x0180) + U16(2));
    records += Cell(0x0203, 0, 0, F64(1), 2);
    records += Cell(0x0203, 0, 1, F64(2), 1);
    const std::string text = SheetText(WorkbookStream({{"Data", records}}, {}, fixed));
    EXPECT_NE(text.find("<Row ss:StyleID=\"s"), std::string::npos) << text;
    EXPECT_NE(text.find("<Cell><Data ss:Type=\"Number\">1</Data>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Cell ss:StyleID=\"Default\"><Data ss:Type=\"Number\">2</Data>"),
              std::string::npos)
        << text;
}

std::string Utf16(const std::string& ascii) {
    std::string out;
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// A counted string of the hyperlink object: characters with the null among them.
std::string LinkString(const std::string& ascii) {
    return U32(static_cast<std::uint32_t>(ascii.size() + 1)) + Utf16(ascii) + std::string(2, '\0');
}

std::string HLink(std::uint16_t row, std::uint16_t col, std::uint32_t flags,
                  const std::string& rest) {
    return Record(0x01B8, U16(row) + U16(row) + U16(col) + U16(col) + std::string(16, '\x11') +
                              U32(2) + U32(flags) + rest);
}

TEST(XlsWorkbook, HyperlinksLeadToUrlsFilesAndPlaces) {
    const std::string urlMoniker("\xE0\xC9\xEA\x79\xF9\xBA\xCE\x11\x8C\x82\x00\xAA\x00\x4B\xA9\x0B",
                                 16);
    const std::string fileMoniker(
        "\x03\x03\x00\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    const std::string url = "http://example.com/a";
    std::string records;
    for (std::uint16_t row = 0; row < 5; ++row) {
        records += Cell(0x0204, row, 0, BiffText("link"));
    }
    // A URL with a display name and a place in the page.
    records += HLink(0, 0, 0x01 | 0x02 | 0x08 | 0x10,
                     LinkString("shown") + urlMoniker +
                         U32(static_cast<std::uint32_t>(2 * url.size() + 2)) + Utf16(url) +
                         std::string(2, '\0') + LinkString("top"));
    // A file two folders up, by its 8-bit path.
    records += HLink(1, 0, 0x01,
                     fileMoniker + U16(2) + U32(7) + std::string("b.xls\0\0", 7) + U16(0xFFFF) +
                         U16(0xDEAD) + std::string(20, '\0') + U32(0));
    // A place in this workbook.
    records += HLink(2, 0, 0x08, LinkString("Sheet2!B3"));
    // Cut short in its location, and of an unknown moniker: no link.
    records += HLink(3, 0, 0x08, U32(50) + Utf16("Sheet2"));
    records += HLink(4, 0, 0x01, std::string(16, '\x22') + U32(0));
    XlsWorkbook workbook(CompoundFileWith(WorkbookStream({{"Data", records}, {"Sheet2", ""}})),
                         "book.xls");
    const std::string text = workbook.Worksheet(0).Sheet.Text;
    for (const char* expected : {"ss:HRef=\"http://example.com/a#top\"",
                                 "ss:HRef=\"..\\..\\b.xls\"", "ss:HRef=\"#Sheet2!B3\""}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    std::size_t links = 0;
    for (std::size_t at = text.find("ss:HRef"); at != std::string::npos;
         at = text.find("ss:HRef", at + 1)) {
        ++links;
    }
    EXPECT_EQ(links, 3u) << text;
}

TEST(XlsWorkbook, CommentsTakeTheirTextFromTheObjectTheNoteNames) {
    const auto comment = [](std::uint16_t id, const std::string& text) {
        const std::string cmo = U16(0x15) + U16(0x12) + U16(0x19) + U16(id) + std::string(14, '\0');
        return Record(0x005D, cmo + U32(0)) +
               Record(0x01B6, std::string(10, '\0') + U16(static_cast<std::uint16_t>(text.size())) +
                                  U16(16) + std::string(6, '\0')) +
               Record(0x003C, std::string(1, '\0') + text) +
               Record(0x003C, std::string(16, '\0')); // the formatting runs
    };
    const auto note = [](std::uint16_t row, std::uint16_t col, std::uint16_t id,
                         const std::string& author) {
        return Record(0x001C, U16(row) + U16(col) + U16(0) + U16(id) + BiffText(author) +
                                  std::string(1, '\0'));
    };
    std::string records = Cell(0x0203, 0, 0, F64(1));
    records += comment(1, "Ann:\nfirst & <b>");
    records += comment(2, "Bob: second");
    records += note(0, 0, 1, "Ann");
    records += note(3, 2, 2, "Bob");
    records += note(5, 5, 9, "Nobody"); // no object of that id: no comment
    const std::string text = SheetText(WorkbookStream({{"Data", records}}));
    for (const char* expected : {"<Comment ss:Author=\"Ann\">", "first &amp; &lt;b&gt;",
                                 "<Comment ss:Author=\"Bob\">", "Bob: second"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    EXPECT_EQ(text.find("Nobody"), std::string::npos) << text;
}

TEST(XlsWorkbook, DataValidationsKeepTheirTypeAndCells) {
    const auto dv = [](std::uint32_t flags, const std::string& formula, const std::string& cells) {
        const std::string strings =
            BiffText("title") + BiffText("") + BiffText("say") + BiffText("");
        return Record(0x01BE, U32(flags) + strings +
                                  U16(static_cast<std::uint16_t>(formula.size())) + U16(0) +
                                  formula + U16(0) + U16(0) + cells);
    };
    const std::string list = std::string("\x17\x03\x00a,b", 6); // "a,b"
    std::string records = Record(0x01B2, std::string(10, '\0') + U32(3));
    records += dv(0x0103, list,
                  U16(2) + U16(0) + U16(2) + U16(0) + U16(0) + U16(1) + U16(1) + U16(2) + U16(2));
    records += dv(0x0007, "", U16(1) + U16(4) + U16(4) + U16(1) + U16(1));
    records += dv(0x0001, "", U16(9) + U16(0)); // claims 9 ranges, has none: left out
    const std::string text = SheetText(WorkbookStream({{"Data", records}}));
    for (const char* expected : {"<Range>R1C1:R3C1,R2C3</Range><Type>list</Type>",
                                 "<Range>R5C2</Range><Type>custom</Type>"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    EXPECT_EQ(text.find("<Type>whole</Type>"), std::string::npos) << text;
}

TEST(XlsWorkbook, ListsWorksheetsInOrderWithHiddenOnesAndWithoutChartSheets) {
    const std::string stream = WorkbookStream({{"One", ""},
                                               {"Chart", "", 0, 2},
                                               {"Hidden", "", 1, 0},
                                               {"Locked", Record(0x0012, U16(1))}});
    XlsWorkbook workbook(CompoundFileWith(stream), "book.xls");
    ASSERT_EQ(workbook.SheetCount(), 3u);
    EXPECT_EQ(workbook.WorksheetStartTag(0), "<Worksheet ss:Name=\"One\">");
    EXPECT_EQ(workbook.WorksheetStartTag(1), "<Worksheet ss:Name=\"Hidden\">");
    EXPECT_EQ(workbook.WorksheetStartTag(2), "<Worksheet ss:Name=\"Locked\" ss:Protected=\"1\">");
    EXPECT_NE(workbook.Worksheet(1).Sheet.Text.find("<Visible>SheetHidden</Visible>"),
              std::string::npos);
}

// A valid stream with one sheet whose records are `sheet`.
std::string WithSheet(const std::string& sheet, const std::string& globals = {}) {
    return CompoundFileWith(WorkbookStream({{"S", sheet}}, globals));
}

struct HostileCase {
    const char* Name;
    std::function<std::string()> Bytes;
    const char* Error; // a part of the one-line error; null when the file reads
};

// A compound file whose directory sector chain points at itself.
std::string LoopingDirectory() {
    std::string bytes = WithSheet("");
    const std::uint32_t directory =
        static_cast<std::uint8_t>(bytes[48]) | static_cast<std::uint8_t>(bytes[49]) << 8;
    const std::uint32_t fat =
        static_cast<std::uint8_t>(bytes[76]) | static_cast<std::uint8_t>(bytes[77]) << 8;
    const std::size_t entry = 512 + 512 * fat + 4 * directory;
    if (entry + 4 <= bytes.size()) {
        bytes.replace(entry, 4, U32(directory));
    }
    return bytes;
}

// A workbook of one empty sheet whose BOUNDSHEET says it starts at `offset`.
std::string SheetStartingAt(const std::string& name, std::uint32_t offset) {
    std::string stream = WorkbookStream({{name, ""}});
    const std::size_t at = stream.find(std::string("\x85\x00", 2));
    stream.replace(at + 4, 4, U32(offset));
    return CompoundFileWith(stream);
}

const std::vector<HostileCase> kHostile = {
    {"truncated compound file", [] { return WithSheet("").substr(0, 700); }, "book.xls:"},
    {"only the signature", [] { return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8); },
     "compound file"},
    {"absurd sector size",
     [] {
         std::string bytes = WithSheet("");
         bytes[30] = 40; // sector shift 2^40
         return bytes;
     },
     "compound file"},
    {"directory chain loops", LoopingDirectory, "the directory loops back to sector"},
    {"no workbook stream", [] { return CompoundFileWith("abc", "Other"); }, "no workbook"},
    {"encrypted package", [] { return CompoundFileWith("abc", "EncryptedPackage"); }, "password"},
    {"FILEPASS", [] { return CompoundFileWith(WorkbookStream({}, Record(0x002F, U16(0)))); },
     "password"},
    {"RC4 FILEPASS too short",
     [] { return WithSheet("", Record(0x002F, U16(1) + U16(1) + U16(1) + std::string(20, 'x'))); },
     "(FILEPASS) is damaged"},
    {"RC4 CryptoAPI header size past the record",
     [] {
         return WithSheet("", Record(0x002F, U16(1) + U16(4) + U16(2) + U32(4) + U32(0xFFFFFFF0u) +
                                                 std::string(96, '\0')));
     },
     "(FILEPASS) is damaged"},
    {"RC4 CryptoAPI key of 4096 bits",
     [] {
         const std::string header =
             U32(4) + U32(0) + U32(0x6801) + U32(0x8004) + U32(4096) + std::string(12, '\0');
         return WithSheet("", Record(0x002F, U16(1) + U16(4) + U16(2) + U32(4) + U32(32) + header +
                                                 U32(16) + std::string(56, '\0')));
     },
     "(FILEPASS) is damaged"},
    {"FILEPASS of an unknown encryption version",
     [] { return WithSheet("", Record(0x002F, U16(1) + U16(9) + U16(9) + std::string(48, '\0'))); },
     "password"},
    {"FILEPASS running past the stream",
     [] { return CompoundFileWith(WorkbookStream({}).substr(0, 20) + U16(0x002F) + U16(900)); },
     "runs past the end"},
    {"FILEPASS deep in the globals",
     [] { return WithSheet("", Record(0x0042, U16(1252)) + Record(0x002F, U16(1))); }, "password"},
    {"encrypted stream cut short",
     [] {
         const std::string sheet = Record(0x0204, U16(0) + U16(0) + U16(1) + BiffText("text"));
         const std::string stream =
             EncryptStream(WorkbookStream({{"S", sheet}}), Rc4Kind::Rc4, u"VelvetSweatshop")
                 .Encrypted;
         return CompoundFileWith(stream.substr(0, stream.size() - 9));
     },
     "runs past the end"},
    {"BIFF5 book stream", [] { return CompoundFileWith(WorkbookStream({}), "Book"); },
     "Excel 5.0/95"},
    {"BIFF4 BOF", [] { return CompoundFileWith(Record(0x0409, U32(0))); }, "BIFF2-4"},
    {"empty workbook stream", [] { return CompoundFileWith(""); }, "empty"},
    {"record runs past the stream",
     [] { return CompoundFileWith(WorkbookStream({}, U16(0x0203) + U16(5000) + "abc")); },
     "runs past the end"},
    {"sheet named across lines, offset past the end",
     [] { return SheetStartingAt("Line\nbreak", 0x7FFFFFF0); }, nullptr},
    {"sheet offset past the end", [] { return SheetStartingAt("S", 0x7FFFFFF0); }, nullptr},
    {"sheet offset pointing backwards at the globals", [] { return SheetStartingAt("S", 0); },
     nullptr},
    {"string count of 2^31",
     [] {
         return WithSheet(Cell(0x00FD, 0, 0, U32(5)),
                          Record(0x00FC, U32(0x80000000u) + U32(0x80000000u) + BiffText("a")));
     },
     nullptr},
    {"indexes past their tables (SST, XF, FONT, FORMAT)",
     [] {
         return WithSheet(
             Cell(0x00FD, 0, 0, U32(99), 4000) + Cell(0x0203, 1, 0, F64(1), 2),
             Record(0x00E0, U16(500) + U16(9999) + U16(0x0001) + std::string(14, '\0')));
     },
     nullptr},
    {"merge over the whole sheet",
     [] { return WithSheet(Record(0x00E5, U16(1) + U16(0) + U16(65535) + U16(0) + U16(255))); },
     nullptr},
    {"shared formula over the whole sheet",
     [] {
         const std::string exp = std::string("\x01", 1) + U16(0) + U16(0);
         const std::string formula = Cell(0x0006, 0, 0, F64(0) + U16(0) + U32(0) + U16(5) + exp);
         const std::string shared = Record(
             0x04BC, U16(0) + U16(65535) + std::string("\x00\xFF", 2) + std::string("\x00\x01", 2) +
                         U16(3) + std::string("\x1E\x01\x00", 3));
         return WithSheet(formula + shared);
     },
     nullptr},
    {"token stream claiming more bytes than it has",
     [] { return WithSheet(Cell(0x0006, 0, 0, F64(0) + U16(0) + U32(0) + U16(8000) + "\x1E")); },
     nullptr},
    {"tokens nested 50 000 deep",
     [] {
         std::string rgce = std::string("\x1E\x01\x00", 3);
         for (int k = 0; k < 2700; ++k) {
             rgce += "\x15"; // PtgParen, as deep as a record holds
         }
         return WithSheet(
             Cell(0x0006, 0, 0,
                  F64(0) + U16(0) + U32(0) + U16(static_cast<std::uint16_t>(rgce.size())) + rgce));
     },
     nullptr},
    {"10 000 sheets",
     [] {
         std::vector<FixtureSheet> sheets(10000);
         for (std::size_t k = 0; k < sheets.size(); ++k) {
             sheets[k].Name = "S" + std::to_string(k);
         }
         return CompoundFileWith(WorkbookStream(sheets));
     },
     nullptr},
};

TEST(XlsWorkbook, HostileFilesGiveOneLineErrorsOrReadHarmlessly) {
    for (const HostileCase& hostile : kHostile) {
        SCOPED_TRACE(hostile.Name);
        try {
            XlsWorkbook workbook(hostile.Bytes(), "book.xls");
            for (std::size_t i = 0; i < workbook.SheetCount() && i < 3; ++i) {
                try {
                    (void)workbook.Worksheet(i);
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
                }
            }
            EXPECT_EQ(hostile.Error, nullptr) << "read without the error expected";
        } catch (const xls::XlsError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
            ASSERT_NE(hostile.Error, nullptr) << message;
            EXPECT_NE(message.find(hostile.Error), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace vellorin::test

namespace vellorin::test {
namespace {

// A CF rule: cell value between 1 and 5 (or, as an expression, the given tokens), bold with
// a red fill.
std::string ConditionRecord(std::uint8_t type, std::uint8_t op, const std::string& first,
                            const std::string& second) {
    const std::uint32_t flags = (1u << 26) | (1u << 29); // font and pattern blocks
    std::string font(118, '\0');
    font.replace(64, 4, U32(0xFFFFFFFFu)); // height unchanged
    font.replace(72, 2, U16(700));         // bold
    font.replace(80, 4, U32(0xFFFFFFFFu)); // colour unchanged
    font.replace(88, 4, U32(0x82));        // italic and strike not set
    font.replace(92, 4, U32(1));           // script not set
    font.replace(96, 4, U32(1));           // underline not set
    font.replace(100, 4, U32(0));          // weight set
    const std::string pattern = U16(1 << 10) + U16(static_cast<std::uint16_t>(10 | (10 << 7)));
    return Record(0x01B1, std::string(1, static_cast<char>(type)) +
                              std::string(1, static_cast<char>(op)) +
                              U16(static_cast<std::uint16_t>(first.size())) +
                              U16(static_cast<std::uint16_t>(second.size())) + U32(flags) + U16(0) +
                              font + pattern + first + second);
}

TEST(XlsWorkbook, ConditionalFormatsCarryTheirRangeRuleAndFormat) {
    const std::string one = std::string("\x1E", 1) + U16(1);
    const std::string five = std::string("\x1E", 1) + U16(5);
    const std::string block = Record(0x01B0, U16(2) + U16(1) + U16(0) + U16(9) + U16(1) + U16(1) +
                                                 U16(1) + U16(0) + U16(9) + U16(1) + U16(1));
    const std::string records = Cell(0x0203, 0, 1, F64(3)) + block +
                                ConditionRecord(1, 1, one, five) +
                                ConditionRecord(2, 0, std::string("\x1D\x01", 2), "");
    const std::string text = SheetText(WorkbookStream({{"CF", records}}));
    for (const char* expected :
         {"<ConditionalFormatting xmlns=\"urn:schemas-microsoft-com:office:excel\"><Range>R1C2:"
          "R10C2</Range><Condition><Qualifier>Between</Qualifier><Value1>1</Value1><Value2>5</"
          "Value2>",
          "font-weight:700", "background:red", "<Value1>TRUE</Value1>"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

} // namespace
} // namespace vellorin::test

namespace vellorin::test {
namespace {

TEST(XlsWorkbook, ChartsPicturesAndPivotTablesAreNamedAsLosses) {
    const auto object = [](std::uint16_t type) {
        return Record(0x005D, U16(0x15) + U16(0x12) + U16(type) + U16(1) + std::string(14, '\0'));
    };
    const std::string records =
        object(5) + object(8) + object(8) +
        Record(0x00B0, U16(2) + U16(9) + U16(1) + U16(3) + std::string(36, '\0'));
    XlsWorkbook workbook(CompoundFileWith(WorkbookStream({{"S", records}})), "book.xls");
    const LossReport& losses = workbook.Worksheet(0).Sheet.Losses;
    EXPECT_NE(losses.Lines().find("charts\t1"), std::string::npos) << losses.Lines();
    EXPECT_NE(losses.Lines().find("images\t2"), std::string::npos) << losses.Lines();
    EXPECT_NE(losses.Lines().find("pivot-tables\t1\tB3:D10"), std::string::npos) << losses.Lines();
}

TEST(XlsWorkbook, AnAutofilterLiesWhereTheSheetsFilterDatabaseNameSays) {
    // NAME: hidden built-in _FilterDatabase (code 13) of the first sheet, =Data!$A$2:$C$6.
    const std::string rgce = std::string("\x3B", 1) + U16(0) + U16(1) + U16(5) + U16(0) + U16(2);
    const std::string name = Record(
        0x0018, U16(0x21) + std::string(1, '\0') + std::string(1, '\1') +
                    U16(static_cast<std::uint16_t>(rgce.size())) + U16(0) + U16(1) +
                    std::string(4, '\0') + std::string(1, '\0') + std::string(1, '\x0D') + rgce);
    const std::string records = Record(0x009D, U16(3)) + Cell(0x0203, 1, 0, F64(1));
    const std::string text = SheetText(WorkbookStream({{"Data", records}}, name));
    EXPECT_NE(text.find("<AutoFilter x:Range=\"R2C1:R6C3\""), std::string::npos) << text;
    // Without AUTOFILTERINFO the name alone makes no filter.
    EXPECT_EQ(
        SheetText(WorkbookStream({{"Data", Cell(0x0203, 1, 0, F64(1))}}, name)).find("AutoFilter"),
        std::string::npos);
}

} // namespace
} // namespace vellorin::test
