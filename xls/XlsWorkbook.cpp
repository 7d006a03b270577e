/*
 * Reads a BIFF8 workbook from its compound file and builds, one worksheet at a time, the parts of
 * an .xlsx package that xlsx::XlsxWorkbook then translates. The constructor reads the globals in
 * their light form and keeps only the sheets PeekSheet reports as worksheets, so public indexes
 * count worksheets alone. MakeParts rereads the full globals on each call. It writes the styles
 * part twice, once for the XF mapping the sheet writer needs and again with the sheet's
 * differential formats, and then adds the workbook, relationships, shared-strings and optional
 * properties parts. PackageParts and Worksheet differ only in how the sheet's writer is consumed.
 */
#include "XlsWorkbook.h"

#include "Decryption.h"
#include "Package.h"
#include "SheetPart.h"
#include "StylesPart.h"
#include "XlsError.h"
#include "XlsxError.h"
#include "XlsxWorkbook.h"
#include "XmlEscape.h"
#include "XmlString.h"

#include <span>

namespace vellorin::xls {

namespace {

constexpr std::string_view kXmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Writes one si element for each entry of globals.Strings, in their order. Plain text goes into a
// single t element; text with runs is cut into r elements.
std::string SharedStringsPart(const Globals& globals) {
    std::string out(kXmlHead);
    out += "<sst xmlns=\"" + std::string(kMain) + "\">";
    for (const BiffString& text : globals.Strings) {
        out += "<si>";
        if (text.Runs.empty()) {
            out += "<t xml:space=\"preserve\">";
            AppendXmlString(out, text.Text);
            out += "</t>";
        } else {
            // Runs cut the text at UTF-16 positions; the text before the first run has the
            // cell's own font.
            const std::size_t units = text.UnitOffsets.size();
            // Maps a UTF-16 unit index to a byte offset in the UTF-8 text. An index at or past the
            // end of UnitOffsets maps to the end of the text, which lets the final flush(units)
            // reach the last byte.
            const auto byteAt = [&](std::size_t unit) {
                return unit >= units ? text.Text.size() : std::size_t{text.UnitOffsets[unit]};
            };
            std::size_t previous = 0;
            std::optional<std::size_t> font;
            // Writes the text from `previous` to `until` as one run with the current font. An
            // empty or reversed span writes nothing, so a run starting at 0, or two runs at one
            // position, leave no empty r element.
            const auto flush = [&](std::size_t until) {
                const std::size_t from = byteAt(previous);
                const std::size_t to = byteAt(until);
                if (to <= from) {
                    return;
                }
                out += "<r>";
                if (font) {
                    // Uses the same numbering as XF fonts, where numbers from 5 up are one less. A
                    // number past the fonts writes the run without rPr.
                    const std::size_t index = *font < 4 ? *font : *font - 1;
                    if (index < globals.Fonts.size()) {
                        out += "<rPr>" + FontElements(globals.Fonts[index], true) + "</rPr>";
                    }
                }
                out += "<t xml:space=\"preserve\">";
                AppendXmlString(out, std::string_view(text.Text).substr(from, to - from));
                out += "</t></r>";
            };
            // E.g. for "abcdef" with runs (2, font 5) and (4, font 1), "ab" is written without
            // rPr, "cd" with Fonts[4] and "ef" with Fonts[1]. A run that starts before the
            // previous run's start is skipped, so positions only move forward.
            for (const auto& [first, fontIndex] : text.Runs) {
                if (first < previous) {
                    continue;
                }
                flush(first);
                previous = first;
                font = fontIndex;
            }
            flush(units);
        }
        out += "</si>";
    }
    return out + "</sst>";
}

} // namespace

XlsWorkbook::XlsWorkbook(std::string bytes, std::string fileName)
    : XlsWorkbook(FileBytes::FromString(std::move(bytes)), std::move(fileName)) {}

// mFile reads from mBytes' view; mBytes is declared first, so it is destroyed after mFile.
XlsWorkbook::XlsWorkbook(FileBytes bytes, std::string fileName)
    : mBytes(std::move(bytes)), mFileName(std::move(fileName)) {
    mFile = std::make_unique<CompoundFile>(mBytes.View(), mFileName, &DecryptedWorkbookStream);
    // Reads the globals with false for the listing. MakeParts rereads them with true for each
    // worksheet it builds.
    mListing = ReadGlobals(*mFile, mFileName, false);
    // Each sheet is peeked once. Only worksheets get an Entry, so worksheet i is
    // mListing.Sheets[mWorksheets[i].SheetIndex], and other sheet kinds are never offered.
    for (std::size_t k = 0; k < mListing.Sheets.size(); ++k) {
        const SheetPeek peek = PeekSheet(*mFile, mListing.Sheets[k], mFileName);
        if (peek.Worksheet) {
            mWorksheets.push_back({k, peek.Protected});
        }
    }
}

XlsWorkbook::~XlsWorkbook() = default;
XlsWorkbook::XlsWorkbook(XlsWorkbook&&) noexcept = default;
XlsWorkbook& XlsWorkbook::operator=(XlsWorkbook&&) noexcept = default;

// `at` throws std::out_of_range for an index past the worksheets. The name is escaped with
// XmlEscaping::Text here, whereas the package parts use PackagePart.
std::string XlsWorkbook::WorksheetStartTag(std::size_t i) const {
    const Entry& entry = mWorksheets.at(i);
    std::string tag = "<Worksheet ss:Name=\"" +
                      XmlEscaped(mListing.Sheets[entry.SheetIndex].Name, XmlEscaping::Text) + "\"";
    if (entry.Protected) {
        tag += " ss:Protected=\"1\"";
    }
    return tag + ">";
}

// Nothing is cached between calls: each call rereads the globals from the file and rebuilds every
// part.
XlsWorkbook::Parts XlsWorkbook::MakeParts(std::size_t i) {
    const Entry& entry = mWorksheets.at(i);
    // The globals and the XF mapping go to WriteSheetPart as shared pointers, because the sheet's
    // Write runs only after MakeParts has returned.
    const auto shared = std::make_shared<const Globals>(ReadGlobals(*mFile, mFileName, true));
    const Globals& globals = *shared;
    // This first styles pass is used only for CellXfIndex, which the sheet writer needs before the
    // sheet's differential formats exist. The second pass repeats the XF work with those formats
    // added.
    const auto cellXf =
        std::make_shared<const std::vector<std::size_t>>(WriteStylesPart(globals).CellXfIndex);
    SheetPartResult sheet = WriteSheetPart(*mFile, shared, entry.SheetIndex, cellXf, mFileName,
                                           [this] { mBytes.DropCachedPages(); });
    StylesPart styles =
        WriteStylesPart(globals, sheet.DifferentialFormats, sheet.DifferentialCount);

    // The workbook names every sheet, so that positions and 3-D references count alike; only
    // the one asked for has a part, the others are named as chart sheets.
    std::string workbook(kXmlHead);
    workbook += "<workbook xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" +
                std::string(kRelationships) + "\">";
    if (globals.Date1904) {
        workbook += "<workbookPr date1904=\"1\"/>";
    }
    workbook += "<sheets>";
    std::string relationships(kXmlHead);
    relationships += "<Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::string typeBase = std::string(kRelationships) + "/";
    for (std::size_t k = 0; k < globals.Sheets.size(); ++k) {
        const SheetEntry& listedSheet = globals.Sheets[k];
        // Sheet k gets sheetId k+1 and rId k+1, following the order of all sheets in
        // globals.Sheets.
        const std::string id = "rId" + std::to_string(k + 1);
        workbook += "<sheet name=\"" + XmlEscaped(listedSheet.Name, XmlEscaping::PackagePart) +
                    "\" sheetId=\"" + std::to_string(k + 1) + "\"";
        // State 1 writes hidden and 2 writes veryHidden; any other value leaves the sheet visible.
        if (listedSheet.State == 1) {
            workbook += " state=\"hidden\"";
        } else if (listedSheet.State == 2) {
            workbook += " state=\"veryHidden\"";
        }
        workbook += " r:id=\"" + id + "\"/>";
        const bool wanted = k == entry.SheetIndex;
        relationships += "<Relationship Id=\"" + id + "\" Type=\"" + typeBase +
                         (wanted ? "worksheet" : "chartsheet") + "\" Target=\"" +
                         (wanted ? "worksheets/sheet.xml"
                                 : "chartsheets/sheet" + std::to_string(k + 1) + ".xml") +
                         "\"/>";
    }
    workbook += "</sheets>";
    // Names: each with its formula decoded as a name's.
    std::string names;
    // A copy of the globals' formula context, switched to name formulas. CurrentSheet is set to
    // each name's sheet before that name is decoded.
    FormulaContext context = globals.Formulas;
    context.Kind = FormulaKind::Name;
    context.CurrentSheet = -1;
    for (const NameRecord& name : globals.Names) {
        // Function names and names with no formula bytes are skipped. So is any name whose formula
        // throws XlsError, so one bad formula drops only that name.
        if (name.Function || name.Rgce.empty()) {
            continue;
        }
        std::string text;
        try {
            const auto bytes = [](const std::string& s) {
                return std::span<const std::uint8_t>(
                    reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
            };
            context.CurrentSheet = name.Sheet;
            text = DecodeFormula(bytes(name.Rgce), bytes(name.Rgcb), 0, 0, context);
        } catch (const XlsError&) {
            continue;
        }
        names += "<definedName name=\"" + XmlEscaped(name.Name, XmlEscaping::PackagePart) + "\"";
        // A negative Sheet means a workbook-wide name, which gets no localSheetId.
        if (name.Sheet >= 0) {
            names += " localSheetId=\"" + std::to_string(name.Sheet) + "\"";
        }
        if (name.Hidden) {
            names += " hidden=\"1\"";
        }
        names += ">" + XmlEscaped(text, XmlEscaping::PackagePart) + "</definedName>";
    }
    if (!names.empty()) {
        workbook += "<definedNames>" + names + "</definedNames>";
    }
    workbook += "</workbook>";
    // The ids rIdS and rIdT cannot clash with the numeric ids given to sheets.
    relationships += "<Relationship Id=\"rIdS\" Type=\"" + typeBase +
                     "styles\" Target=\"styles.xml\"/><Relationship Id=\"rIdT\" Type=\"" +
                     typeBase + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";

    // The sheet part stays a writer with a size hint; every other part is held as finished text in
    // `Held`.
    Parts result;
    result.Sheet.Name = "xl/worksheets/sheet.xml";
    result.Sheet.Skeleton = std::move(sheet.Skeleton);
    result.Sheet.Write = std::move(sheet.Write);
    result.Sheet.SizeHint = sheet.SizeHint;
    xlsx::Package::Parts& parts = result.Held;
    parts.emplace_back("_rels/.rels",
                       std::string(kXmlHead) +
                           "<Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                           "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                           typeBase +
                           "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    parts.emplace_back("xl/workbook.xml", std::move(workbook));
    parts.emplace_back("xl/_rels/workbook.xml.rels", std::move(relationships));
    parts.emplace_back("xl/styles.xml", std::move(styles.Xml));
    parts.emplace_back("xl/sharedStrings.xml", SharedStringsPart(globals));
    // Excel for the Mac measures columns in its own pixels; the package says who saved it.
    if (!globals.Application.empty()) {
        // The properties part is added only when the globals name an application.
        parts.emplace_back("docProps/app.xml",
                           std::string(kXmlHead) +
                               "<Properties xmlns=\"http://schemas.openxmlformats.org/"
                               "officeDocument/2006/extended-properties\"><Application>" +
                               XmlEscaped(globals.Application, XmlEscaping::PackagePart) +
                               "</Application></Properties>");
    }
    // The sheet's relationships part is written only when there are related parts or hyperlinks.
    // Related parts take rId1, rId2 and so on, with absolute targets, and their text is moved into
    // the package. Hyperlinks take rIdH1, rIdH2 and so on as external targets, so the two
    // numberings never meet.
    if (!sheet.RelatedParts.empty() || !sheet.HyperlinkTargets.empty()) {
        std::string related(kXmlHead);
        related += "<Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        std::size_t id = 0;
        for (SheetPartResult::Related& part : sheet.RelatedParts) {
            related += "<Relationship Id=\"rId" + std::to_string(++id) + "\" Type=\"" + typeBase +
                       part.Type + "\" Target=\"/" + part.Part + "\"/>";
            parts.emplace_back(part.Part, std::move(part.Xml));
        }
        for (std::size_t k = 0; k < sheet.HyperlinkTargets.size(); ++k) {
            related += "<Relationship Id=\"rIdH" + std::to_string(k + 1) + "\" Type=\"" + typeBase +
                       "hyperlink\" Target=\"" +
                       XmlEscaped(sheet.HyperlinkTargets[k], XmlEscaping::PackagePart) +
                       "\" TargetMode=\"External\"/>";
        }
        parts.emplace_back("xl/worksheets/_rels/sheet.xml.rels", related + "</Relationships>");
    }
    return result;
}

// Runs the sheet's writer into one string and appends it as a held part after the others.
std::vector<std::pair<std::string, std::string>> XlsWorkbook::PackageParts(std::size_t i) {
    Parts parts = MakeParts(i);
    std::string sheet;
    parts.Sheet.Write([&sheet](std::string_view piece) { sheet += piece; });
    parts.Held.emplace_back(parts.Sheet.Name, std::move(sheet));
    return std::move(parts.Held);
}

XlsWorkbook::Texts XlsWorkbook::Worksheet(std::size_t i, const Progress& progress,
                                          const xlsx::TextSink* sink) {
    // The sheet part is not built as a string here; it goes to the package as a written part.
    Parts parts = MakeParts(i);
    std::vector<xlsx::Package::WrittenPart> written;
    written.push_back(std::move(parts.Sheet));
    xlsx::XlsxWorkbook package(
        xlsx::Package::FromParts(std::move(parts.Held), mFileName, std::move(written)));
    // The package names every sheet; its worksheets are the one asked for.
    Texts texts;
    texts.Sheet = package.Worksheet(0, progress, sink);
    mBytes.DropCachedPages(); // the file is not read again for this worksheet
    // The package's styles come first, followed by the styles the sheet produced for its merged
    // areas.
    texts.Styles = package.StylesText() + texts.Sheet.MergedStyles;
    return texts;
}

} // namespace vellorin::xls
