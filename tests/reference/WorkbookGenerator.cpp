#include "WorkbookGenerator.h"

#include <algorithm>
#include <cctype>

namespace vellorin::reference {

int WorkbookGenerator::Below(int n) {
    return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(mRandom));
}

bool WorkbookGenerator::Chance(int percent) {
    return Below(100) < percent;
}

const char* WorkbookGenerator::Pick(const std::vector<const char*>& choices) {
    return choices[static_cast<std::size_t>(Below(static_cast<int>(choices.size())))];
}

void WorkbookGenerator::Attribute(const std::string& name, const std::string& value) {
    Emit(" " + name + "=\"" + value + "\"");
}

std::string WorkbookGenerator::StyleId() {
    if (Chance(8)) {
        return NearCapacity(Chance(50) ? 30 : 60);
    }
    return Pick({"s21", "s62", "S62", "s63", "s64", "Default", "m1", "s7", "", "s6"});
}

// A run of ASCII that ends near `capacity` bytes, followed by a multi-byte or an
// invalid sequence that a capacity cut must not split (or must count as single bytes).
std::string WorkbookGenerator::NearCapacity(std::size_t capacity) {
    const std::size_t run = capacity > 4 ? capacity - static_cast<std::size_t>(Below(5)) : 1;
    std::string text(run, static_cast<char>('a' + Below(26)));
    text += Pick({"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8D\xA3", "\xC3", "\x80\x80",
                  "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "z"});
    if (Chance(30)) {
        text += "\xC3\xA9tail";
    }
    return text;
}

std::string WorkbookGenerator::Number() {
    return Pick({"1", "2", "3", "0", "-1", "10", "16384", "16385", "16383", "2.9", " 4", "x",
                 "99999999999999999999", "-99999999999999999999", "+5", "", "1e3", "7 "});
}

std::string WorkbookGenerator::Value(std::size_t capacity) {
    if (Chance(10)) {
        return NearCapacity(capacity);
    }
    return Pick({"Total",
                 "12.5",
                 "0",
                 "",
                 "-3.25E-2",
                 "  lead",
                 "trail  ",
                 "a &amp; b",
                 "x|y",
                 "line1\nline2",
                 "\xE2\x82\xAC 12",
                 "R2C2:R3C2",
                 "=SUM(R[-2]C:R[-1]C)",
                 "10",
                 "&lt;b&gt;",
                 "a\"b",
                 "0.0",
                 "#FFC7CE",
                 "Sheet1!R1C1",
                 "\xF0\x9F\x8D\xA3"});
}

void WorkbookGenerator::Styles() {
    Emit("<Styles>");
    const int count = Below(6);
    for (int i = 0; i < count; ++i) {
        Style();
    }
    Emit("</Styles>");
}

void WorkbookGenerator::Style() {
    Emit("<Style");
    Attribute("ss:ID", StyleId());
    if (Chance(15)) {
        Attribute("ss:Name", Pick({"Normal", "Good", "Bad"}));
    }
    if (Chance(35)) {
        Attribute("ss:Parent", StyleId());
    }
    if (Chance(8)) {
        Emit("/>");
        return;
    }
    Emit(">");
    if (Chance(50)) {
        Emit("<Alignment");
        if (Chance(60)) {
            Attribute("ss:Horizontal",
                      Chance(10) ? NearCapacity(10)
                                 : Pick({"Left", "Right", "Center", "left", "CENTER", "Justify",
                                         "Fill", "CenterAcrossSelection", ""}));
        }
        if (Chance(50)) {
            Attribute("ss:Vertical", Pick({"Top", "Bottom", "Center", "Justify", "right"}));
        }
        if (Chance(20)) {
            Attribute("ss:WrapText", "1");
        }
        Emit("/>");
    }
    if (Chance(40)) {
        if (Chance(15)) {
            Emit("<Borders/>");
        } else {
            Emit("<Borders>");
            const int borders = Below(5);
            for (int i = 0; i < borders; ++i) {
                Emit("<Border");
                const std::string position =
                    Pick({"Top", "Bottom", "Left", "Right", "top", "Diag"});
                if (Chance(85)) {
                    Attribute("ss:Position", position);
                    Attribute("ss:LineStyle", "Continuous");
                } else {
                    Attribute("ss:LineStyle", "Continuous");
                    Attribute("ss:Position", position);
                }
                if (Chance(85)) {
                    Attribute("ss:Weight", Pick({"1", "1", "2", "3", "1.0"}));
                }
                Emit("/>");
            }
            Emit("</Borders>");
        }
    }
    if (Chance(45)) {
        Emit("<Font");
        Attribute("ss:FontName", "Calibri");
        if (Chance(50)) {
            Attribute("ss:Bold", Pick({"1", "1", "0"}));
        }
        if (Chance(20)) {
            Attribute("ss:Italic", "1");
        }
        Emit("/>");
    }
    if (Chance(35)) {
        Emit("<Interior");
        Attribute("ss:Color",
                  Chance(10) ? NearCapacity(25) : Pick({"#FFFF00", "#C6EFCE", "red", ""}));
        Attribute("ss:Pattern", "Solid");
        Emit("/>");
    }
    if (Chance(30)) {
        Emit("<NumberFormat");
        Attribute("ss:Format", Chance(10) ? NearCapacity(128)
                                          : Pick({"0.00", "#,##0", "&quot;$&quot;#,##0.00",
                                                  "Short Date", "@", "0%"}));
        Emit("/>");
    }
    if (Chance(10)) {
        Emit("<Protection/>");
    }
    Emit("</Style>");
}

void WorkbookGenerator::Column() {
    Emit("<Column");
    if (Chance(30)) {
        Attribute("ss:Index", Number());
    }
    if (Chance(30)) {
        Attribute("ss:AutoFitWidth", "0");
    }
    if (Chance(80)) {
        Attribute("ss:Width", Pick({"54.75", "30", "12", "0", "-7.5", "x", " 9 ", "1e2", "64.5"}));
    }
    if (Chance(30)) {
        Attribute("ss:Span", Chance(5) ? std::string("100000") : Number());
    }
    if (Chance(15)) {
        Attribute("ss:StyleID", StyleId());
    }
    Emit("/>");
}

void WorkbookGenerator::Cell() {
    Emit("<Cell");
    if (Chance(25)) {
        Attribute("ss:Index", Number());
    }
    if (Chance(15)) {
        Attribute("ss:MergeAcross", Number());
    }
    if (Chance(10)) {
        Attribute("ss:MergeDown", Number());
    }
    if (Chance(45)) {
        Attribute("ss:StyleID", StyleId());
    }
    if (Chance(15)) {
        Attribute("ss:Formula", Chance(10) ? NearCapacity(2000)
                                           : Pick({"=R[-1]C*2", "=SUM(R1C1:R2C1)",
                                                   "=&quot;a&quot;&amp;RC[-1]", "", "=1"}));
    }
    if (Chance(5)) {
        Attribute("ss:HRef", "http://example.invalid/");
    }
    if (Chance(20)) {
        Emit("/>");
        return;
    }
    Emit(">");
    if (Chance(80)) {
        Emit("<Data");
        if (Chance(90)) {
            Attribute("ss:Type", Chance(5) ? NearCapacity(20)
                                           : Pick({"String", "Number", "DateTime", "Boolean",
                                                   "Error", "string", "NUMBER", ""}));
        }
        Emit(">");
        Emit(Value(2000));
        Emit("</Data>");
    } else if (Chance(30)) {
        Emit("<ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\">");
        Emit("<B>rich</B>");
        Emit("</ss:Data>");
    }
    if (Chance(8)) {
        Emit(Chance(70) ? "<Comment ss:Author=\"x\"><ss:Data><B>note</B></ss:Data></Comment>"
                        : "<Comment ss:Author=\"x\"><Data>note ss:Index=\"9\"</Data></Comment>");
    }
    if (Chance(8)) {
        Emit("<NamedCell ss:Name=\"Print_Area\"/>");
    }
    Emit("</Cell>");
}

void WorkbookGenerator::Row() {
    if (Chance(12)) {
        Emit(Pick({"<Row/>", "<Row ss:AutoFitHeight=\"0\"/>", "<Row ss:Height=\"15\"/>",
                   "<Row ss:AutoFitHeight=\"0\" ss:Height=\"15\"/>"}));
        return;
    }
    Emit("<Row");
    if (Chance(25)) {
        Attribute("ss:Index", Number());
    }
    if (Chance(35)) {
        Attribute("ss:AutoFitHeight", Pick({"0", "0", "1"}));
    }
    if (Chance(25)) {
        Attribute("ss:Height", "15");
    }
    if (Chance(10)) {
        Attribute("ss:StyleID", StyleId());
    }
    Emit(">");
    const int cells = Below(5);
    for (int i = 0; i < cells; ++i) {
        Cell();
    }
    Emit("</Row>");
}

std::string WorkbookGenerator::FormatStyle() {
    std::string style;
    const int parts = Below(5);
    for (int i = 0; i < parts; ++i) {
        if (i > 0) {
            style += ";";
        }
        style +=
            Chance(5)
                ? "background:" + NearCapacity(20)
                : Pick({"color:#9C0006", "background:#FFC7CE", "background:red",
                        "background-color:#FFF", "font-weight:700", "font-weight:400",
                        "border:.5pt solid windowtext", "border-top:.5pt solid windowtext",
                        "border-bottom:1.0pt solid", "border-left:.5pt",
                        "border-right:.5pt hairline", "mso-pattern:auto",
                        "text-line-through:single", "BACKGROUND:#00FF00", "font-style:italic"});
    }
    if (Chance(30)) {
        style += ";";
    }
    return style;
}

void WorkbookGenerator::Condition() {
    Emit("<Condition>");
    if (Chance(80)) {
        Emit("<Qualifier>");
        Emit(Pick({"Between", "Equal", "Greater", "GreaterOrEqual", "Less", "LessOrEqual",
                   "NotBetween", "NotEqual", "greaterorequal", "Foo", ""}));
        Emit("</Qualifier>");
    }
    Emit("<Value1>");
    Emit(Value(100));
    Emit("</Value1>");
    if (Chance(30)) {
        Emit("<Value2>");
        Emit(Value(100));
        Emit("</Value2>");
    }
    if (Chance(80)) {
        Emit("<Format Style='" + FormatStyle() + "'/>");
    }
    Emit("</Condition>");
}

void WorkbookGenerator::ConditionalFormat() {
    Emit("<ConditionalFormatting");
    Attribute("xmlns", "urn:schemas-microsoft-com:office:excel");
    Emit(">");
    const int conditions = Below(4);
    const int rangeAt = Chance(85) ? Below(conditions + 1) : -1;
    for (int i = 0; i <= conditions; ++i) {
        if (i == rangeAt) {
            Emit("<Range>");
            Emit(Chance(8) ? NearCapacity(100) : Pick({"R2C2:R3C2", "C3", "R1C1:R5C5,R7C1", ""}));
            Emit("</Range>");
        }
        if (i < conditions) {
            Condition();
        }
    }
    Emit("</ConditionalFormatting>");
}

void WorkbookGenerator::Worksheet(int index) {
    Emit("<Worksheet");
    Attribute("ss:Name", Pick({"Sheet1", "Data &amp; more", "\xE2\x82\xAC", "Q1", ""}) +
                             std::to_string(index));
    if (Chance(10)) {
        Attribute("ss:Protected", "1");
    }
    Emit(">");
    if (Chance(15)) {
        Emit("<Names>");
        Emit("<NamedRange ss:Name=\"Print_Area\" ss:RefersTo=\"=Sheet1!R1C1:R2C2\"/>");
        Emit("</Names>");
    }
    if (Chance(70)) {
        Emit("<Table");
        Attribute("ss:ExpandedColumnCount", "5");
        if (Chance(50)) {
            Attribute("x:FullRows", "1");
        }
        Emit(">");
    } else {
        Emit("<Table>");
    }
    const int columns = Below(4);
    for (int i = 0; i < columns; ++i) {
        Column();
    }
    const int rows = Below(6);
    for (int i = 0; i < rows; ++i) {
        Row();
    }
    Emit("</Table>");
    if (Chance(50)) {
        Emit("<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">");
        Emit("<PageSetup><Header x:Margin=\"0.3\"/></PageSetup>");
        Emit("<Selected/>");
        Emit("</WorksheetOptions>");
    }
    const int formats = Below(3);
    for (int i = 0; i < formats; ++i) {
        ConditionalFormat();
    }
    if (Chance(10)) {
        Emit("<DataValidation xmlns=\"urn:schemas-microsoft-com:office:excel\"><Range>R1C1</Range>"
             "<Type>List</Type><Value>&quot;a,b&quot;</Value></DataValidation>");
    }
    if (Chance(10)) {
        Emit("<AutoFilter x:Range=\"R1C1:R5C3\" xmlns=\"urn:schemas-microsoft-com:office:excel\">"
             "</AutoFilter>");
    }
    Emit("</Worksheet>");
}

void WorkbookGenerator::Damage() {
    static const std::vector<const char*> junk = {"<Row",
                                                  "<Cell",
                                                  "/>",
                                                  ">",
                                                  "\"",
                                                  "</Cell>",
                                                  "<Data",
                                                  "</Data>",
                                                  "<Column ",
                                                  "<Condition>",
                                                  "</Condition>",
                                                  " ",
                                                  "<Row/>",
                                                  "</Row>",
                                                  "<Table ",
                                                  "</Table>",
                                                  "<Worksheet ",
                                                  "</Worksheet>",
                                                  "<Styles>",
                                                  "</Styles>",
                                                  "<Range>",
                                                  "</Range>",
                                                  "<Format ",
                                                  " ss:AutoFitHeight=\"0\"",
                                                  "<Names>",
                                                  "</Names>",
                                                  "Row ss:Index=\"4\"",
                                                  "<Borders>",
                                                  "<ConditionalFormatting ",
                                                  "</ConditionalFormatting>",
                                                  "ss:Index=\"3\"",
                                                  "<Value1>",
                                                  "\n",
                                                  "\r\n",
                                                  "'",
                                                  ";",
                                                  "ss:Parent=\"s62\"",
                                                  "</Style>",
                                                  "<WorksheetOptions "};
    const int damages = Chance(25) ? 0 : 1 + Below(4);
    for (int d = 0; d < damages && !mTokens.empty(); ++d) {
        const auto size = static_cast<int>(mTokens.size());
        const auto at = static_cast<std::size_t>(Below(size));
        std::string& token = mTokens[at];
        switch (Below(9)) {
        case 0: // drop
            mTokens.erase(mTokens.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 1: { // double in place
            const std::string copy = token;
            mTokens.insert(mTokens.begin() + static_cast<std::ptrdiff_t>(at), copy);
            break;
        }
        case 2: { // copy elsewhere
            const std::string copy = token;
            mTokens.insert(mTokens.begin() + Below(size + 1), copy);
            break;
        }
        case 3: // flip letter case
            for (char& c : token) {
                const auto u = static_cast<unsigned char>(c);
                if (std::isalpha(u) && Chance(50)) {
                    c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
                }
            }
            break;
        case 4: { // cut the front or the back
            const auto keep = static_cast<std::size_t>(Below(static_cast<int>(token.size()) + 1));
            token = Chance(50) ? token.substr(0, keep) : token.substr(token.size() - keep);
            break;
        }
        case 5: { // splice another token into this one
            const std::string other = mTokens[static_cast<std::size_t>(Below(size))];
            std::string& target = mTokens[at];
            const auto cut = static_cast<std::size_t>(Below(static_cast<int>(target.size()) + 1));
            target = target.substr(0, cut) + other + target.substr(cut);
            break;
        }
        case 6: // swap with a neighbour
            if (at + 1 < mTokens.size()) {
                std::swap(mTokens[at], mTokens[at + 1]);
            }
            break;
        case 7: // a stray marker
            mTokens.insert(mTokens.begin() + static_cast<std::ptrdiff_t>(at), Pick(junk));
            break;
        default: // one byte that a careless case fold would confuse with the original
            if (!token.empty()) {
                const auto where = static_cast<std::size_t>(Below(static_cast<int>(token.size())));
                const auto c = static_cast<unsigned char>(token[where]);
                const unsigned char options[] = {static_cast<unsigned char>(c ^ 0x20),
                                                 static_cast<unsigned char>(c ^ 0x80),
                                                 static_cast<unsigned char>(c ^ 0xA0), 0,
                                                 static_cast<unsigned char>(Below(256))};
                token[where] = static_cast<char>(options[Below(5)]);
            }
            break;
        }
    }
}

// Markers and pieces of markers thrown together, so that every cut meets neighbours
// it never meets in Excel's output.
void WorkbookGenerator::Soup() {
    static const std::vector<const char*> pieces = {"<Worksheet ",
                                                    "ss:Name=\"a\">",
                                                    "</Worksheet>",
                                                    "<Table ",
                                                    "<Table>",
                                                    "</Table>",
                                                    ">",
                                                    "/>",
                                                    "<Column ",
                                                    "ss:Width=\"3\"",
                                                    "ss:Span=\"2\"",
                                                    "ss:Index=\"2\"",
                                                    "<Names>",
                                                    "</Names>",
                                                    "<WorksheetOptions ",
                                                    "</WorksheetOptions>",
                                                    " ss:AutoFitHeight=\"0\"",
                                                    "<Row",
                                                    "<Row>",
                                                    "<Row/>",
                                                    "</Row>",
                                                    "Row ss:Index=\"3\"",
                                                    "<Cell",
                                                    "<Cell>",
                                                    "</Cell>",
                                                    "<Data",
                                                    "<Data ",
                                                    "</Data>",
                                                    "ss:Type=\"String\"",
                                                    "ss:Type=\"Number\"",
                                                    "ss:StyleID=\"s1\"",
                                                    "ss:MergeAcross=\"1\"",
                                                    "ss:MergeDown=\"1\"",
                                                    "ss:Formula=\"=1\"",
                                                    "\"",
                                                    "x",
                                                    "0",
                                                    "12",
                                                    "<ConditionalFormatting ",
                                                    "</ConditionalFormatting>",
                                                    "<Range>",
                                                    "</Range>",
                                                    "<Condition>",
                                                    "</Condition>",
                                                    "<Qualifier>",
                                                    "</Qualifier>",
                                                    "Between",
                                                    "<Value1>",
                                                    "</Value1>",
                                                    "<Value2>",
                                                    "</Value2>",
                                                    "<Format ",
                                                    "Style='",
                                                    "'",
                                                    "background:",
                                                    "#FF0000",
                                                    ";",
                                                    "font-weight:700",
                                                    "border:",
                                                    "border-top:.",
                                                    "<",
                                                    " "};
    static const std::vector<const char*> stylePieces = {"<Style ss:ID=\"s1\"",
                                                         "<Style ss:ID=\"s2\"",
                                                         " ss:Parent=\"s1\"",
                                                         " ss:Parent=\"s2\"",
                                                         ">",
                                                         "/>",
                                                         "</Style>",
                                                         "<Alignment ss:Horizontal=\"",
                                                         "Center",
                                                         "\"",
                                                         "<Font ss:Bold=\"1\"",
                                                         "<Interior ss:Color=\"#1",
                                                         "<NumberFormat ss:Format=\"0",
                                                         "<Borders>",
                                                         "</Borders>",
                                                         "<Border ss:Position=\"Top\"",
                                                         " ss:Weight=\"1\"",
                                                         "<Border ss:Position=\"Left\""};
    Emit("<Styles>");
    for (int i = Below(12); i > 0; --i) {
        Emit(Pick(stylePieces));
    }
    Emit("</Styles><Worksheet ss:Name=\"soup\">");
    for (int i = 5 + Below(40); i > 0; --i) {
        Emit(Pick(pieces));
    }
    Emit("</Worksheet>");
}

std::string WorkbookGenerator::Join() {
    const int layout = Below(4);
    std::string text;
    for (const auto& token : mTokens) {
        if (layout == 1 && !token.empty() && token[0] == '<') {
            text += Pick({"\n", "\r\n", "\n ", "\r\n   ", "\n  \t"});
        } else if (layout == 2 && Chance(20)) {
            text += Pick({" ", "  ", "\n", "\r", "\r\n "});
        }
        text += token;
    }
    return text;
}

std::string WorkbookGenerator::Next() {
    mTokens.clear();
    if (Chance(20)) {
        Soup();
        return Join();
    }
    if (Chance(80)) {
        Emit("<?xml version=\"1.0\"?>");
    }
    Emit("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">");
    if (Chance(90)) {
        Styles();
    }
    const int sheets = 1 + Below(3);
    for (int i = 0; i < sheets; ++i) {
        Worksheet(i + 1);
    }
    Emit("</Workbook>");
    Damage();
    return Join();
}

} // namespace vellorin::reference
