#include "XlsxWorkbook.h"

#include "Formula.h"
#include "PackageLosses.h"
#include "Relationships.h"
#include "SharedStrings.h"
#include "SheetParts.h"
#include "SheetWriter.h"
#include "Styles.h"
#include "TextOut.h"
#include "XlsxError.h"
#include "XmlEscape.h"
#include "XmlTree.h"

#include <algorithm>
#include <optional>

namespace vellorin::xlsx {

namespace {

// Worksheet parts up to this size are looked into while listing, for their protection flag;
// larger ones are left alone so that a listing never inflates a big worksheet.
constexpr std::uint64_t ListingPeekLimit = 1 << 20;

std::string ReadOptional(const Package& package, const std::string& part) {
    if (part.empty() || !package.Has(part)) {
        return {};
    }
    return package.Read(part);
}

std::string ExcelNameOfDefinedName(std::string_view name) {
    constexpr std::string_view builtIn = "_xlnm.";
    if (name.substr(0, builtIn.size()) == builtIn) {
        name.remove_prefix(builtIn.size());
    }
    return std::string(name);
}

// Tells how far a reading of a part has come from the bytes it has passed, at most once
// every half percent, and never less than it told before.
class PartMeter {
public:
    PartMeter(Progress progress, std::uint64_t size)
        : mProgress(std::move(progress)), mSize(static_cast<double>(size)) {}

    void Passed(std::uint64_t bytes) {
        if (!mProgress || mSize <= 0) {
            return;
        }
        const double fraction = std::min(1.0, static_cast<double>(bytes) / mSize);
        if (fraction >= mNext) {
            mProgress(fraction);
            mNext = fraction + 0.005;
        }
    }

private:
    Progress mProgress;
    double mSize;
    double mNext = 0;
};

std::string FileNameOf(std::string path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

struct XlsxWorkbook::Shared {
    std::optional<StyleTable> Styles;
    std::optional<std::vector<CellText>> Strings;
    std::string StylesPart;
    std::string ThemePart;
    std::string StringsPart;
    bool Date1904 = false;
    bool Macintosh = false;
    FormulaContext Formulas;
    bool TablesRead = false;
    std::vector<std::pair<std::int64_t, std::pair<std::string, std::string>>>
        LocalNames;                                               // sheet position, name, formula
    std::vector<std::pair<std::string, std::string>> GlobalNames; // name, formula
    RelationshipMap WorkbookRelationships;
};

XlsxWorkbook::XlsxWorkbook(Package package)
    : mPackage(std::move(package)), mShared(std::make_unique<Shared>()) {
    const std::string& file = mPackage.FileName();
    FindWorkbookPart();
    ReadWorkbookRelationships();
    const XmlNode workbook = ParseXmlTree(mPackage.Read(mWorkbookPart), mWorkbookPart);
    if (const XmlNode* properties = workbook.Child("workbookPr")) {
        const std::string_view value = properties->AttributeOr("date1904", "0");
        mShared->Date1904 = value == "1" || value == "true";
    }
    ReadSheets(workbook);
    ReadDefinedNames(workbook);
    ReadExternalBooks(workbook);
    mShared->Formulas.ThisBookName = FileNameOf(file) + ".xml";
    const std::string app = ReadOptional(mPackage, "docProps/app.xml");
    mShared->Macintosh = SavedByExcelForMac(app);
}

// The part the package's officeDocument relationship names, else the usual one; refuses
// a package without it.
void XlsxWorkbook::FindWorkbookPart() {
    const std::string& file = mPackage.FileName();
    const RelationshipMap root = ReadRelationships(mPackage, "");
    for (const auto& [id, relationship] : root) {
        if (EndsWith(relationship.Type, "/officeDocument") && !relationship.External) {
            mWorkbookPart = relationship.Target;
        }
    }
    if (mWorkbookPart.empty()) {
        mWorkbookPart = "xl/workbook.xml";
    }
    if (!mPackage.Has(mWorkbookPart)) {
        if (mPackage.Has("xl/workbook.bin")) {
            throw XlsxError(file +
                            ": this is an Excel binary workbook (.xlsb); save it as .xlsx or XML "
                            "Spreadsheet 2003 and open that");
        }
        throw XlsxError(file + ": the package holds no workbook part (is it an .xlsx workbook?)");
    }
    if (EndsWith(mWorkbookPart, ".bin")) {
        throw XlsxError(file +
                        ": this is an Excel binary workbook (.xlsb); save it as .xlsx or XML "
                        "Spreadsheet 2003 and open that");
    }
}

// The workbook's relationships, and the style sheet, theme and shared strings they name.
void XlsxWorkbook::ReadWorkbookRelationships() {
    mShared->WorkbookRelationships = ReadRelationships(mPackage, mWorkbookPart);
    for (const auto& [id, relationship] : mShared->WorkbookRelationships) {
        if (relationship.External) {
            continue;
        }
        if (EndsWith(relationship.Type, "/styles")) {
            mShared->StylesPart = relationship.Target;
        } else if (EndsWith(relationship.Type, "/theme")) {
            mShared->ThemePart = relationship.Target;
        } else if (EndsWith(relationship.Type, "/sharedStrings")) {
            mShared->StringsPart = relationship.Target;
        }
    }
}

// The worksheets, in workbook order; refuses a workbook that lists no sheet.
void XlsxWorkbook::ReadSheets(const XmlNode& workbook) {
    const std::string& file = mPackage.FileName();
    std::int64_t position = 0;
    if (const XmlNode* sheets = workbook.Child("sheets")) {
        for (const XmlNode* sheet : sheets->ChildrenNamed("sheet")) {
            const std::int64_t at = position++;
            const auto found =
                mShared->WorkbookRelationships.find(std::string(sheet->AttributeOr("id", "")));
            if (found == mShared->WorkbookRelationships.end() || found->second.External ||
                !EndsWith(found->second.Type, "/worksheet")) {
                continue; // chart sheets, dialog sheets and macro sheets have no 2003 form
            }
            if (!mPackage.Has(found->second.Target)) {
                continue; // a sheet whose part is missing is dropped, as Excel repairs it
            }
            Sheet entry;
            entry.Name = std::string(sheet->AttributeOr("name", ""));
            entry.Part = found->second.Target;
            const std::string_view state = sheet->AttributeOr("state", "visible");
            entry.Hidden = state == "hidden" || state == "veryHidden";
            entry.Position = at;
            const std::uint64_t size = mPackage.DeclaredSize(entry.Part);
            if (const auto skeleton = mPackage.Skeleton(entry.Part)) {
                entry.Protected = WorksheetIsProtected(*skeleton);
            } else if (size > 0 && size <= ListingPeekLimit) {
                try {
                    entry.Protected = WorksheetIsProtected(mPackage.Read(entry.Part));
                } catch (const XlsxError&) {
                    // A damaged worksheet is reported when it is converted, not while listing.
                }
            }
            mSheets.push_back(std::move(entry));
            mShared->Formulas.SheetNames.push_back(mSheets.back().Name);
        }
    }
    if (position == 0) {
        throw XlsxError(file + ": the workbook lists no sheet");
    }
}

// Names of one sheet go into its text; names of the whole workbook are only reported.
void XlsxWorkbook::ReadDefinedNames(const XmlNode& workbook) {
    if (const XmlNode* names = workbook.Child("definedNames")) {
        for (const XmlNode* name : names->ChildrenNamed("definedName")) {
            const auto local = name->Attribute("localSheetId");
            if (!local) {
                mShared->GlobalNames.emplace_back(
                    ExcelNameOfDefinedName(name->AttributeOr("name", "")), name->Text);
                continue;
            }
            const auto sheet = ParseNumber(*local);
            if (!sheet) {
                continue;
            }
            mShared->LocalNames.push_back(
                {static_cast<std::int64_t>(*sheet),
                 {ExcelNameOfDefinedName(name->AttributeOr("name", "")), name->Text}});
        }
    }
}

// The file names of the other workbooks that formulas refer to, by their [n] index.
void XlsxWorkbook::ReadExternalBooks(const XmlNode& workbook) {
    if (const XmlNode* references = workbook.Child("externalReferences")) {
        for (const XmlNode* reference : references->ChildrenNamed("externalReference")) {
            std::string book;
            const auto found =
                mShared->WorkbookRelationships.find(std::string(reference->AttributeOr("id", "")));
            if (found != mShared->WorkbookRelationships.end() && !found->second.External) {
                for (const auto& [id, link] : ReadRelationships(mPackage, found->second.Target)) {
                    if (EndsWith(link.Type, "/externalLinkPath") || link.External) {
                        book = FileNameOf(link.Target);
                    }
                }
            }
            mShared->Formulas.ExternalBooks.push_back(book);
        }
    }
}

XlsxWorkbook::~XlsxWorkbook() = default;
XlsxWorkbook::XlsxWorkbook(XlsxWorkbook&&) noexcept = default;
XlsxWorkbook& XlsxWorkbook::operator=(XlsxWorkbook&&) noexcept = default;

std::string XlsxWorkbook::WorksheetStartTag(std::size_t i) const {
    const Sheet& sheet = mSheets.at(i);
    std::string tag = "<Worksheet ss:Name=\"" + XmlEscaped(sheet.Name, XmlEscaping::Text) + "\"";
    if (sheet.Protected) {
        tag += " ss:Protected=\"1\"";
    }
    return tag + ">";
}

const StyleTable& XlsxWorkbook::Styles() {
    if (!mShared->Styles) {
        const std::string styles = ReadOptional(mPackage, mShared->StylesPart);
        const std::string theme = ReadOptional(mPackage, mShared->ThemePart);
        mShared->Styles = TranslateStyles(styles, theme);
    }
    return *mShared->Styles;
}

const std::vector<CellText>& XlsxWorkbook::SharedStrings() {
    if (!mShared->Strings) {
        const std::string strings = ReadOptional(mPackage, mShared->StringsPart);
        mShared->Strings = strings.empty() ? std::vector<CellText>{}
                                           : ReadSharedStrings(strings, mShared->StringsPart);
    }
    return *mShared->Strings;
}

std::string XlsxWorkbook::StylesText() {
    std::string_view element = Styles().StylesElement;
    constexpr std::string_view open = "<Styles>";
    constexpr std::string_view close = "</Styles>";
    if (element.substr(0, open.size()) == open) {
        element.remove_prefix(open.size());
    }
    if (element.size() >= close.size() && element.substr(element.size() - close.size()) == close) {
        element.remove_suffix(close.size());
    }
    return std::string(element);
}

TranslatedWorksheet XlsxWorkbook::Worksheet(std::size_t i, const Progress& progress,
                                            const TextSink* sink) {
    const Sheet& sheet = mSheets.at(i);
    WorksheetInput input;
    input.Name = sheet.Name;
    input.PartName = sheet.Part;
    input.Hidden = sheet.Hidden;
    input.Styles = &Styles();
    input.SharedStrings = &SharedStrings();
    input.Date1904 = mShared->Date1904;
    input.Macintosh = mShared->Macintosh;
    FormulaContext formulas = mShared->Formulas;
    formulas.CurrentSheet = sheet.Name;
    formulas.Tables =
        ReadTables(mPackage, mShared->WorkbookRelationships, mSheets.size(), [this](std::size_t k) {
            return std::make_pair(mSheets[k].Part, mSheets[k].Name);
        });
    input.Formulas = &formulas;
    for (const auto& [position, name] : mShared->LocalNames) {
        if (position == sheet.Position) {
            input.LocalNames.emplace_back(name.first, FormulaToR1C1(name.second, 1, 1, formulas));
        }
    }
    const RelationshipMap relationships = ReadRelationships(mPackage, sheet.Part);
    for (const auto& [id, relationship] : relationships) {
        if (EndsWith(relationship.Type, "/hyperlink")) {
            input.HyperlinkTargets[id] = relationship.Target;
        } else if (EndsWith(relationship.Type, "/comments") && !relationship.External) {
            ReadComments(mPackage, relationship.Target, input.Comments);
        }
    }
    // The part is read several times (its layout, the corners of merged areas, its cells):
    // inflated once, whole, when that is safe, and given back as its cells are read.
    std::optional<InflatedPart> whole = mPackage.TakeWhole(sheet.Part);
    // Progress follows the reading of the cells, the last and longest; the readings of the
    // layout and the merged corners before it are quick. Inflating a part whole takes
    // about a fifth of the time it takes to read its cells after it.
    const double inflated = whole ? 0.2 : 0.0;
    if (progress && whole) {
        progress(inflated);
    }
    PartMeter meter(StepOf(progress, inflated, 1.0),
                    whole ? whole->Text().size() : mPackage.DeclaredSize(sheet.Part));
    if (progress && whole) {
        whole->WatchReleases([&meter](std::size_t end) { meter.Passed(end); });
    }
    constexpr std::size_t kPiece = 64 * 1024;
    const auto read = [this, &sheet, &whole, &progress, &meter](const PartReader::Sink& sink,
                                                                bool last) {
        if (!whole || whole->Released()) {
            if (!last || !progress) {
                mPackage.Stream(sheet.Part, sink);
                return;
            }
            std::uint64_t passed = 0;
            mPackage.Stream(sheet.Part, [&sink, &meter, &passed](std::string_view piece) {
                sink(piece);
                passed += piece.size();
                meter.Passed(passed);
            });
            return;
        }
        const std::string_view text = whole->Text();
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
            sink(text.substr(at, kPiece));
            if (last) {
                whole->Release(std::min(text.size(), at + kPiece));
            }
        }
    };
    PartReader part{[&read](const PartReader::Sink& sink) { read(sink, false); },
                    whole ? whole->Text().size() : mPackage.DeclaredSize(sheet.Part),
                    [&read](const PartReader::Sink& sink) { read(sink, true); }};
    part.Whole = whole ? &*whole : nullptr;
    part.Skeleton = mPackage.Skeleton(sheet.Part);
    TranslatedWorksheet translated = TranslateWorksheet(part, input, sink);
    NoteRelatedLosses(mPackage, relationships, translated.Losses);
    NoteWorkbookNames(mShared->GlobalNames, sheet.Name, translated.Losses);
    if (progress) {
        progress(1.0);
    }
    return translated;
}

} // namespace vellorin::xlsx
