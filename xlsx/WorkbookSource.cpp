#include "WorkbookSource.h"

#include "FileText.h"
#include "Package.h"
#include "PackageLosses.h"
#include "TextOut.h"
#include "WorkbookScan.h"
#include "XlsxError.h"
#include "XlsxWorkbook.h"

#include <optional>
#include <stdexcept>
#include <string_view>

namespace vellorin {

namespace {

bool IsCompoundFile(std::string_view bytes) {
    constexpr std::string_view signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return bytes.substr(0, signature.size()) == signature;
}

bool HoldsUtf16Name(std::string_view bytes, std::string_view ascii) {
    std::string wide;
    for (char c : ascii) {
        wide += c;
        wide += '\0';
    }
    return bytes.find(wide) != std::string_view::npos;
}

std::string SaveAsAdvice() {
    return "; save it as .xlsx or XML Spreadsheet 2003 and open that";
}

// The value of attribute `name` in a start tag's text, as written (still escaped).
std::string_view AttributeText(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos;
         at = tag.find(name, at + 1)) {
        const std::size_t equals = at + name.size();
        if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n') ||
            equals + 1 >= tag.size() || tag[equals] != '=') {
            continue;
        }
        const char quote = tag[equals + 1];
        const std::size_t close = tag.find(quote, equals + 2);
        if ((quote != '"' && quote != '\'') || close == std::string_view::npos) {
            return {};
        }
        return tag.substr(equals + 2, close - equals - 2);
    }
    return {};
}

// The workbook-level names of a 2003 text (those before its first worksheet), as written.
std::vector<std::pair<std::string, std::string>> WorkbookNames(std::string_view head) {
    std::vector<std::pair<std::string, std::string>> names;
    constexpr std::string_view open = "<NamedRange";
    for (std::size_t at = head.find(open); at != std::string_view::npos;
         at = head.find(open, at + open.size())) {
        const std::size_t end = head.find('>', at);
        const std::string_view tag =
            head.substr(at, end == std::string_view::npos ? head.size() - at : end - at);
        names.emplace_back(AttributeText(tag, "ss:Name"), AttributeText(tag, "ss:RefersTo"));
    }
    return names;
}

} // namespace

struct WorkbookSource::Impl {
    std::string FileName;
    // 2003 text
    std::string Text;
    std::vector<SheetRange> Ranges;
    // .xlsx
    std::optional<xlsx::XlsxWorkbook> Package;
};

WorkbookSource::WorkbookSource() : mImpl(std::make_unique<Impl>()) {}
WorkbookSource::WorkbookSource(WorkbookSource&&) noexcept = default;
WorkbookSource& WorkbookSource::operator=(WorkbookSource&&) noexcept = default;
WorkbookSource::~WorkbookSource() = default;

namespace {

// Errors from inside a package name its part; the user also needs the file.
template <typename Work> auto NamingTheFile(const std::string& fileName, Work&& work) {
    try {
        return work();
    } catch (const xlsx::XlsxError& e) {
        const std::string message = e.what();
        if (message.rfind(fileName + ":", 0) == 0) {
            throw;
        }
        throw xlsx::XlsxError(fileName + ": " + message);
    }
}

} // namespace

WorkbookSource WorkbookSource::Open(std::string bytes, const std::string& fileName) {
    return NamingTheFile(fileName, [&] { return OpenUnnamed(std::move(bytes), fileName); });
}

WorkbookSource WorkbookSource::Open(FileBytes bytes, const std::string& fileName) {
    const std::string_view view = bytes.View();
    // Bytes read from a stream are already in memory of their own: normalised where they
    // are, they need no second buffer.
    if (!bytes.IsMapped() || IsCompoundFile(view) || xlsx::Package::LooksLikeZip(view) ||
        !IsTakenUnchanged(view)) {
        return Open(bytes.TakeString(), fileName);
    }
    WorkbookSource source;
    source.mImpl->FileName = fileName;
    source.mImpl->Text =
        NormaliseWorkbookText(view, [&bytes](std::size_t consumed) { bytes.Release(consumed); });
    {
        const FileBytes spent = std::move(bytes); // unmapped now, before the parse needs room
    }
    source.IndexText();
    return source;
}

std::vector<std::string> WorkbookSource::SheetNamesOf(FileBytes bytes,
                                                      const std::string& fileName) {
    const std::string_view view = bytes.View();
    if (IsCompoundFile(view) || xlsx::Package::LooksLikeZip(view) || !IsTakenUnchanged(view)) {
        return Open(std::move(bytes), fileName).SheetNames();
    }
    return WorksheetNamesOfRawText(view);
}

void WorkbookSource::IndexText() {
    mImpl->Ranges = FindWorksheets(mImpl->Text);
    const std::string_view text = mImpl->Text;
    for (const SheetRange& range : mImpl->Ranges) {
        mNames.push_back(WorksheetDisplayName(text.substr(range.Begin, range.End - range.Begin)));
    }
}

WorkbookSource WorkbookSource::OpenUnnamed(std::string bytes, const std::string& fileName) {
    WorkbookSource source;
    source.mImpl->FileName = fileName;
    if (IsCompoundFile(bytes)) {
        if (HoldsUtf16Name(bytes, "EncryptedPackage")) {
            throw std::runtime_error(
                fileName + ": this workbook is protected by a password; remove the password" +
                SaveAsAdvice());
        }
        throw std::runtime_error(fileName + ": this is a binary Excel workbook (.xls)" +
                                 SaveAsAdvice());
    }
    if (xlsx::Package::LooksLikeZip(bytes)) {
        xlsx::Package package(std::move(bytes), fileName);
        if (package.Has("mimetype") && !package.Has("[Content_Types].xml")) {
            throw std::runtime_error(fileName + ": this is an OpenDocument spreadsheet (.ods)" +
                                     SaveAsAdvice());
        }
        source.mImpl->Package.emplace(std::move(package));
        const xlsx::XlsxWorkbook& workbook = *source.mImpl->Package;
        for (std::size_t i = 0; i < workbook.SheetCount(); ++i) {
            source.mNames.push_back(WorksheetDisplayName(workbook.WorksheetStartTag(i)));
        }
        return source;
    }
    source.mImpl->Text = WorkbookTextFromBytes(std::move(bytes));
    NormaliseWorkbookTextInPlace(source.mImpl->Text);
    source.IndexText();
    return source;
}

bool WorkbookSource::IsPackage() const {
    return mImpl->Package.has_value();
}

WorkbookSource::SheetTexts WorkbookSource::Sheet(std::size_t i) {
    SheetTexts texts;
    if (mImpl->Package) {
        NamingTheFile(mImpl->FileName, [&] {
            xlsx::TranslatedWorksheet sheet = mImpl->Package->Worksheet(i);
            texts.Styles = mImpl->Package->StylesText() + sheet.MergedStyles;
            texts.Sheet = std::move(sheet.Text);
            texts.PackageLosses = std::move(sheet.Losses);
            return 0;
        });
        NormaliseWorkbookTextInPlace(texts.Styles);
        NormaliseWorkbookTextInPlace(texts.Sheet);
        return texts;
    }
    const std::string_view text = mImpl->Text;
    const SheetRange range = mImpl->Ranges.at(i);
    texts.Styles = std::string(FindStyles(text));
    texts.Sheet = std::string(text.substr(range.Begin, range.End - range.Begin));
    NoteNamesOfSheet(i, texts.PackageLosses);
    return texts;
}

void WorkbookSource::NoteNamesOfSheet(std::size_t i, LossReport& losses) const {
    const std::string_view head =
        std::string_view(mImpl->Text).substr(0, mImpl->Ranges.front().Begin);
    xlsx::NoteWorkbookNames(WorkbookNames(head), xlsx::Escaped(mNames.at(i)), losses);
}

WorkbookSource::SheetTexts WorkbookSource::TakeSheet(std::size_t i) {
    if (mImpl->Package) {
        return Sheet(i);
    }
    SheetTexts texts;
    const SheetRange range = mImpl->Ranges.at(i);
    NoteNamesOfSheet(i, texts.PackageLosses);
    texts.Styles = std::string(FindStyles(mImpl->Text));
    texts.Sheet = std::move(mImpl->Text);
    texts.Sheet.resize(range.End);
    texts.Sheet.erase(0, range.Begin);
    mImpl->Ranges.clear();
    return texts;
}

} // namespace vellorin
