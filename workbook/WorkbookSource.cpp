#include "WorkbookSource.h"

#include "TWorksheet.h"
#include "WorkbookFormats.h"

#include <stdexcept>

namespace vellorin {

struct WorkbookSource::Impl {
    std::string FileName;
    const WorkbookFormat* Format = nullptr;
    std::unique_ptr<FormatReader> Reader;
};

WorkbookSource::WorkbookSource() : mImpl(std::make_unique<Impl>()) {}
WorkbookSource::WorkbookSource(WorkbookSource&&) noexcept = default;
WorkbookSource& WorkbookSource::operator=(WorkbookSource&&) noexcept = default;
WorkbookSource::~WorkbookSource() = default;

namespace {

// Errors from inside a reader name what they could not read; the user also needs the file.
template <typename Work> auto NamingTheFile(const std::string& fileName, Work&& work) {
    try {
        return work();
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        if (message.rfind(fileName + ":", 0) == 0) {
            throw;
        }
        throw std::runtime_error(fileName + ": " + message);
    }
}

} // namespace

bool WorkbookSource::IsSpreadsheetText(std::string_view bytes) {
    return IsSpreadsheetTextFormat(FormatOf(bytes));
}

WorkbookSource WorkbookSource::Open(std::string bytes, const std::string& fileName,
                                    const Progress& progress) {
    return Open(FileBytes::FromString(std::move(bytes)), fileName, progress);
}

WorkbookSource WorkbookSource::Open(FileBytes bytes, const std::string& fileName,
                                    const Progress& progress) {
    const WorkbookFormat& format = FormatOf(bytes.View());
    WorkbookSource source;
    source.mImpl->FileName = fileName;
    source.mImpl->Format = &format;
    NamingTheFile(fileName, [&] {
        source.mImpl->Reader = format.Open(std::move(bytes), fileName, progress);
        source.mNames = source.mImpl->Reader->SheetNames();
        return 0;
    });
    return source;
}

std::vector<std::string> WorkbookSource::SheetNamesOf(FileBytes bytes,
                                                      const std::string& fileName) {
    const WorkbookFormat& format = FormatOf(bytes.View());
    if (format.ListNames == nullptr) {
        return Open(std::move(bytes), fileName).SheetNames();
    }
    return NamingTheFile(fileName, [&] { return format.ListNames(std::move(bytes), fileName); });
}

bool WorkbookSource::IsTranslated() const {
    return !IsSpreadsheetTextFormat(*mImpl->Format);
}

std::size_t WorkbookSource::Checked(std::size_t i) const {
    if (i >= mNames.size()) {
        throw std::out_of_range("no worksheet " + std::to_string(i));
    }
    return i;
}

WorkbookSource::SheetTexts WorkbookSource::Sheet(std::size_t i, const Progress& progress) {
    return NamingTheFile(mImpl->FileName,
                         [&] { return mImpl->Reader->Sheet(Checked(i), progress); });
}

WorkbookSource::SheetTexts WorkbookSource::TakeSheet(std::size_t i, const Progress& progress) {
    return NamingTheFile(mImpl->FileName,
                         [&] { return mImpl->Reader->TakeSheet(Checked(i), progress); });
}

void WorkbookSource::ConvertSheetInto(std::size_t i, TWorksheet& worksheet,
                                      const Progress& progress) {
    NamingTheFile(mImpl->FileName, [&] {
        mImpl->Reader->ConvertSheet(Checked(i), worksheet, progress);
        return 0;
    });
}

void WorkbookSource::ConvertTakenSheetInto(std::size_t i, TWorksheet& worksheet,
                                           const Progress& progress) {
    NamingTheFile(mImpl->FileName, [&] {
        mImpl->Reader->ConvertTakenSheet(Checked(i), worksheet, progress);
        return 0;
    });
}

void FormatReader::ConvertSheet(std::size_t i, TWorksheet& worksheet, const Progress& progress) {
    SheetTexts texts = Sheet(i, progress);
    worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles));
}

} // namespace vellorin
