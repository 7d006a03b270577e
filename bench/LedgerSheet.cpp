#include "LedgerSheet.h"

#include "CellWriter.h"
#include "WorkbookParts.h"

#include <array>
#include <string>

namespace vellorin::bench {
namespace {

namespace S = LedgerStyles;

constexpr std::array<std::string_view, 6> Regions = {"North", "South",  "East",
                                                     "West",  "Export", "Online"};

constexpr std::array<std::string_view, 4> Preparers = {"J. Smith", "A. Nowak", "M. Dubois",
                                                       "K. Tanaka"};

// Excel escapes &, < and > in cell text; quotes and apostrophes stay as they are.
constexpr std::array<std::string_view, 24> Customers = {"Acme Supplies Ltd",
                                                        "Müller GmbH",
                                                        "Société Générale Services",
                                                        "O'Brien &amp; Sons",
                                                        "Smith &amp; Wesson Hardware",
                                                        "東京商事株式会社",
                                                        "Łódź Logistics Sp. z o.o.",
                                                        "Nordic Fish AS",
                                                        "Café Olé",
                                                        "Brown Brothers",
                                                        "Harbour Marine Engineering",
                                                        "Greenfield Farms Co-op",
                                                        "Städtische Werke Köln",
                                                        "Pérez e Hijos S.A.",
                                                        "Bright Sparks Electrical",
                                                        "North Star Shipping",
                                                        "Alpha &lt;Beta&gt; Testing",
                                                        "Σύνδεσμος Εμπόρων",
                                                        "Riverside Dental Practice",
                                                        "Blue Ocean Imports",
                                                        "Kowalski &amp; Partners",
                                                        "Highland Distillers",
                                                        "Zeta Software \"Pro\"",
                                                        "Ümit Tekstil A.Ş."};

constexpr std::array<std::string_view, 40> Words = {
    "widget",   "bracket",  "steel",  "assembly",     "replacement", "service",
    "call-out", "delivery", "pallet", "consulting",   "hours",       "licence",
    "annual",   "spare",    "filter", "pump",         "valve",       "gasket",
    "cable",    "M8",       "bolts",  "(box of 100)", "per",         "unit",
    "rush",     "order",    "–",      "see",          "note",        "repair",
    "labour",   "travel",   "Ø 40mm", "stainless",    "grade A",     "&quot;Premium&quot;",
    "&amp;",    "returns",  "credit", "adjustment"};

constexpr std::array<std::string_view, 10> Notes = {"Call back on Monday",
                                                    "Invoice disputed",
                                                    "Paid by card &amp; voucher",
                                                    "Ref. &lt;PO-20931&gt;",
                                                    "Lieferung verspätet",
                                                    "see &quot;Terms&quot; sheet",
                                                    "Deliver to: 14 Harbour Rd&#10;Unit 3",
                                                    "credit note issued",
                                                    "  partial payment",
                                                    "price as quoted 12/03"};

constexpr std::string_view RichNote =
    "    <Cell ss:StyleID=\"s77\"><ss:Data ss:Type=\"String\"\n"
    "      xmlns=\"http://www.w3.org/TR/REC-html40\"><B><Font "
    "html:Color=\"#FF0000\">Overdue</Font></B><Font\n"
    "       html:Color=\"#000000\"> since last month</Font></ss:Data></Cell>";

constexpr std::string_view CommentedNote =
    "    <Cell ss:StyleID=\"s77\"><Data ss:Type=\"String\">Checked</Data><Comment\n"
    "      ss:Author=\"J. Smith\"><ss:Data "
    "xmlns=\"http://www.w3.org/TR/REC-html40\"><B><Font\n"
    "         html:Face=\"Tahoma\" x:Family=\"Swiss\" html:Size=\"9\" "
    "html:Color=\"#000000\">J. Smith:</Font></B><Font\n"
    "        html:Face=\"Tahoma\" x:Family=\"Swiss\" html:Size=\"9\" "
    "html:Color=\"#000000\">&#10;Price agreed by phone.</Font></ss:Data></Comment></Cell>";

constexpr std::array<std::string_view, 14> Headers = {
    "ID",  "Date",  "Customer", "Description",   "Qty",   "Unit price", "Net",
    "VAT", "Gross", "Paid",     "Running total", "Notes", "Growth",     ""};

std::string SumAbove(int rows) {
    std::string formula = "=SUM(R[-";
    formula += std::to_string(rows);
    formula += "]C:R[-1]C)";
    return formula;
}

void PutColumn(XmlOut& out, std::int64_t index, std::string_view style, std::string_view width,
               std::int64_t span) {
    out.Indent(3);
    out.Put("<Column");
    if (index > 0) {
        out.Attr("ss:Index", index, 4);
    }
    if (!style.empty()) {
        out.Attr("ss:StyleID", style, 4);
    }
    out.Attr("ss:AutoFitWidth", "0", 4);
    out.Attr("ss:Width", width, 4);
    if (span > 0) {
        out.Attr("ss:Span", span, 4);
    }
    out.Put("/>");
    out.EndLine();
}

void PutTableStart(XmlOut& out, std::int64_t columns, std::int64_t rows) {
    out.Indent(2);
    out.Put("<Table");
    out.Attr("ss:ExpandedColumnCount", columns, 3);
    out.Attr("ss:ExpandedRowCount", rows, 3);
    out.Attr("x:FullColumns", "1", 3);
    out.Attr("x:FullRows", "1", 3);
    out.Attr("ss:DefaultRowHeight", "15", 3);
    out.Put('>');
    out.EndLine();
}

void PutConditionalFormat(XmlOut& out, const std::string& range, std::string_view conditions) {
    out.PutLines("  <ConditionalFormatting xmlns=\"urn:schemas-microsoft-com:office:excel\">");
    out.Indent(3);
    out.Put("<Range>");
    out.Put(range);
    out.Put("</Range>");
    out.EndLine();
    out.PutLines(conditions);
    out.PutLines("  </ConditionalFormatting>");
}

} // namespace

SectionLayout NextSectionLayout(Rng& rng) {
    SectionLayout layout;
    layout.Gap = rng.Percent(25) ? 1 + static_cast<int>(rng.Below(3)) : 0;
    layout.DataRows = 12 + static_cast<int>(rng.Below(49));
    layout.Spacer = rng.Percent(50);
    layout.Region = static_cast<int>(rng.Below(Regions.size()));
    return layout;
}

LedgerSheet::LedgerSheet(std::uint64_t seed, const std::vector<SectionLayout>& sections)
    : mRng(seed), mSections(sections) {
    constexpr std::int64_t TopRows = 3;
    mRow = TopRows;
    mLastRow = TopRows;
    for (const auto& section : sections) {
        mLastRow += section.Gap + 3 + section.DataRows + (section.Spacer ? 1 : 0);
    }
}

void LedgerSheet::Write(XmlOut& out) {
    WriteHead(out);
    WriteTopRows(out);
    WriteSections(out);
    WriteTail(out);
}

void LedgerSheet::WriteSections(XmlOut& out) {
    for (const auto& section : mSections) {
        WriteSection(out, section);
    }
}

void LedgerSheet::WriteHead(XmlOut& out) {
    std::string last = std::to_string(mLastRow);
    out.PutLines(" <Worksheet ss:Name=\"Ledger\">\n  <Names>");
    out.Indent(3);
    out.Put("<NamedRange");
    out.Attr("ss:Name", "_FilterDatabase", 4);
    out.Attr("ss:RefersTo", "=Ledger!R3C1:R" + last + "C14", 4);
    out.Attr("ss:Hidden", "1", 4);
    out.Put("/>");
    out.EndLine();
    out.PutLines("   <NamedRange ss:Name=\"Print_Titles\" ss:RefersTo=\"=Ledger!R1:R3\"/>\n"
                 "  </Names>");
    PutTableStart(out, 14, mLastRow);
    PutColumn(out, 0, "", "42", 0);
    PutColumn(out, 0, S::Date, "66.75", 0);
    PutColumn(out, 0, "", "138.75", 1);
    PutColumn(out, 6, "", "45", 0);
    PutColumn(out, 0, S::Price, "63.75", 4);
    PutColumn(out, 12, "", "75", 0);
    PutColumn(out, 0, "", "180.75", 0);
    PutColumn(out, 0, S::Scientific, "81", 0);
}

void LedgerSheet::WriteTopRows(XmlOut& out) {
    OpenRow(out, Row().Fixed("26.25"));
    StringCell(out, Cell(S::Title).Across(9), "Sales ledger 2023/24 — Example Traders Ltd");
    StringCell(out, Cell(S::Label).At(13), "VAT rate");
    NumberCell(out, Cell(S::Rate), 0.2);
    CloseRow(out);
    EmptyRow(out, Row().Fixed("8.25"));
    OpenRow(out, Row().Fixed("30"));
    for (std::size_t c = 0; c < 13; ++c) {
        // Column 5 has no header: the header row skips it with an ss:Index.
        std::int64_t index = c == 4 ? 6 : 0;
        StringCell(out, Cell(S::Header).At(index), Headers[c]);
    }
    CloseRow(out);
    mRows += 3;
    mCells += 16;
}

void LedgerSheet::WriteSection(XmlOut& out, const SectionLayout& section) {
    std::string_view region = Regions[static_cast<std::size_t>(section.Region)];
    RowAttributes title = Row();
    if (section.Gap > 0) {
        mRow += section.Gap;
        title.At(mRow + 1);
    }
    title.Fixed("21");
    ++mRow;
    OpenRow(out, title);
    std::string heading = "Region ";
    heading += region;
    heading += " — batch ";
    heading += std::to_string(mId / 10);
    StringCell(out, Cell(S::SectionTitle).Across(3).Down(1), heading);
    DateCell(out, Cell(S::LongDate).At(6), mDay);
    StringCell(out, Cell(S::Centred), "Opening balance");
    CentsCell(out, Cell(S::Running).At(12), mRunningCents);
    CloseRow(out);

    // The merged title covers columns 1 to 4 of the next row, so that row starts later.
    ++mRow;
    OpenRow(out, Row().Fixed("21"));
    std::string prepared = "prepared by ";
    prepared += Preparers[mRng.Below(Preparers.size())];
    StringCell(out, Cell(S::Note).At(5), prepared);
    CloseRow(out);
    mRows += 2;
    mCells += 5;

    std::int64_t quantity = 0, net = 0, vat = 0, gross = 0;
    std::uint64_t dataStart = out.Bytes();
    for (int i = 0; i < section.DataRows; ++i) {
        WriteDataRow(out, i, i + 1 == section.DataRows);
        quantity += mLastQuantity;
        net += mLastNet;
        vat += mLastVat;
        gross += mLastNet + mLastVat;
    }
    mDataRowBytes += out.Bytes() - dataStart;
    mDataRowCount += static_cast<std::uint64_t>(section.DataRows);

    ++mRow;
    OpenRow(out, Row().Fixed("18"));
    std::string total = "Total region ";
    total += region;
    StringCell(out, Cell(S::GrandTotal).Across(4), total);
    std::string sum = SumAbove(section.DataRows);
    IntegerCell(out, Cell(S::GrandTotal).WithFormula(sum), quantity);
    CentsCell(out, Cell(S::GrandTotal).At(8).WithFormula(sum), net);
    CentsCell(out, Cell(S::GrandTotal).WithFormula(sum), vat);
    CentsCell(out, Cell(S::GrandTotal).WithFormula(sum), gross);
    CentsCell(out, Cell(S::GrandTotal).At(12).WithFormula("=R[-1]C"), mRunningCents);
    CloseRow(out);
    mRows += 1;
    mCells += 6;

    if (section.Spacer) {
        ++mRow;
        EmptyRow(out, Row().Fixed(""));
        mRows += 1;
    }
    mDay += 1 + mRng.Below(3);
}

void LedgerSheet::WriteDataRow(XmlOut& out, int index, bool last) {
    ++mRow;
    ++mRows;
    RowAttributes row = Row();
    auto shape = mRng.Below(100);
    if (shape < 8) {
        row = Row().Fixed("30");
    } else if (shape < 12) {
        row = Row().Hide();
    } else if (shape < 15) {
        row = Row().Fixed("").Styled(S::Text);
    }
    OpenRow(out, row);
    IntegerCell(out, Cell(S::Id), mId++);
    DateCell(out, Cell(S::Date), mDay);
    StringCell(out, Cell(S::Text), Customers[mRng.Below(Customers.size())]);

    mScratch.clear();
    if (mRng.Percent(1)) {
        mScratch = "  ";
    }
    int words = 2 + static_cast<int>(mRng.Below(row.Height.empty() ? 8 : 16));
    for (int w = 0; w < words; ++w) {
        if (w > 0) {
            mScratch += w == 6 && mRng.Percent(20) ? "&#10;" : " ";
        }
        mScratch += Words[mRng.Below(Words.size())];
    }
    bool merged = mRng.Percent(10);
    StringCell(out, Cell(S::Text).Across(merged ? 1 : 0), mScratch);

    mLastQuantity = mRng.Percent(5) ? 0 : 1 + mRng.Below(240);
    std::int64_t price = 50 + mRng.Below(250000);
    mLastNet = mLastQuantity * price;
    IntegerCell(out, Cell(S::Quantity).At(merged ? 0 : 6), mLastQuantity);
    CentsCell(out, Cell(S::Price), price);
    CentsCell(out, Cell(S::Computed).WithFormula("=RC[-2]*RC[-1]"), mLastNet);
    if (mLastQuantity == 0 && mRng.Percent(50)) {
        mLastVat = 0;
        OpenDataCell(out, Cell(S::Computed).WithFormula("=RC[-1]/RC[-3]"), "Error");
        out.Put("#DIV/0!");
        CloseDataCell(out);
    } else {
        mLastVat = (mLastNet * 2 + 5) / 10;
        CentsCell(out, Cell(S::Computed).WithFormula("=ROUND(RC[-1]*R1C14,2)"), mLastVat);
    }
    CentsCell(out, Cell(S::Computed).WithFormula("=RC[-2]+RC[-1]"), mLastNet + mLastVat);

    auto paid = mRng.Below(10);
    OpenDataCell(out, Cell(paid < 6 ? S::FlagGood : paid < 8 ? S::FlagBad : S::Flag), "Boolean");
    out.Put(paid < 6 ? '1' : '0');
    CloseDataCell(out);

    mRunningCents += mLastNet + mLastVat;
    CentsCell(out, Cell(S::Running).WithFormula(index == 0 ? "=R[-2]C+RC[-2]" : "=R[-1]C+RC[-2]"),
              mRunningCents);
    mCells += 11;

    bool noted = false;
    WriteNote(out, noted);

    CellAttributes growth = Cell(S::Scientific).At(noted ? 0 : 14);
    if (index == 0) {
        mGrowth[0] = mGrowth[1] = 0;
        mGrowth[2] = 1;
        IntegerCell(out, growth, 1);
    } else {
        double value;
        if (index % 4 == 3) {
            growth.Formula = "=SUM(R[-3]C:R[-1]C)";
            value = mGrowth[0] + mGrowth[1] + mGrowth[2];
        } else {
            growth.Formula = "=R[-1]C*2";
            value = mGrowth[2] * 2;
        }
        mGrowth[0] = mGrowth[1];
        mGrowth[1] = mGrowth[2];
        mGrowth[2] = value;
        NumberCell(out, growth, last ? value / 3 : value);
    }
    mCells += 1;
    CloseRow(out);
}

void LedgerSheet::WriteNote(XmlOut& out, bool& written) {
    auto kind = mRng.Below(100);
    written = kind >= 55;
    if (!written) {
        return;
    }
    ++mCells;
    if (kind < 75) {
        EmptyCell(out, Cell(S::Note));
    } else if (kind < 92) {
        StringCell(out, Cell(S::Note), Notes[mRng.Below(Notes.size())]);
    } else if (kind < 95) {
        OpenDataCell(
            out, Cell(S::Note).WithFormula("=IF(RC[-5]&gt;1000,&quot;check&quot;,&quot;&quot;)"),
            "String");
        out.Put(mLastNet > 100000 ? "check" : "");
        CloseDataCell(out);
    } else if (kind < 98) {
        out.PutLines(RichNote);
    } else {
        out.PutLines(CommentedNote);
    }
}

void LedgerSheet::WriteTail(XmlOut& out) {
    std::string last = std::to_string(mLastRow);
    out.PutLines("  </Table>");
    WriteWorksheetOptions(out, true, 3);
    out.Indent(2);
    out.Put("<AutoFilter");
    out.Attr("x:Range", "R3C1:R" + last + "C14", 3);
    out.Attr("xmlns", "urn:schemas-microsoft-com:office:excel", 3);
    out.Put('>');
    out.EndLine();
    out.PutLines("  </AutoFilter>");
    PutConditionalFormat(out, "R4C8:R" + last + "C8",
                         "   <Condition>\n"
                         "    <Qualifier>Greater</Qualifier>\n"
                         "    <Value1>100000</Value1>\n"
                         "    <Format Style='color:#9C0006;background:#FFC7CE'/>\n"
                         "   </Condition>");
    PutConditionalFormat(out, "R4C10:R" + last + "C10",
                         "   <Condition>\n"
                         "    <Qualifier>Between</Qualifier>\n"
                         "    <Value1>100</Value1>\n"
                         "    <Value2>500</Value2>\n"
                         "    <Format Style='color:#006100;font-weight:700;background:#C6EFCE'/>\n"
                         "   </Condition>\n"
                         "   <Condition>\n"
                         "    <Qualifier>Less</Qualifier>\n"
                         "    <Value1>0</Value1>\n"
                         "    <Format Style='color:red;font-weight:700'/>\n"
                         "   </Condition>");
    PutConditionalFormat(out, "R4C1:R" + last + "C14",
                         "   <Condition>\n"
                         "    <Value1>AND(RC11=0,RC6&gt;0)</Value1>\n"
                         "    <Format Style='border:.5pt solid windowtext;background:yellow'/>\n"
                         "   </Condition>");
    PutConditionalFormat(out, "R4C3:R" + last + "C3",
                         "   <Condition>\n"
                         "    <Qualifier>Equal</Qualifier>\n"
                         "    <Value1>&quot;Müller GmbH&quot;</Value1>\n"
                         "    <Format Style='border-top:.5pt solid windowtext;"
                         "border-bottom:.5pt solid windowtext;mso-background-source:auto'/>\n"
                         "   </Condition>");
    out.PutLines(" </Worksheet>");
}

void WriteWorkbookNames(XmlOut& out) {
    out.PutLines(" <Names>\n"
                 "  <NamedRange ss:Name=\"VatRate\" ss:RefersTo=\"=Ledger!R1C14\"/>\n"
                 " </Names>");
}

void WriteSmallSheet(XmlOut& out, int sheetIndex, std::int64_t ledgerLastRow, Rng& rng) {
    static constexpr std::array<std::string_view, 4> Names = {"Summary", "Notes &amp; Terms",
                                                              "Rates (EUR)", "Übersicht 2024"};
    std::string name = sheetIndex <= static_cast<int>(Names.size())
                           ? std::string(Names[static_cast<std::size_t>(sheetIndex - 1)])
                           : std::string("Sheet").append(std::to_string(sheetIndex + 1));
    int noteRows = 20 + static_cast<int>(rng.Below(21));
    std::int64_t rows = 1 + static_cast<std::int64_t>(Regions.size()) + noteRows;

    out.Indent(1);
    out.Put("<Worksheet");
    out.Attr("ss:Name", name, 2);
    if (sheetIndex == 3) {
        out.Attr("ss:Protected", "1", 2);
    }
    out.Put('>');
    out.EndLine();
    PutTableStart(out, 4, rows);
    PutColumn(out, 0, "", "120", 0);
    PutColumn(out, 0, "", "80.25", 2);
    OpenRow(out, Row());
    for (std::string_view header : {"Region", "Net", "VAT", "Gross"}) {
        StringCell(out, Cell(S::Header), header);
    }
    CloseRow(out);
    std::string last = std::to_string(ledgerLastRow);
    for (std::string_view region : Regions) {
        OpenRow(out, Row());
        StringCell(out, Cell(S::Text), region);
        for (int column = 8; column <= 10; ++column) {
            std::string formula = "=SUMIF(Ledger!R4C3:R" + last + "C3,RC1,Ledger!R4C" +
                                  std::to_string(column) + ":R" + last + "C" +
                                  std::to_string(column) + ")";
            CentsCell(out, Cell(S::Computed).WithFormula(formula),
                      static_cast<std::int64_t>(rng.Below(100000000)));
        }
        CloseRow(out);
    }
    for (int i = 0; i < noteRows; ++i) {
        OpenRow(out, Row());
        StringCell(out, Cell(S::Note), Notes[rng.Below(Notes.size())]);
        CloseRow(out);
    }
    out.PutLines("  </Table>");
    WriteWorksheetOptions(out, false, 0);
    out.PutLines(" </Worksheet>");
}

} // namespace vellorin::bench
