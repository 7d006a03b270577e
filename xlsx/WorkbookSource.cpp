#include "WorkbookSource.h"

#include "FileText.h"
#include "Package.h"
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
    return texts;
}

WorkbookSource::SheetTexts WorkbookSource::TakeSheet(std::size_t i) {
    if (mImpl->Package) {
        return Sheet(i);
    }
    SheetTexts texts;
    const SheetRange range = mImpl->Ranges.at(i);
    texts.Styles = std::string(FindStyles(mImpl->Text));
    texts.Sheet = std::move(mImpl->Text);
    texts.Sheet.resize(range.End);
    texts.Sheet.erase(0, range.Begin);
    mImpl->Ranges.clear();
    return texts;
}

} // namespace vellorin
