// A sheet's page setup records, written as the page setup elements of the worksheet part.

#include "SheetPartWriter.h"

#include "BiffString.h"
#include "RecordTypes.h"
#include "TextOut.h"
#include "XmlString.h"

#include <cmath>

namespace vellorin::xls {

namespace {

// SETUP's flags.
constexpr std::uint16_t kLeftToRight = 0x0001;
constexpr std::uint16_t kPortrait = 0x0002;
// The paper size, scale, resolutions, copies and orientation are not valid: the sheet has no
// printer settings.
constexpr std::uint16_t kNoPrinter = 0x0004;
constexpr std::uint16_t kNoColour = 0x0008;
constexpr std::uint16_t kDraft = 0x0010;
constexpr std::uint16_t kNotes = 0x0020;
// When set, the orientation is written as default, whatever kPortrait says.
constexpr std::uint16_t kNoOrientation = 0x0040;
// When set, SETUP's first page number is written together with useFirstPageNumber.
constexpr std::uint16_t kUsePageNumber = 0x0080;
// Read only with kNotes, it chooses between notes at the end and notes as displayed.
constexpr std::uint16_t kNotesAtEnd = 0x0200;
// WSBOOL's flag for fitting the sheet to pages rather than scaling it.
constexpr std::uint16_t kFitToPage = 0x0100;

// SETUP is kept only when it has at least this many bytes. The copies count, the last field read,
// sits at offset 32.
constexpr std::size_t kSetupSize = 34;

// A 16-bit printer value as a package holds it: sign-extended and read as unsigned, so that
// -4 is "4294967292".
std::string PrinterValue(std::uint16_t value) {
    return std::to_string(
        static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(value))));
}

// A margin; `fallback` for one that is not a number.
double Inches(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// A rowBreaks or colBreaks element; a break that reaches the last column (or row) of a binary
// workbook reaches the last one of a package.
template <class Breaks>
std::string BreaksXml(std::string_view element, const Breaks& breaks, std::uint16_t last,
                      std::string_view packageLast) {
    // With no breaks, no element is written.
    if (breaks.empty()) {
        return {};
    }
    const std::string count = std::to_string(breaks.size());
    std::string out =
        "<" + std::string(element) + " count=\"" + count + "\" manualBreakCount=\"" + count + "\">";
    for (const auto& brk : breaks) {
        out += "<brk";
        xlsx::AppendRawAttribute(out, "id", std::int64_t{brk.At});
        // min is left out when the break starts at the first row or column.
        if (brk.First != 0) {
            xlsx::AppendRawAttribute(out, "min", std::int64_t{brk.First});
        }
        xlsx::AppendRawAttribute(out, "max",
                                 brk.Last >= last ? packageLast : std::to_string(brk.Last));
        out += " man=\"1\"/>";
    }
    out += "</" + std::string(element) + ">";
    return out;
}

} // namespace

void SheetPartWriter::PageSetupRecord(const Record& record) {
    const std::string_view data = record.Data;
    PageSetup& page = mPageSetup;
    switch (record.Type) {
    case RecordType::Setup:
        // A shorter SETUP is ignored, and any earlier one stays.
        if (data.size() >= kSetupSize) {
            page.Setup.assign(data.substr(0, kSetupSize));
        }
        break;
    case RecordType::Header:
    case RecordType::Footer:
        // An empty record: no text.
        (record.Type == RecordType::Header ? page.Header : page.Footer) =
            data.empty() ? std::string() : TextAt(data, record.Continues, 0);
        break;
    case RecordType::LeftMargin:
    case RecordType::RightMargin:
    case RecordType::TopMargin:
    case RecordType::BottomMargin: {
        if (data.size() < 8) {
            break;
        }
        double& margin = record.Type == RecordType::LeftMargin    ? page.Left
                         : record.Type == RecordType::RightMargin ? page.Right
                         : record.Type == RecordType::TopMargin   ? page.Top
                                                                  : page.Bottom;
        // A margin that is not a finite number leaves the earlier value in place.
        if (const double value = ReadDouble(data, 0); std::isfinite(value)) {
            margin = value;
        }
        break;
    }
    case RecordType::HCenter:
        page.CenterHorizontal = Read16(data, 0) != 0;
        break;
    case RecordType::VCenter:
        page.CenterVertical = Read16(data, 0) != 0;
        break;
    case RecordType::PrintGridlines:
        page.Gridlines = Read16(data, 0) != 0;
        break;
    case RecordType::PrintHeaders:
        page.Headings = Read16(data, 0) != 0;
        break;
    case RecordType::HorizontalPageBreaks:
    case RecordType::VerticalPageBreaks: {
        // A count, then (row or column after the break, first and last column or row) each.
        std::vector<PageBreak>& breaks =
            record.Type == RecordType::HorizontalPageBreaks ? page.RowBreaks : page.ColumnBreaks;
        // A later record of the same kind replaces the earlier one's breaks.
        breaks.clear();
        const std::size_t count = Read16(data, 0);
        // Stops at the count or at the last whole 6-byte entry, so a short record gives fewer
        // breaks. A 14-byte record with a count of 3 gives 2.
        for (std::size_t k = 0; k < count && 2 + 6 * (k + 1) <= data.size(); ++k) {
            const std::size_t at = 2 + 6 * k;
            breaks.push_back({Read16(data, at), Read16(data, at + 2), Read16(data, at + 4)});
        }
        break;
    }
    case RecordType::WsBool:
        // Each WSBOOL replaces the flag.
        page.FitToPage = (Read16(data, 0) & kFitToPage) != 0;
        break;
    default:
        break;
    }
}

std::string SheetPartWriter::PageSetupXml() const {
    const PageSetup& page = mPageSetup;
    std::string out;
    std::string printed;
    if (page.Headings) {
        printed += " headings=\"1\"";
    }
    if (page.Gridlines) {
        printed += " gridLines=\"1\"";
    }
    if (page.CenterHorizontal) {
        printed += " horizontalCentered=\"1\"";
    }
    if (page.CenterVertical) {
        printed += " verticalCentered=\"1\"";
    }
    if (!printed.empty()) {
        out += "<printOptions" + printed + "/>";
    }

    // The header and footer margins are SETUP's, whether its printer settings are valid or not.
    const std::string_view setup = page.Setup;
    // With no SETUP, or a margin that is not a number, 0.5 inch is used.
    const double header = setup.empty() ? 0.5 : Inches(ReadDouble(setup, 16), 0.5);
    const double footer = setup.empty() ? 0.5 : Inches(ReadDouble(setup, 24), 0.5);
    // pageMargins is written only when some margin differs from 0.75, 0.75, 1, 1, 0.5 and 0.5
    // (left, right, top, bottom, header, footer). When it is written, all six values appear.
    if (page.Left != 0.75 || page.Right != 0.75 || page.Top != 1 || page.Bottom != 1 ||
        header != 0.5 || footer != 0.5) {
        out += "<pageMargins";
        xlsx::AppendRawAttribute(out, "left", NumberText(page.Left));
        xlsx::AppendRawAttribute(out, "right", NumberText(page.Right));
        xlsx::AppendRawAttribute(out, "top", NumberText(page.Top));
        xlsx::AppendRawAttribute(out, "bottom", NumberText(page.Bottom));
        xlsx::AppendRawAttribute(out, "header", NumberText(header));
        xlsx::AppendRawAttribute(out, "footer", NumberText(footer));
        out += "/>";
    }

    if (!setup.empty()) {
        const std::uint16_t flags = Read16(setup, 10);
        std::string attributes;
        // A clear kNoPrinter means the printer fields hold values, so paper size, scale,
        // orientation, resolutions and copies are written.
        const bool printer = (flags & kNoPrinter) == 0;
        if (printer) {
            xlsx::AppendRawAttribute(attributes, "paperSize", std::to_string(Read16(setup, 0)));
            xlsx::AppendRawAttribute(attributes, "scale", std::to_string(Read16(setup, 2)));
        }
        if (flags & kUsePageNumber) {
            xlsx::AppendRawAttribute(attributes, "firstPageNumber",
                                     std::to_string(static_cast<std::int16_t>(Read16(setup, 4))));
            xlsx::AppendRawAttribute(attributes, "useFirstPageNumber", "1");
        }
        // fitToWidth and fitToHeight are written only when they are not 1, whether or not the
        // printer fields are valid.
        if (const std::uint16_t width = Read16(setup, 6); width != 1) {
            xlsx::AppendRawAttribute(attributes, "fitToWidth", std::to_string(width));
        }
        if (const std::uint16_t height = Read16(setup, 8); height != 1) {
            xlsx::AppendRawAttribute(attributes, "fitToHeight", std::to_string(height));
        }
        if (flags & kLeftToRight) {
            xlsx::AppendRawAttribute(attributes, "pageOrder", "overThenDown");
        }
        if (flags & kNoColour) {
            xlsx::AppendRawAttribute(attributes, "blackAndWhite", "1");
        }
        if (flags & kDraft) {
            xlsx::AppendRawAttribute(attributes, "draft", "1");
        }
        if (flags & kNotes) {
            xlsx::AppendRawAttribute(attributes, "cellComments",
                                     flags & kNotesAtEnd ? "atEnd" : "asDisplayed");
        }
        if (printer) {
            // kNoOrientation outranks kPortrait. With neither flag set, the page is landscape.
            xlsx::AppendRawAttribute(attributes, "orientation",
                                     flags & kNoOrientation ? "default"
                                     : flags & kPortrait    ? "portrait"
                                                            : "landscape");
            // The resolutions go through PrinterValue, so a negative value keeps its 32-bit form.
            xlsx::AppendRawAttribute(attributes, "horizontalDpi", PrinterValue(Read16(setup, 12)));
            xlsx::AppendRawAttribute(attributes, "verticalDpi", PrinterValue(Read16(setup, 14)));
            xlsx::AppendRawAttribute(attributes, "copies", std::to_string(Read16(setup, 32)));
        } else if (!attributes.empty()) {
            // As Excel saves a sheet without printer settings.
            xlsx::AppendRawAttribute(attributes, "usePrinterDefaults", "0");
        }
        if (!attributes.empty()) {
            out += "<pageSetup" + attributes + "/>";
        }
    }

    if (!page.Header.empty() || !page.Footer.empty()) {
        out += "<headerFooter>";
        if (!page.Header.empty()) {
            out += "<oddHeader>" + XmlString(page.Header) + "</oddHeader>";
        }
        if (!page.Footer.empty()) {
            out += "<oddFooter>" + XmlString(page.Footer) + "</oddFooter>";
        }
        out += "</headerFooter>";
    }
    // A row break's max runs along the columns, so the binary last column 255 maps to 16383. A
    // column break's max runs along the rows, so 65535 maps to 1048575.
    out += BreaksXml("rowBreaks", page.RowBreaks, 255, "16383");
    out += BreaksXml("colBreaks", page.ColumnBreaks, 65535, "1048575");
    return out;
}

std::string SheetPartWriter::SheetPropertiesXml() const {
    // Written only when the latest WSBOOL set the fit-to-page flag.
    return mPageSetup.FitToPage ? "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>" : "";
}

} // namespace vellorin::xls
