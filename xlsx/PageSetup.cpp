#include "PageSetup.h"

#include "TextOut.h"
#include "XmlTree.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vellorin::xlsx {

namespace {

// The margins (inches) a 2003 file takes where it writes none.
constexpr double kSideMargin = 0.75;
constexpr double kTopBottomMargin = 1;
constexpr double kHeaderFooterMargin = 0.5;

std::optional<std::string_view> AttributeOf(const XmlNode* node, std::string_view name) {
    return node ? node->Attribute(name) : std::nullopt;
}

// An integer attribute; `fallback` when it is missing or not a number.
std::int64_t WholeNumber(const XmlNode* node, std::string_view name, std::int64_t fallback) {
    const auto text = AttributeOf(node, name);
    const std::optional<double> value = text ? ParseNumber(*text) : std::nullopt;
    if (!value || !(std::fabs(*value) < 9e18)) {
        return fallback;
    }
    return static_cast<std::int64_t>(*value);
}

// A printer resolution: the package holds Excel's 16-bit value sign-extended and read as
// unsigned ("4294967292" for -4).
std::int64_t Resolution(const XmlNode* setup, std::string_view name) {
    const std::int64_t value = WholeNumber(setup, name, 600);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// ` x:Name="inches"` for a margin that differs from the one the file takes without it,
// spelled as the package spells it when that is a spelling Excel writes.
void AppendMargin(std::string& out, std::string_view name, const XmlNode* margins,
                  std::string_view attribute, double unwritten) {
    const auto text = AttributeOf(margins, attribute);
    const std::optional<double> value = text ? ParseNumber(*text) : std::nullopt;
    if (!value || *value == unwritten) {
        return;
    }
    out += ' ';
    out += name;
    out += "=\"";
    AppendExcelNumber(out, *text, *value);
    out += '"';
}

void AppendValue(std::string& out, std::string_view element, std::int64_t value) {
    out += '<';
    out += element;
    out += '>';
    out += std::to_string(value);
    out += "</";
    out += element;
    out += '>';
}

// <Header> or <Footer>: its margin when it is not the default, and its text when it has one.
void AppendHeaderFooter(std::string& out, std::string_view element, const XmlNode* margins,
                        std::string_view marginAttribute, const XmlNode* headerFooter,
                        std::string_view textElement) {
    std::string attributes;
    AppendMargin(attributes, "x:Margin", margins, marginAttribute, kHeaderFooterMargin);
    if (const XmlNode* text = headerFooter ? headerFooter->Child(textElement) : nullptr) {
        const std::string data = DecodedEscapes(text->AllText());
        if (!data.empty()) {
            AppendEscapedAttribute(attributes, "x:Data", data);
        }
    }
    if (!attributes.empty()) {
        out += '<';
        out += element;
        out += attributes;
        out += "/>";
    }
}

// The manual breaks of a rowBreaks or colBreaks element as RowBreak or ColBreak elements.
// Excel places the automatic ones again itself; a break before the first row or column
// breaks nothing.
std::string Breaks(const XmlNode* list, std::string_view element, std::string_view index) {
    std::string out;
    if (!list) {
        return out;
    }
    for (const XmlNode* brk : list->ChildrenNamed("brk")) {
        const std::int64_t at = WholeNumber(brk, "id", 0);
        if (!AttributeOn(brk, "man") || at <= 0) {
            continue;
        }
        out += '<';
        out += element;
        out += '>';
        AppendValue(out, index, at);
        out += "</";
        out += element;
        out += '>';
    }
    return out;
}

} // namespace

std::string PageSetupOptions(const XmlNode& root) {
    const XmlNode* setup = root.Child("pageSetup");
    const XmlNode* options = root.Child("printOptions");
    const XmlNode* margins = root.Child("pageMargins");
    const XmlNode* headerFooter = root.Child("headerFooter");
    const XmlNode* properties = root.Child("sheetPr");
    const XmlNode* fit = properties ? properties->Child("pageSetUpPr") : nullptr;
    // Paper, scale, orientation, resolution and copies are the printer's settings. A page
    // setup that says not to use the printer's holds none (Excel saves a sheet whose printer
    // settings are not valid so, with zeros), and Excel writes none of them.
    const bool printer = setup && AttributeOn(setup, "usePrinterDefaults", true);
    const std::string_view orientation =
        setup ? setup->AttributeOr("orientation", "default") : std::string_view("default");

    std::string layout;
    if (printer && orientation == "landscape") {
        layout += " x:Orientation=\"Landscape\"";
    }
    if (AttributeOn(options, "horizontalCentered")) {
        layout += " x:CenterHorizontal=\"1\"";
    }
    if (AttributeOn(options, "verticalCentered")) {
        layout += " x:CenterVertical=\"1\"";
    }
    if (AttributeOn(setup, "useFirstPageNumber")) {
        layout += " x:StartPageNumber=\"" +
                  std::to_string(WholeNumber(setup, "firstPageNumber", 1)) + "\"";
    }
    std::string page;
    if (!layout.empty()) {
        page += "<Layout" + layout + "/>";
    }
    AppendHeaderFooter(page, "Header", margins, "header", headerFooter, "oddHeader");
    AppendHeaderFooter(page, "Footer", margins, "footer", headerFooter, "oddFooter");
    std::string sides;
    AppendMargin(sides, "x:Bottom", margins, "bottom", kTopBottomMargin);
    AppendMargin(sides, "x:Left", margins, "left", kSideMargin);
    AppendMargin(sides, "x:Right", margins, "right", kSideMargin);
    AppendMargin(sides, "x:Top", margins, "top", kTopBottomMargin);
    if (!sides.empty()) {
        page += "<PageMargins" + sides + "/>";
    }

    std::string out;
    if (!page.empty()) {
        out += "<PageSetup>" + page + "</PageSetup>";
    }
    if (AttributeOn(fit, "fitToPage")) {
        out += "<FitToPage/>";
    }
    std::string print;
    // The pages to fit to are written whether fitting is on or not.
    if (const std::int64_t width = WholeNumber(setup, "fitToWidth", 1); width != 1) {
        AppendValue(print, "FitWidth", width);
    }
    if (const std::int64_t height = WholeNumber(setup, "fitToHeight", 1); height != 1) {
        AppendValue(print, "FitHeight", height);
    }
    if (setup && setup->AttributeOr("pageOrder", "") == "overThenDown") {
        print += "<LeftToRight/>";
    }
    if (AttributeOn(setup, "blackAndWhite")) {
        print += "<BlackAndWhite/>";
    }
    if (AttributeOn(setup, "draft")) {
        print += "<DraftQuality/>";
    }
    const std::string_view comments =
        setup ? setup->AttributeOr("cellComments", "none") : std::string_view("none");
    if (comments == "asDisplayed") {
        print += "<CommentsLayout>InPlace</CommentsLayout>";
    } else if (comments == "atEnd") {
        print += "<CommentsLayout>SheetEnd</CommentsLayout>";
    }
    if (printer) {
        print += "<ValidPrinterInfo/>";
        if (orientation == "default") {
            print += "<NoOrientation/>";
        }
        if (const std::int64_t paper = WholeNumber(setup, "paperSize", 1); paper != 1) {
            AppendValue(print, "PaperSizeIndex", paper);
        }
        if (const std::int64_t scale = WholeNumber(setup, "scale", 100); scale != 100) {
            AppendValue(print, "Scale", scale);
        }
        // A horizontal resolution of 0 is left out; the vertical one is always written.
        if (const std::int64_t horizontal = Resolution(setup, "horizontalDpi"); horizontal != 0) {
            AppendValue(print, "HorizontalResolution", horizontal);
        }
        AppendValue(print, "VerticalResolution", Resolution(setup, "verticalDpi"));
        if (const std::int64_t copies = WholeNumber(setup, "copies", 1); copies != 1) {
            AppendValue(print, "NumberofCopies", copies);
        }
    }
    if (AttributeOn(options, "gridLines")) {
        print += "<Gridlines/>";
    }
    if (AttributeOn(options, "headings")) {
        print += "<RowColHeadings/>";
    }
    if (!print.empty()) {
        out += "<Print>" + print + "</Print>";
    }
    return out;
}

std::string PageBreaksElement(const XmlNode& root) {
    const std::string columns = Breaks(root.Child("colBreaks"), "ColBreak", "Column");
    const std::string rows = Breaks(root.Child("rowBreaks"), "RowBreak", "Row");
    if (columns.empty() && rows.empty()) {
        return {};
    }
    std::string out = "<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\">";
    if (!columns.empty()) {
        out += "<ColBreaks>" + columns + "</ColBreaks>";
    }
    if (!rows.empty()) {
        out += "<RowBreaks>" + rows + "</RowBreaks>";
    }
    out += "</PageBreaks>";
    return out;
}

} // namespace vellorin::xlsx
