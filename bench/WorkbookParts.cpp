/*
 * Supplies the fixed text of a generated workbook and writes it through XmlOut. Raw literals with
 * "\n" line ends are written by PutLines, which ends each line with CRLF, so the blanks already in
 * each literal line serve as its indentation. The sixty spare styles are built attribute by
 * attribute instead, so that Attr can wrap a long start tag onto a continuation line the way Excel
 * does. The worksheet options block is two literals with the optional Selected and frozen-pane
 * elements written between them. The output depends only on the arguments: there is no randomness
 * and no state kept between calls.
 */
#include "WorkbookParts.h"

#include <array>
#include <string>

namespace vellorin::bench {
namespace {

// PutLines writes each line of this literal with CRLF; the trailing newline leaves an empty
// remainder that ends its loop, so no blank line follows. The Workbook start tag is left open
// here.
constexpr std::string_view WorkbookStart = R"(<?xml version="1.0"?>
<?mso-application progid="Excel.Sheet"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:o="urn:schemas-microsoft-com:office:office"
 xmlns:x="urn:schemas-microsoft-com:office:excel"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:html="http://www.w3.org/TR/REC-html40">
 <DocumentProperties xmlns="urn:schemas-microsoft-com:office:office">
  <Author>Accounts Team</Author>
  <LastAuthor>Accounts Team</LastAuthor>
  <LastPrinted>2024-01-12T16:02:41Z</LastPrinted>
  <Created>2023-11-02T08:15:09Z</Created>
  <LastSaved>2024-01-15T09:45:12Z</LastSaved>
  <Company>Example Traders Ltd</Company>
  <Version>16.00</Version>
 </DocumentProperties>
 <OfficeDocumentSettings xmlns="urn:schemas-microsoft-com:office:office">
  <AllowPNG/>
 </OfficeDocumentSettings>
 <ExcelWorkbook xmlns="urn:schemas-microsoft-com:office:excel">
  <WindowHeight>12435</WindowHeight>
  <WindowWidth>28800</WindowWidth>
  <WindowTopX>32767</WindowTopX>
  <WindowTopY>32767</WindowTopY>
  <ActiveSheet>0</ActiveSheet>
  <ProtectStructure>False</ProtectStructure>
  <ProtectWindows>False</ProtectWindows>
 </ExcelWorkbook>
)";

// Named styles first, then the merged-cell (m) styles, then the cell (s) styles, as Excel
// orders them. Chains: s74 -> s73 -> s22, s69 -> s68 -> s17, m1860473216 -> s62 -> s19.
constexpr std::string_view UsedStyles = R"( <Styles>
  <Style ss:ID="Default" ss:Name="Normal">
   <Alignment ss:Vertical="Bottom"/>
   <Borders/>
   <Font ss:FontName="Calibri" x:Family="Swiss" ss:Size="11" ss:Color="#000000"/>
   <Interior/>
   <NumberFormat/>
   <Protection/>
  </Style>
  <Style ss:ID="s16" ss:Name="Comma">
   <NumberFormat ss:Format="_-* #,##0.00_-;\-* #,##0.00_-;_-* &quot;-&quot;??_-;_-@_-"/>
  </Style>
  <Style ss:ID="s17" ss:Name="Currency">
   <NumberFormat
    ss:Format="_-&quot;€&quot;\ * #,##0.00_-;\-&quot;€&quot;\ * #,##0.00_-;_-&quot;€&quot;\ * &quot;-&quot;??_-;_-@_-"/>
  </Style>
  <Style ss:ID="s18" ss:Name="Percent">
   <NumberFormat ss:Format="0%"/>
  </Style>
  <Style ss:ID="s19" ss:Name="Heading 1">
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="3"
     ss:Color="#4472C4"/>
   </Borders>
   <Font ss:FontName="Calibri" x:Family="Swiss" ss:Size="15" ss:Color="#44546A"
    ss:Bold="1"/>
  </Style>
  <Style ss:ID="s20" ss:Name="Good">
   <Font ss:FontName="Calibri" x:Family="Swiss" ss:Size="11" ss:Color="#006100"/>
   <Interior ss:Color="#C6EFCE" ss:Pattern="Solid"/>
  </Style>
  <Style ss:ID="s21" ss:Name="Bad">
   <Font ss:FontName="Calibri" x:Family="Swiss" ss:Size="11" ss:Color="#9C0006"/>
   <Interior ss:Color="#FFC7CE" ss:Pattern="Solid"/>
  </Style>
  <Style ss:ID="s22" ss:Name="Total">
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Double" ss:Weight="3" ss:Color="#4472C4"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1" ss:Color="#4472C4"/>
   </Borders>
   <Font ss:FontName="Calibri" x:Family="Swiss" ss:Size="11" ss:Color="#000000"
    ss:Bold="1"/>
  </Style>
  <Style ss:ID="m1860473216" ss:Parent="s62">
   <Alignment ss:Horizontal="Center" ss:Vertical="Center"/>
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="2"/>
    <Border ss:Position="Left" ss:LineStyle="Continuous" ss:Weight="2"/>
    <Border ss:Position="Right" ss:LineStyle="Continuous" ss:Weight="2"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="2"/>
   </Borders>
   <Font ss:FontName="Calibri" x:Family="Swiss" ss:Size="14" ss:Color="#FFFFFF"
    ss:Bold="1"/>
   <Interior ss:Color="#1F4E78" ss:Pattern="Solid"/>
  </Style>
  <Style ss:ID="m1860473236" ss:Parent="s63">
   <Alignment ss:Horizontal="Left" ss:Vertical="Center"/>
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Left" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1"/>
   </Borders>
  </Style>
  <Style ss:ID="s62" ss:Parent="s19">
   <Alignment ss:Horizontal="Left" ss:Vertical="Center"/>
  </Style>
  <Style ss:ID="s63">
   <Alignment ss:Horizontal="Center" ss:Vertical="Center" ss:WrapText="1"/>
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Left" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Right" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1"/>
   </Borders>
   <Font ss:FontName="Calibri" x:Family="Swiss" ss:Size="11" ss:Color="#000000"
    ss:Bold="1"/>
   <Interior ss:Color="#D9E1F2" ss:Pattern="Solid"/>
  </Style>
  <Style ss:ID="s64">
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Left" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Right" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1"/>
   </Borders>
   <NumberFormat ss:Format="0"/>
  </Style>
  <Style ss:ID="s65">
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Left" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Right" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1"/>
   </Borders>
   <NumberFormat ss:Format="Short Date"/>
  </Style>
  <Style ss:ID="s66">
   <Alignment ss:Vertical="Top" ss:WrapText="1"/>
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Left" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Right" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1"/>
   </Borders>
  </Style>
  <Style ss:ID="s67" ss:Parent="s16">
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Left" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Right" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1"/>
   </Borders>
   <NumberFormat ss:Format="#,##0"/>
  </Style>
  <Style ss:ID="s68" ss:Parent="s17">
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Left" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Right" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1"/>
   </Borders>
  </Style>
  <Style ss:ID="s69" ss:Parent="s68">
   <Interior ss:Color="#FFF2CC" ss:Pattern="Solid"/>
  </Style>
  <Style ss:ID="s70" ss:Parent="s18">
   <Alignment ss:Horizontal="Right" ss:Vertical="Bottom"/>
   <Font ss:FontName="Calibri" x:Family="Swiss" ss:Size="11" ss:Color="#000000"
    ss:Bold="1"/>
  </Style>
  <Style ss:ID="s71">
   <Alignment ss:Horizontal="Center" ss:Vertical="Bottom"/>
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Left" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Right" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1"/>
   </Borders>
  </Style>
  <Style ss:ID="s72" ss:Parent="s20">
   <Alignment ss:Horizontal="Center" ss:Vertical="Bottom"/>
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Left" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Right" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1"/>
   </Borders>
  </Style>
  <Style ss:ID="s73" ss:Parent="s22">
   <NumberFormat ss:Format="#,##0.00\ &quot;€&quot;"/>
  </Style>
  <Style ss:ID="s74" ss:Parent="s73">
   <Font ss:FontName="Calibri" x:Family="Swiss" ss:Size="12" ss:Color="#000000"
    ss:Bold="1"/>
   <Interior ss:Color="#E2EFDA" ss:Pattern="Solid"/>
  </Style>
  <Style ss:ID="s75">
   <NumberFormat ss:Format="[$-409]d\-mmm\-yy;@"/>
  </Style>
  <Style ss:ID="s76">
   <Alignment ss:Horizontal="CenterAcrossSelection" ss:Vertical="Bottom"/>
  </Style>
  <Style ss:ID="s77">
   <Borders/>
   <Font ss:FontName="Calibri" x:Family="Swiss" ss:Size="9" ss:Color="#808080"
    ss:Italic="1"/>
  </Style>
  <Style ss:ID="s78">
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="2"/>
   </Borders>
   <NumberFormat ss:Format="0.000E+00"/>
  </Style>
  <Style ss:ID="s79" ss:Parent="s21">
   <Alignment ss:Horizontal="Center" ss:Vertical="Bottom"/>
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Left" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Right" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1"/>
   </Borders>
  </Style>
  <Style ss:ID="s80">
   <Alignment ss:Horizontal="Right" ss:Vertical="Bottom" ss:Indent="1"/>
   <NumberFormat ss:Format="@"/>
  </Style>
)";

// These tables are indexed by the spare-style number i modulo their sizes, so each one repeats
// with its own period; for i = 7, Horizontals[7 % 5] is "Center" and Verticals[7 % 4] is
// "Justify".
constexpr std::array<std::string_view, 5> Horizontals = {"Left", "Center", "Right", "Justify",
                                                         "Fill"};
constexpr std::array<std::string_view, 4> Verticals = {"Bottom", "Center", "Top", "Justify"};
constexpr std::array<std::string_view, 6> Colours = {"#FFFF00", "#DDEBF7", "#FCE4D6",
                                                     "#EDEDED", "#FFE699", "#A9D08E"};
// Entries hold text that is already XML-escaped (&quot;), since Attr writes a value exactly as
// given. The "\\" puts a single backslash into the output.
constexpr std::array<std::string_view, 6> Formats = {
    "0.00", "#,##0.00", "Fixed", "dd/mm/yyyy\\ hh:mm", "&quot;£&quot;#,##0.00", "0.0%"};
// The same order in which the fixed styles list their Border elements.
constexpr std::array<std::string_view, 4> Positions = {"Bottom", "Left", "Right", "Top"};

// Styles that no ledger cell uses, as a workbook that has been edited for a while
// accumulates them; they make the styles text a realistic size.
void WriteSpareStyles(XmlOut& out) {
    // IDs run from s81 to s140, after s80, the last ID in UsedStyles, so no spare ID repeats a
    // fixed one.
    for (int i = 0; i < 60; ++i) {
        std::string id = std::string("s").append(std::to_string(81 + i));
        out.Indent(2);
        out.Put("<Style");
        // A wrap level of 3 puts an attribute that would pass the margin on a continuation line
        // three blanks deep, one level below the Style tag at level 2.
        out.Attr("ss:ID", id, 3);
        // Every third style (i = 0, 3, 6, ...) gets a parent: even multiples of 3 (0, 6, 12) take
        // s66 and odd ones (3, 9, 15) take s17. Both are defined in UsedStyles, which is written
        // before these.
        if (i % 3 == 0) {
            out.Attr("ss:Parent", i % 2 == 0 ? "s66" : "s17", 3);
        }
        // The closing bracket is added without a wrap check, so it always stays on the line of the
        // last attribute.
        out.Put('>');
        out.EndLine();
        out.Indent(3);
        out.Put("<Alignment");
        out.Attr("ss:Horizontal", Horizontals[i % Horizontals.size()], 4);
        out.Attr("ss:Vertical", Verticals[i % Verticals.size()], 4);
        out.Put("/>");
        out.EndLine();
        // Styles with i % 4 == 3 (3, 7, 11, ...) have no Borders element at all.
        if (i % 4 != 3) {
            out.Indent(3);
            out.Put("<Borders>");
            out.EndLine();
            for (std::size_t p = 0; p < Positions.size(); ++p) {
                // Of four consecutive values of (i + p) % 3, one or two are zero, so each Borders
                // block keeps two or three Border lines. For i = 0, Bottom and Top are skipped and
                // Left and Right remain; for i = 1, only Right is skipped.
                if ((i + static_cast<int>(p)) % 3 == 0) {
                    continue;
                }
                out.Indent(4);
                out.Put("<Border");
                out.Attr("ss:Position", Positions[p], 5);
                // Styles whose i is a multiple of 5 get dashed lines; the weight alternates 1 and
                // 2 with the parity of i.
                out.Attr("ss:LineStyle", i % 5 == 0 ? "Dash" : "Continuous", 5);
                // The cast selects the integer Attr overload, which formats the number with
                // to_chars.
                out.Attr("ss:Weight", static_cast<std::int64_t>(1 + i % 2), 5);
                out.Put("/>");
                out.EndLine();
            }
            out.Indent(3);
            out.Put("</Borders>");
            out.EndLine();
        }
        out.Indent(3);
        out.Put("<Font");
        out.Attr("ss:FontName", i % 2 == 0 ? "Calibri" : "Arial", 4);
        out.Attr("x:Family", "Swiss", 4);
        // Font sizes cycle from 9 to 12.
        out.Attr("ss:Size", static_cast<std::int64_t>(9 + i % 4), 4);
        out.Attr("ss:Color", "#000000", 4);
        // Bold appears on i = 1, 6, 11, ... only.
        if (i % 5 == 1) {
            out.Attr("ss:Bold", "1", 4);
        }
        out.Put("/>");
        out.EndLine();
        // Only even-numbered styles get a fill.
        if (i % 2 == 0) {
            out.Indent(3);
            out.Put("<Interior");
            out.Attr("ss:Color", Colours[i % Colours.size()], 4);
            out.Attr("ss:Pattern", "Solid", 4);
            out.Put("/>");
            out.EndLine();
        }
        out.Indent(3);
        out.Put("<NumberFormat");
        out.Attr("ss:Format", Formats[i % Formats.size()], 4);
        out.Put("/>");
        out.EndLine();
        // Every seventh style (i = 0, 7, 14, ...) gets a Protection line, written as a literal
        // that already carries its three-blank indent.
        if (i % 7 == 0) {
            out.PutLines("   <Protection ss:Protected=\"0\"/>");
        }
        out.PutLines("  </Style>");
    }
}

// The options block is split here so that Selected and the frozen-pane elements land between Zoom
// and ProtectObjects. The &amp; sequences in the footer data are escaped ampersands in the XML
// text.
constexpr std::string_view OptionsStart =
    R"(  <WorksheetOptions xmlns="urn:schemas-microsoft-com:office:excel">
   <PageSetup>
    <Layout x:Orientation="Landscape"/>
    <Header x:Margin="0.3"/>
    <Footer x:Margin="0.3" x:Data="&amp;L&amp;F&amp;RPage &amp;P of &amp;N"/>
    <PageMargins x:Bottom="0.75" x:Left="0.7" x:Right="0.7" x:Top="0.75"/>
   </PageSetup>
   <FitToPage/>
   <Print>
    <FitHeight>0</FitHeight>
    <ValidPrinterInfo/>
    <PaperSizeIndex>9</PaperSizeIndex>
    <HorizontalResolution>600</HorizontalResolution>
    <VerticalResolution>600</VerticalResolution>
   </Print>
   <Zoom>85</Zoom>
)";

constexpr std::string_view OptionsEnd = R"(   <ProtectObjects>False</ProtectObjects>
   <ProtectScenarios>False</ProtectScenarios>
  </WorksheetOptions>
)";

} // namespace

// This must be the first thing written, because it holds the XML declaration.
void WriteWorkbookStart(XmlOut& out) {
    out.PutLines(WorkbookStart);
}

// UsedStyles opens the Styles element, the spare styles follow the fixed ones, and the closing tag
// is written last, so the spare parents s66 and s17 always appear earlier in the text.
void WriteStyles(XmlOut& out) {
    out.PutLines(UsedStyles);
    WriteSpareStyles(out);
    out.PutLines(" </Styles>");
}

// If selected is false and frozenRows is zero or negative, only the two fixed literals are
// written. With frozenRows = 3, both SplitHorizontal and TopRowBottomPane hold 3.
void WriteWorksheetOptions(XmlOut& out, bool selected, int frozenRows) {
    out.PutLines(OptionsStart);
    if (selected) {
        out.PutLines("   <Selected/>");
    }
    if (frozenRows > 0) {
        // One PutLines call with an embedded "\n" writes two CRLF-ended lines.
        out.PutLines("   <FreezePanes/>\n   <FrozenNoSplit/>");
        // These two lines hold a number, so they are built with Indent, Put and PutInt rather than
        // taken from a literal.
        out.Indent(3);
        out.Put("<SplitHorizontal>");
        out.PutInt(frozenRows);
        out.Put("</SplitHorizontal>");
        out.EndLine();
        out.Indent(3);
        out.Put("<TopRowBottomPane>");
        out.PutInt(frozenRows);
        out.Put("</TopRowBottomPane>");
        out.EndLine();
        // The pane list is fixed text and is the same for every positive frozenRows.
        out.PutLines("   <ActivePane>2</ActivePane>\n"
                     "   <Panes>\n"
                     "    <Pane>\n"
                     "     <Number>3</Number>\n"
                     "    </Pane>\n"
                     "    <Pane>\n"
                     "     <Number>2</Number>\n"
                     "     <ActiveRow>4</ActiveRow>\n"
                     "     <ActiveCol>2</ActiveCol>\n"
                     "    </Pane>\n"
                     "   </Panes>");
    }
    // Closes the WorksheetOptions element opened in OptionsStart.
    out.PutLines(OptionsEnd);
}

} // namespace vellorin::bench
