#include "XlsbWorkbook.h"

#include "Relationships.h"
#include "TextOut.h"
#include "XlsxError.h"
#include "XlsxWorkbook.h"

namespace vellorin::xlsb {

namespace {

constexpr std::uint64_t kListingPeekLimit = 1 << 20;

// A binary part's name in the .xlsx package: sheet1.bin is sheet1.xml.
std::string XmlName(std::string name) {
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".bin") == 0) {
        name.replace(name.size() - 4, 4, ".xml");
    }
    return name;
}

// The relationships part of `part`, as the package names it.
std::string RelationshipsPart(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + name + ".rels";
}

// A relationships part with its binary targets named as the .xlsx package names them.
std::string RenameTargets(std::string text) {
    for (std::size_t at = 0; (at = text.find(".bin\"", at)) != std::string::npos; at += 5) {
        text.replace(at, 5, ".xml\"");
    }
    return text;
}

} // namespace

bool XlsbWorkbook::IsBinaryWorkbook(const xlsx::Package& package) {
    try {
        for (const auto& [id, relationship] : xlsx::ReadRelationships(package, "")) {
            if (xlsx::EndsWith(relationship.Type, "/officeDocument") && !relationship.External) {
                return xlsx::EndsWith(relationship.Target, ".bin");
            }
        }
    } catch (const xlsx::XlsxError&) {
        // A damaged root relationships part is the .xlsx reader's to report.
    }
    return !package.Has("xl/workbook.xml") && package.Has("xl/workbook.bin");
}

XlsbWorkbook::XlsbWorkbook(std::string bytes, std::string fileName)
    : XlsbWorkbook(xlsx::Package(std::move(bytes), std::move(fileName))) {}

XlsbWorkbook::XlsbWorkbook(xlsx::Package package) : mPackage(std::move(package)) {
    const std::string& file = mPackage.FileName();
    for (const auto& [id, relationship] : xlsx::ReadRelationships(mPackage, "")) {
        if (xlsx::EndsWith(relationship.Type, "/officeDocument") && !relationship.External) {
            mWorkbookPart = relationship.Target;
        }
    }
    if (mWorkbookPart.empty()) {
        mWorkbookPart = "xl/workbook.bin";
    }
    if (!mPackage.Has(mWorkbookPart)) {
        throw XlsbError(file + ": the package holds no workbook part");
    }
    mBook = ReadWorkbook(Read(mWorkbookPart), file);
    const xlsx::RelationshipMap relationships = xlsx::ReadRelationships(mPackage, mWorkbookPart);
    for (std::size_t k = 0; k < mBook.Sheets.size(); ++k) {
        const auto found = relationships.find(mBook.Sheets[k].RelationshipId);
        if (found == relationships.end() || found->second.External ||
            !xlsx::EndsWith(found->second.Type, "/worksheet") ||
            !mPackage.Has(found->second.Target)) {
            continue; // chart, dialog and macro sheets have no 2003 form
        }
        Entry entry;
        entry.SheetIndex = k;
        entry.Part = found->second.Target;
        const std::uint64_t size = mPackage.DeclaredSize(entry.Part);
        if (size > 0 && size <= kListingPeekLimit) {
            try {
                entry.Protected = WorksheetIsProtected(Read(entry.Part), file);
            } catch (const std::runtime_error&) {
                // A damaged worksheet is reported when it is converted, not while listing.
            }
        }
        mWorksheets.push_back(std::move(entry));
    }
}

std::string XlsbWorkbook::Read(const std::string& part) const {
    return mPackage.Read(part);
}

std::string XlsbWorkbook::WorksheetStartTag(std::size_t i) const {
    const Entry& entry = mWorksheets.at(i);
    std::string tag = "<Worksheet ss:Name=\"" +
                      XmlEscaped(mBook.Sheets[entry.SheetIndex].Name, XmlEscaping::Text) + "\"";
    if (entry.Protected) {
        tag += " ss:Protected=\"1\"";
    }
    return tag + ">";
}

XlsbWorkbook::Parts XlsbWorkbook::MakeParts(std::size_t i) {
    const Entry& entry = mWorksheets.at(i);
    const std::string& file = mPackage.FileName();
    Parts result;
    xlsx::Package::Parts& parts = result.Held;
    const auto copy = [&](const std::string& name, bool rename) {
        if (mPackage.Has(name)) {
            std::string text = Read(name);
            parts.emplace_back(XmlName(name), rename ? RenameTargets(std::move(text)) : text);
        }
    };
    const auto copyRelationships = [&](const std::string& part) {
        const std::string rels = RelationshipsPart(part);
        if (mPackage.Has(rels)) {
            parts.emplace_back(RelationshipsPart(XmlName(part)), RenameTargets(Read(rels)));
        }
    };
    copy("_rels/.rels", true);
    copy("docProps/app.xml", false);
    parts.emplace_back(XmlName(mWorkbookPart), mBook.Xml);
    copyRelationships(mWorkbookPart);

    auto fonts = std::make_shared<std::vector<std::string>>();
    std::string stringsPart;
    for (const auto& [id, relationship] : xlsx::ReadRelationships(mPackage, mWorkbookPart)) {
        if (relationship.External || !mPackage.Has(relationship.Target)) {
            continue;
        }
        if (xlsx::EndsWith(relationship.Type, "/styles")) {
            parts.emplace_back(XmlName(relationship.Target),
                               StylesXml(Read(relationship.Target), file, *fonts));
        } else if (xlsx::EndsWith(relationship.Type, "/theme")) {
            copy(relationship.Target, false);
        } else if (xlsx::EndsWith(relationship.Type, "/sharedStrings")) {
            stringsPart = relationship.Target;
        }
    }
    // The strings' runs name the style sheet's fonts.
    if (!stringsPart.empty()) {
        parts.emplace_back(XmlName(stringsPart), SharedStringsXml(Read(stringsPart), file, *fonts));
    }
    copyRelationships(entry.Part);
    for (const auto& [id, relationship] : xlsx::ReadRelationships(mPackage, entry.Part)) {
        if (!relationship.External && xlsx::EndsWith(relationship.Type, "/comments") &&
            mPackage.Has(relationship.Target)) {
            parts.emplace_back(XmlName(relationship.Target),
                               CommentsXml(Read(relationship.Target), file, *fonts));
        }
    }

    // The worksheet: its layout now, its cells each time the part is read.
    // Inflated in one go into memory of its own, several times faster than a stream.
    std::optional<xlsx::InflatedPart> inflated = mPackage.Inflate(entry.Part);
    const auto binary = std::make_shared<const xlsx::InflatedPart>(
        inflated ? std::move(*inflated) : xlsx::InflatedPart(Read(entry.Part)));
    const auto book = std::make_shared<const Book>(mBook);
    const std::size_t sheetIndex = entry.SheetIndex;
    const auto layout = std::make_shared<const SheetLayout>(
        WorksheetLayout(binary->Text(), file, *book, sheetIndex, *fonts));
    result.Sheet.Name = XmlName(entry.Part);
    result.Sheet.Skeleton = layout->Head + "<sheetData/>" + layout->Tail;
    // Cell records take 3 to 4 times their bytes as XML.
    result.Sheet.SizeHint = 4 * binary->Text().size() + result.Sheet.Skeleton.size();
    const auto writeCells = [binary, book, fonts, layout, file, sheetIndex](const PieceSink& sink) {
        WriteWorksheet(binary->Text(), file, *book, sheetIndex, *fonts, *layout, sink);
    };
    // Written on the reader's own thread, piece by piece as it reads them: decoding the
    // records costs less than handing the pieces to a thread of their own on a busy machine.
    result.Sheet.Write = writeCells;
    return result;
}

xlsx::Package::Parts XlsbWorkbook::PackageParts(std::size_t i) {
    Parts parts = MakeParts(i);
    std::string sheet;
    parts.Sheet.Write([&sheet](std::string_view piece) { sheet += piece; });
    parts.Held.emplace_back(parts.Sheet.Name, std::move(sheet));
    return std::move(parts.Held);
}

XlsbWorkbook::Texts XlsbWorkbook::Worksheet(std::size_t i, const Progress& progress,
                                            const xlsx::TextSink* sink) {
    Parts parts = MakeParts(i);
    std::vector<xlsx::Package::WrittenPart> written;
    written.push_back(std::move(parts.Sheet));
    xlsx::XlsxWorkbook package(
        xlsx::Package::FromParts(std::move(parts.Held), mPackage.FileName(), std::move(written)));
    // The package holds only the worksheet asked for: it is the package's first.
    Texts texts;
    texts.Sheet = package.Worksheet(0, progress, sink);
    texts.Styles = package.StylesText() + texts.Sheet.MergedStyles;
    return texts;
}

} // namespace vellorin::xlsb
