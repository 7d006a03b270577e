// The fast engine against the reference model: hand-written workbooks that reach
// every step and its odd inputs, thousands of generated and damaged workbooks, and
// every sample of the shared corpus when it is there.

#include "Differences.h"
#include "FileText.h"
#include "WorkbookGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vellorin::reference {
namespace {

// Builds with sanitizers run everything many times slower: fewer generated workbooks
// there, and a smaller search for the smallest failing input.
#ifdef VELLORIN_INSTRUMENTED
constexpr std::uint64_t DefaultWorkbookCount = 600;
constexpr int ShrinkBudget = 200;
#else
constexpr std::uint64_t DefaultWorkbookCount = 4000;
constexpr int ShrinkBudget = 2000;
#endif

const char* const DefaultStyles =
    "<Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment ss:Vertical=\"Bottom\"/></Style>"
    "<Style ss:ID=\"s62\"><Alignment ss:Horizontal=\"Center\"/><Borders>"
    "<Border ss:Position=\"Bottom\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>"
    "<Border ss:Position=\"Top\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/></Borders>"
    "<Font ss:Bold=\"1\"/><Interior ss:Color=\"#FFFF00\" ss:Pattern=\"Solid\"/></Style>"
    "<Style ss:ID=\"s63\" ss:Parent=\"s62\"><NumberFormat ss:Format=\"0.00\"/></Style>";

std::string Book(const std::string& sheets, const std::string& styles = DefaultStyles) {
    return "<?xml version=\"1.0\"?>\r\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:"
           "spreadsheet\">\r\n <Styles>\r\n  " +
           styles + "\r\n </Styles>\r\n" + sheets + "\r\n</Workbook>\r\n";
}

std::string Sheet(const std::string& body, const std::string& name = "Sheet1") {
    return " <Worksheet ss:Name=\"" + name + "\">\r\n" + body + "\r\n </Worksheet>";
}

std::string InTable(const std::string& rows) {
    return "  <Table ss:ExpandedColumnCount=\"9\" x:FullRows=\"1\">\r\n   " + rows +
           "\r\n  </Table>";
}

std::string StyledCell(const std::string& id) {
    return "<Cell ss:StyleID=\"" + id + "\"><Data ss:Type=\"String\">x</Data></Cell>";
}

std::string Block(const std::string& content) {
    return "<ConditionalFormatting xmlns=\"urn:schemas-microsoft-com:office:excel\">" + content +
           "</ConditionalFormatting>";
}

std::string Cond(const std::string& content) {
    return "<Condition>" + content + "</Condition>";
}

void ExpectSame(const std::string& name, const std::string& text,
                Sequence sequence = Sequence::StylesThenSheet) {
    const Difference d = CompareWorkbook(text, sequence);
    if (d.None()) {
        return;
    }
    const std::string small = Shrink(text, d.Kind, ShrinkBudget, sequence);
    ADD_FAILURE() << name << ": " << d.Kind << " differs\n  input:  \"" << Escape(text, 3000)
                  << "\"\n  " << d.Detail << "\n  smallest input with this kind of difference: \""
                  << Escape(small, 3000) << "\"\n  " << CompareWorkbook(small, sequence).Detail;
}

std::string Repeated(const std::string& text, std::size_t times) {
    std::string all;
    all.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

struct Case {
    const char* name;
    std::string text;
};

std::vector<Case> HandWrittenCases() {
    const std::string a2000(1999, 'a');
    const std::string b60(59, 'b');
    return {
        {"worked example shape",
         Book(Sheet(
             InTable("<Column ss:AutoFitWidth=\"0\" ss:Width=\"54.75\"/>"
                     "<Row ss:AutoFitHeight=\"0\"><Cell ss:MergeAcross=\"1\" ss:StyleID=\"s62\">"
                     "<Data ss:Type=\"String\">Total</Data></Cell></Row>"
                     "<Row><Cell><Data ss:Type=\"Number\">0</Data></Cell><Cell>"
                     "<Data ss:Type=\"Number\">12.5</Data></Cell></Row><Row>"
                     "<Cell ss:Index=\"2\" ss:Formula=\"=R[-1]C*2\"><Data ss:Type=\"Number\">"
                     "25</Data></Cell></Row>") +
             "<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\"><Selected/>"
             "</WorksheetOptions>" +
             Block("<Range>R2C2:R3C2</Range>" +
                   Cond("<Qualifier>Greater</Qualifier><Value1>10</Value1><Format "
                        "Style='color:#9C0006;background:#FFC7CE;font-weight:700'/>"))))},
        {"empty and missing texts", ""},
        {"no styles block", "<Workbook><Worksheet ss:Name=\"a\"><Table><Row><Cell><Data "
                            "ss:Type=\"String\">x</Data></Cell></Row></Table></Worksheet>"},
        {"styles without closing tag", "<Styles><Style ss:ID=\"a\"/><Worksheet ss:Name=\"a\">"
                                       "<Table><Row><Cell/></Row></Table></Worksheet>"},
        {"letter case of every marker",
         Book("<WORKSHEET SS:NAME=\"Up\"><table ss:x=\"1\"><COLUMN SS:WIDTH=\"5\" SS:SPAN=\"1\"/>"
              "<row SS:INDEX=\"3\" SS:AUTOFITHEIGHT=\"0\"><CELL SS:STYLEID=\"S62\" "
              "SS:MERGEACROSS=\"1\"><DATA SS:TYPE=\"string\">v</DATA></CELL></ROW></TABLE>"
              "<conditionalformatting x=\"1\"><range>C1</RANGE><CONDITION><qualifier>notequal"
              "</QUALIFIER><value1>1</VALUE1><FORMAT STYLE='BORDER:.5pt;BACKGROUND:#1'/>"
              "</condition></CONDITIONALFORMATTING></worksheet>",
              "<STYLE SS:ID=\"s62\" SS:PARENT=\"x\"><ALIGNMENT SS:HORIZONTAL=\"center\"/>"
              "<BORDERS><BORDER SS:POSITION=\"top\" SS:WEIGHT=\"1\"/></BORDERS></STYLE>")},
        {"missing closing tags of the worksheet and table",
         Book(Sheet("<Table ss:x=\"1\"><Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>") +
              "<Worksheet ss:Name=\"open\"><Table><Row><Cell/>")},
        {"table start tag without attributes or without >",
         Book(Sheet("x<Table><Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row></Table>") +
              Sheet("abc<Table ss:x=\"1\"") + Sheet("<Table ss:x=\"1\"<Row><Cell/></Row>"))},
        {"columns: index, span, limit and odd values",
         Book(
             Sheet(InTable("<Column ss:Index=\"3\" ss:Width=\"10.9\"/><Column ss:Span=\"2\" "
                           "ss:Width=\" 7 \"/><Column ss:Index=\"0\" ss:Width=\"-3.5\"/>"
                           "<Column ss:Index=\"16383\" ss:Span=\"100000\"/><Column ss:Width=\"1\"/>"
                           "<Column ss:Index=\"2\" ss:Width=\"x\"/><Column ss:Index=\"-4\"/>"
                           "<Column ss:Index=\"99999999999999999999\" ss:Span=\"3\"/><Column/>"
                           "<Column ss:Index=\"7\" ss:Width=\"1e5\"/>")))},
        {"columns: elements going back over a full list",
         Book(Sheet(InTable("<Column ss:Span=\"16382\"/><Column ss:Index=\"7\" ss:Span=\"3\"/>"
                            "<Column ss:Index=\"2\" ss:Width=\"9\"/>")))},
        {"column marker without />",
         Book(Sheet(InTable("<Column ss:Width=\"5\"><Row><Cell/></Row>")))},
        {"cutting a column joins a new one",
         Book(Sheet(InTable("<Colu<Column ss:Width=\"5\"/>mn ss:Width=\"7\"/>"
                            "<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>")))},
        {"names and worksheet options, closed and open",
         Book(Sheet("<Names><NamedRange ss:Name=\"a\"/></Names>" + InTable("<Row><Cell/></Row>") +
                    "<WorksheetOptions x=\"1\"><Selected/></WorksheetOptions>") +
              Sheet("<Names><NamedRange/>" + InTable("<Row><Cell/></Row>") +
                    "<WorksheetOptions x=\"1\"><Selected/>") +
              Sheet("<Names><Names>x</Names>y</Names><WorksheetOptions <WorksheetOptions x=\"1\">"
                    "</WorksheetOptions>z</WorksheetOptions>"))},
        {"auto height removal is one pass",
         Book(Sheet(InTable(
             "<Row ss:AutoFitHeight=\"0\"/><Row ss:AutoFitHeight=\"0\" "
             "ss:Height=\"9\"/><Row ss:AutoFit ss:AutoFitHeight=\"0\"Height=\"0\"/>"
             "<Row><Cell><Data ss:Type=\"String\">x ss:AutoFit ss:AutoFitHeight=\"0\"Height=\"0\">"
             "</Data></Cell></Row>")))},
        {"rows: index, empty rows and stray text",
         Book(
             Sheet("lead" + InTable("<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>"
                                    "<Row/><Row ss:Height=\"5\"/><Row ss:Index=\"10\"><Cell>"
                                    "<Data ss:Type=\"Number\">2</Data></Cell></Row><Row><Cell>"
                                    "<Data ss:Type=\"Number\">3</Data></Cell></Row>"
                                    "<Row ss:Index=\"x\"/><Row ss:Index=\"-5\"><Cell/></Row>"
                                    "<RowBreaks><Cell ss:StyleID=\"s62\"/></RowBreaks>"
                                    "<Row ss:Index=\"99999999999999999999\"/><Row><Cell>"
                                    "<Data ss:Type=\"String\">big</Data></Cell></Row>"
                                    "<Ro</Row>w><Cell><Data ss:Type=\"String\">j</Data></Cell>")))},
        {"cells: index, merges, formulas, self-closing, rich text",
         Book(Sheet(InTable(
             "<Row><Cell ss:MergeAcross=\"2\" ss:MergeDown=\"1\"><Data ss:Type=\"String\">a</Data>"
             "</Cell><Cell><Data ss:Type=\"Number\">4</Data></Cell><Cell ss:Index=\"7\" "
             "ss:StyleID=\"s62\"/><Cell ss:Formula=\"=&quot;a&quot;&amp;RC[-1]\"><Data "
             "ss:Type=\"String\">cached</Data></Cell><Cell><ss:Data ss:Type=\"String\"><B>r</B>"
             "</ss:Data></Cell><Cell ss:Index=\"-2\" ss:MergeAcross=\"-9\"><Data>neg</Data></Cell>"
             "<Cell ss:Index=\"99999999999999999999\" ss:MergeAcross=\"5\"/><Cell/>"
             "<Cell ss:Index=\"-99999999999999999999\" ss:MergeAcross=\"-5\"/><Cell/>"
             "<Cell><Data ss:Type=\"Boolean\">1</Data></Cell><Cell><Data ss:Type=\"Number\">"
             "</Data></Cell><Cell><Data ss:Type=\"Number\">0</Data></Cell></Row>")))},
        {"cells: stray end markers and unclosed elements",
         Book(Sheet(InTable("<Row>x/><Cell ss:StyleID=\"a\"/></Row><Row></Cell><Cell><Data>1"
                            "</Data></Cell></Row><Row><Cell ss:StyleID=\"b\"><Data>open</Row>"
                            "<Row><Cell><Data ss:Type=\"String\">no end</Cell></Row><Row><Cell "
                            "ss:Index=\"2\"</Row><Row><Cell ss:Formula=\"=1><Data>q</Data></Cell>"
                            "</Row><Row><Data ss:Type=\"Number\">5</Data></Row>")))},
        {"rows as Excel writes them, and each one detail away",
         Book(Sheet(InTable(
             "<Row ss:Height=\"5\"><Cell ss:StyleID=\"s62\"><Data ss:Type=\"String\">a</Data>"
             "</Cell><Cell ss:StyleID=\"s63\"/><Cell ss:Index=\"5\" ss:MergeAcross=\"1\">"
             "<Data ss:Type=\"Number\">2</Data></Cell></Row><Row/><Row ss:Height=\"3\"/>"
             "<Row ss:Index=\"7\"/><Row></Row><Row><Cell ss:StyleID=\"s62\"><Data "
             "ss:Type=\"String\">Row ss:Index=\"20\" in a value</Data></Cell></Row>"
             "<Row><Cell ss:StyleID=\"s62\"><Data ss:Type=\"String\">b</DATA></Cell></Row>"
             "<Row><Cell><Data ss:Type=\"Number\">3</Data></Cell><CELL ss:StyleID=\"s62\"/>"
             "</Row><Row><Cell ss:Formula=\"=1>0\"><Data ss:Type=\"Number\">1</Data></Cell>"
             "</Row><Row><Cell ss:StyleID=\"s62\"><Data ss:Type=\"String\">c</Data><Comment>"
             "<ss:Data>note</ss:Data></Comment></Cell></Row><Row><Cell ss:StyleID=\"s62\" />"
             "<Cell ss:StyleID=\"s62\"><Data ss:Type=\"String\">d</Data></Cell></Row>x"
             "<Row><Cell ss:StyleID=\"s62\"><Data ss:Type=\"String\">e</Data></Cell></Row/>"
             "<Row ss:Height=\"2\"/>tail")))},
        {"cells without attributes in rows as Excel writes them, and each one detail away",
         Book(Sheet(InTable(
             "<Row><Cell ss:StyleID=\"s62\"><Data ss:Type=\"DateTime\">2020-06-20T00:00:00.000"
             "</Data></Cell><Cell><Data ss:Type=\"String\">Refund</Data></Cell><Cell/>"
             "<Cell ss:Formula=\"=RC[-2]*2\"><Data ss:Type=\"Number\">0</Data></Cell><Cell>"
             "<Data ss:Type=\"Boolean\">1</Data></Cell></Row><Row ss:Index=\"4\"><Cell><Data "
             "ss:Type=\"Number\">0</Data></Cell><Cell/><Cell><Data ss:Type=\"String\">b</Data>"
             "</Cell></Row><Row><Cell/></Row><Row><Cell></Cell><Cell><Data ss:Type=\"Number\">"
             "1</Data></Cell></Row><Row><CELL><Data ss:Type=\"Number\">2</Data></CELL></Row>"
             "<Row><Cell/ ><Cell>x<Data ss:Type=\"Number\">3</Data></Cell></Row><Row><Cell>"
             "<Data ss:Type=\"String\">c</Data></Cell><Cell/></Row><Row><Cell><Data>d</Data>"
             "</Cell><Cell/><Cell/></Row><Row><Cell><Data ss:Type=\"Number\">4</Data></Cell>"
             "<Cell>")))},
        {"a row in Excel's shape with more cells than a worksheet has columns",
         Book(Sheet(InTable("<Row>" + Repeated("<Cell/>", 16384) +
                            "<Cell><Data ss:Type=\"Number\">5</Data></Cell></Row><Row><Cell>"
                            "<Data ss:Type=\"Number\">6</Data></Cell></Row>")))},
        {"stripped elements between rows, and one that a removal joins among them",
         Book(Sheet("<Names><NamedRange ss:Name=\"a\"/></Names>" +
                    InTable("<Column ss:Width=\"5\"/><Row><Cell><Data ss:Type=\"Number\">1"
                            "</Data></Cell></Row><Row>< ss:AutoFitHeight=\"0\"Conditional"
                            "Formatting x=\"1\"><Range>R1C1</Range><Condition><Value1>1"
                            "</Value1></Condition></ConditionalFormatting></Row><Row><Cell>"
                            "<Data ss:Type=\"Number\">2</Data></Cell></Row><Column "
                            "ss:Width=\"7\"/><Row><Cell><Data ss:Type=\"Number\">3</Data>"
                            "</Cell></Row><Names>n</Names><Row><Cell/></Row>") +
                    "<WorksheetOptions x=\"1\"><Selected/></WorksheetOptions>"))},
        {"repeated cell texts around values that decide",
         Book(Sheet(InTable(
             "<Row><Cell ss:StyleID=\"s62\"><Data x=\"1\">ss:Type=\"Number\" 5</Data></Cell>"
             "<Cell ss:StyleID=\"s63\"><Data ss:Type=\"Str>v\"w</Data></Cell></Row>"
             "<Row><Cell ss:StyleID=\"s62\"><Data x=\"1\">plain</Data></Cell>"
             "<Cell ss:StyleID=\"s63\"><Data ss:Type=\"Str>q\"r</Data></Cell></Row>"
             "<Row><Cell ss:StyleID=\"s62\" ss:Formula=\"=1\"><Data ss:Type=\"Number\">1"
             "</Data></Cell><Cell ss:Index=\"4\"><Data ss:Type=\"String\">i</Data></Cell>"
             "</Row><Row><Cell ss:StyleID=\"s62\" ss:Formula=\"=1\"><Data ss:Type=\"Number\">"
             "2</Data></Cell><Cell ss:Index=\"4\"><Data ss:Type=\"String\">j</Data></Cell>"
             "</Row><Row><Cell ss:StyleID=\"s62\"><Data ss:Type=\"Number\">3</Data></Cell>"
             "<Cell ss:Index=\"4\"/></Row>")))},
        {"data part shapes",
         Book(Sheet(InTable("<Row><Cell><Data ss:Type=\"String\"</Data></Cell><Cell><Data </Data>"
                            "</Cell><Cell><Data ss:Type=\"Str></Data></Cell><Cell><Data ss:Type="
                            "String>v</Data></Cell><Cell><Data>a>b</Data></Cell><Cell><DataX ss:"
                            "Type=\"Number\">7</Data></Cell></Row>")))},
        {"conditional formats: every part",
         Book(Sheet(InTable("<Row><Cell/></Row>") +
                    Block(Cond("<Qualifier>Between</Qualifier><Value1>10</Value1><Value2>20"
                               "</Value2><Format Style='background:#FFFF00'/>") +
                          "<Range>R1C1:R2C2</Range>" +
                          Cond("<Value1>AND(RC&gt;1)</Value1><Format Style='border-top:1.0pt;"
                               "border-left:.5pt;border-bottom:.5pt;border-right:.5pt;"
                               "background:red;font-weight:700'/>")) +
                    Block("") + Block(Cond("<Qualifier>Nope</Qualifier><Value1></Value1>")) +
                    Block(Cond("<Qualifier>less</Qualifier><Value1>1</Value1><Format Style="
                               "'background-color:#FFF;font-weight:700'/>")) +
                    Block(Cond("<Value1>1</Value1><Format Style='border:1pt'/><Format "
                               "Style='border-top:.5pt'/>") +
                          Cond("<Value1>2</Value1><FormatX Style='background:#1'/>")) +
                    "<DataValidation x=\"1\"><Range>R1C1</Range></DataValidation>"))},
        {"conditional formats: missing closing tags",
         Book(Sheet(InTable("<Row><Cell/></Row>") +
                    Block("<Range>R1C1" + Cond("<Value1>1</Value1>")) +
                    Block(Cond("<Qualifier>Equal<Value1>1</Value1>") + Cond("<Value2>3</Value2>") +
                          "<Condition><Value1>5</Value1>") +
                    "<ConditionalFormatting x=\"1\"><Range>R9C9</Range>")) +
             Book(Sheet("</ConditionalFormatting><ConditionalFormatting x=\"1\">" +
                        InTable("<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>")))},
        {"conditional formats: cutting joins new markers",
         Book(Sheet(InTable("<Row><Cell/></Row>") + "<Conditional" +
                    Block(Cond("<Value1>1</Value1>")) + "Formatting x=\"2\"><Range>R1</Range>" +
                    "<Condi<Condition><Value1>1</Value1></Condition>tion><Value1>2</Value1>"
                    "</Condition></ConditionalFormatting>"))},
        {"styles: parents, cycles, missing and defaults",
         Book(
             Sheet(InTable("<Row>" + StyledCell("c") + StyledCell("C") + StyledCell("self") +
                           StyledCell("x") + StyledCell("y") + StyledCell("lost") +
                           StyledCell("deep") + StyledCell("v") + StyledCell("bold") +
                           StyledCell("") + StyledCell("Default") + StyledCell("open") + "</Row>")),
             "<Style ss:ID=\"p\"><Borders><Border ss:Position=\"Bottom\" ss:Weight=\"1\"/>"
             "<Border ss:Position=\"Top\" ss:Weight=\"2\"/><Border ss:Weight=\"1\" "
             "ss:Position=\"Left\"/></Borders><Font ss:Bold=\"1\"/></Style>"
             "<Style ss:ID=\"c\" ss:Parent=\"p\"><Font ss:Italic=\"1\"/><NumberFormat "
             "ss:Format=\"&quot;$&quot;0.00\"/><Borders/></Style>"
             "<Style ss:ID=\"self\" ss:Parent=\"SELF\"><Interior ss:Color=\"#1\"/></Style>"
             "<Style ss:ID=\"x\" ss:Parent=\"y\"><Interior ss:Color=\"#010203\"/></Style>"
             "<Style ss:ID=\"y\" ss:Parent=\"x\"><Alignment ss:Horizontal="
             "\"CenterAcrossSelection\"/></Style>"
             "<Style ss:ID=\"lost\" ss:Parent=\"nowhere\"><Alignment ss:Vertical=\"Top\"/></Style>"
             "<Style ss:ID=\"deep\" ss:Parent=\"d1\"/><Style ss:ID=\"d1\" ss:Parent=\"d2\">"
             "</Style><Style ss:ID=\"d2\" ss:Parent=\"d3\"><Borders><Border ss:Position=\"Right\" "
             "ss:Weight=\"1\"/></Borders></Style><Style ss:ID=\"d3\" ss:Parent=\"deep\"><Font "
             "ss:Bold=\"1\"/></Style>"
             "<Style ss:ID=\"v\"><Alignment ss:Vertical=\"Center\" ss:Horizontal=\"Justify\"/>"
             "</Style><Style ss:ID=\"bold\"><Font ss:Bold=\"1\"/></Style>"
             "<Style ss:ID=\"Default\" ss:Name=\"Normal\"/>"
             "<Style ss:ID=\"open\"><Alignment ss:Horizontal=\"Left\"<Borders>"
             "<Border ss:Position=\"Top\" ss:Weight=\"1\"</Borders>")},
        {"unicode and invalid bytes near capacities",
         Book(Sheet(InTable("<Row><Cell ss:StyleID=\"" + b60 +
                            "\xE2\x82\xAC\"><Data ss:Type=\"String\">" + a2000 +
                            "\xC3\xA9</Data></Cell><Cell ss:Formula=\"=" + a2000 +
                            "\xF0\x9F\x8D\xA3\"><Data "
                            "ss:Type=\"Strin\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                            "\xC3\xA9\xC3\xA9\xC3\xA9\"/></Cell><Cell><Data ss:Type=\"String\">" +
                            std::string(1998, 'c') +
                            "\xE0\x80\x80</Data></Cell><Cell><Data "
                            "ss:Type=\"String\">" +
                            std::string(1999, 'd') +
                            "\xC3</Data></Cell>"
                            "<Cell ss:StyleID=\"" +
                            std::string(28, 'n') +
                            "\xC3\xA9\xC3\xA9\"/>"
                            "<Cell ss:StyleID=\"" +
                            std::string(28, 'n') +
                            "\xC3\xA9\xC3\xA9\"><Data>1"
                            "</Data></Cell></Row>") +
                    Block("<Range>" + std::string(99, 'r') + "\xC3\xA9</Range>" +
                          Cond("<Value1>" + std::string(98, 'v') + "\xE2\x82\xAC</Value1><Value2>" +
                               std::string(100, 'w') +
                               "\xE2\x82\xAC</Value2><Format Style='background:" +
                               std::string(19, 'k') + "\xC3\xA9'/>"))),
              "<Style ss:ID=\"" + std::string(28, 'n') +
                  "\xC3\xA9\xC3\xA9\"><Alignment "
                  "ss:Horizontal=\"Cente\xF0\x9F\x8D\xA3\"/><Interior ss:Color=\"" +
                  std::string(24, '#') + "\xC3\xA9\"/><NumberFormat ss:Format=\"" +
                  std::string(127, '0') +
                  "\xE2\x82\xAC\"/>"
                  "</Style>")},
        {"several worksheets and names",
         Book(Sheet(InTable("<Row><Cell/></Row>"), "One &amp; Two") + "between" +
              "<Worksheet x=\"1\" ss:Name=\"Late\" ss:Protected=\"1\">" + InTable("") +
              "</Worksheet><WorksheetOptions/>" + Sheet("", "") +
              "<Worksheet ss:Name=\"  pad\t\">x</Worksheet><Worksheet>no blank</Worksheet>"
              "<Worksheet ss:Name=\"\v\fform\v\" ss:x=\"\x01\">y</Worksheet>"
              "<Worksheet ss:Nam=\"n\">z</Worksheet><Worksheet ss:Name=\"a\"b\"c\">x</Worksheet>")},
        {"bytes that only a careless case fold would match",
         Book(Sheet(InTable("<Row><Cell><Data ss:Type=\"String\">a</Data></Cell></Row>"
                            "<\x12ow><Cell><Data>b</Data></Cell></R\xCFW>"
                            "<Row><\xE3"
                            "ell><Data>c</Data></Cell><Cell ss:StyleID=\"s62\""
                            " s\xD3:Index=\"5\"/><Cell><Data ss:Type=\"Number\">1</\xC4"
                            "ata>"
                            "</Cell><Cell ss:Index{\"4\"/><Cell ss:Index[\"4\"/></Row>")))},
        {"blanks and line breaks around tags",
         Book(Sheet(InTable("<Row>\r\n    <Cell>\r\n     <Data ss:Type=\"String\">  two\r\nlines  "
                            "</Data>\r\n    </Cell>\r\n   </Row>\t<Row>\t<Cell/></Row>")))},
    };
}

TEST(DifferentialTable, HandWrittenWorkbooks) {
    for (const auto& c : HandWrittenCases()) {
        ExpectSame(c.name, c.text);
    }
}

// Setting the texts the other way round parses once as well; setting the worksheet
// a second time appends a second parse (columns count on, style names number on).
TEST(DifferentialTable, OtherOrdersOfSettingTheTexts) {
    for (const auto& c : HandWrittenCases()) {
        ExpectSame(std::string(c.name) + " (worksheet first)", c.text, Sequence::SheetThenStyles);
        ExpectSame(std::string(c.name) + " (worksheet twice)", c.text, Sequence::SheetTwice);
    }
}

std::uint64_t EnvironmentNumber(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// VELLORIN_DIFF_SEED and VELLORIN_DIFF_COUNT widen the search outside CI.
// A worksheet of several megabytes, whose cells the engine writes into the bytes of the
// rows it has read: rows as Excel writes them with texts that change from row to row,
// rows for the general walk among them, and a second parse appended to the first.
TEST(DifferentialTable, AWorksheetLargeEnoughToHoldItsOwnCells) {
    std::string rows;
    for (int row = 0; rows.size() < (std::size_t{5} << 20); ++row) {
        const std::string n = std::to_string(row);
        if (row % 97 == 0) {
            rows += "<Row ss:Index=\"" + std::to_string(row * 3) + "\">\r\n <Cell ss:Index=\"" +
                    std::to_string(row % 50 + 1) + "\"><Data ss:Type=\"String\">walk " + n +
                    "</Data><Comment><ss:Data>c</ss:Data></Comment></Cell>\r\n</Row>";
            continue;
        }
        rows += "<Row><Cell ss:StyleID=\"s6" + std::to_string(2 + row % 2) +
                "\"><Data ss:Type=\"DateTime\">2020-06-" + std::to_string(10 + row % 20) +
                "T00:00:00.000</Data></Cell><Cell><Data ss:Type=\"String\">" +
                std::string(static_cast<std::size_t>(row % 300), 'v') + n +
                "</Data></Cell><Cell/><Cell ss:Formula=\"=RC[-2]*" + std::to_string(row % 7) +
                "\"><Data ss:Type=\"Number\">0</Data></Cell><Cell ss:MergeAcross=\"" +
                std::to_string(row % 3) + "\"><Data ss:Type=\"" +
                (row % 5 == 0 ? "Number" : "Boolean") + "\">" + std::to_string(row % 2) +
                "</Data></Cell></Row>";
    }
    const std::string text = Book(Sheet(InTable(rows)));
    ExpectSame("large worksheet", text);
    ExpectSame("large worksheet (worksheet twice)", text, Sequence::SheetTwice);
}

TEST(DifferentialRandom, GeneratedAndDamagedWorkbooks) {
    const std::uint64_t seed = EnvironmentNumber("VELLORIN_DIFF_SEED", 20240611);
    const std::uint64_t count = EnvironmentNumber("VELLORIN_DIFF_COUNT", DefaultWorkbookCount);
    WorkbookGenerator generator(seed);
    std::map<std::string, int> mismatches;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string text = generator.Next();
        // Every tenth workbook is also parsed twice into the same converter.
        const Sequence sequence = i % 10 == 9 ? Sequence::SheetTwice : Sequence::StylesThenSheet;
        const Difference d = CompareWorkbook(text, sequence);
        if (d.None()) {
            continue;
        }
        // Report the first workbook of each kind of difference, shrunk.
        if (mismatches[d.Kind]++ == 0) {
            const std::string small = Shrink(text, d.Kind, ShrinkBudget, sequence);
            ADD_FAILURE() << "workbook " << i << " of seed " << seed << ": " << d.Kind
                          << " differs\n  smallest input: \"" << Escape(small, 3000) << "\"\n  "
                          << CompareWorkbook(small, sequence).Detail;
        }
    }
    for (const auto& [kind, n] : mismatches) {
        ADD_FAILURE() << kind << ": " << n << " of " << count << " workbooks differ";
    }
}

std::filesystem::path CorpusFolder() {
    if (const char* folder = std::getenv("VELLORIN_CORPUS")) {
        return folder;
    }
    return VELLORIN_CORPUS_DIR;
}

TEST(DifferentialCorpus, EveryWorksheetOfEverySample) {
    const auto folder = CorpusFolder();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        GTEST_SKIP() << "no corpus at " << folder;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".xml") {
            files.push_back(entry.path());
        }
    }
    ASSERT_FALSE(files.empty()) << "no .xml workbooks in " << folder;
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string text;
        try {
            // UTF-16 and declared non-UTF-8 files become UTF-8; others stay as they are.
            text = WorkbookTextFromBytes(ReadWholeFile(file.string()));
        } catch (const std::exception& failure) {
            ADD_FAILURE() << file.filename() << ": cannot be read: " << failure.what();
            continue;
        }
        const Difference d = CompareWorkbook(text);
        EXPECT_TRUE(d.None()) << file.filename() << ": " << d.Kind << " differs, " << d.Detail;
    }
}

} // namespace
} // namespace vellorin::reference
