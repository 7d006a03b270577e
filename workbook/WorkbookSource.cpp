#include "WorkbookSource.h"

#include "FileText.h"
#include "PackageLosses.h"
#include "TWorksheet.h"
#include "TagReader.h"
#include "TextOps.h"
#include "TextOut.h"
#include "WorkbookFormats.h"
#include "WorkbookScan.h"
#include "WorkbookText.h"

#include <functional>
#include <stdexcept>
#include <string_view>

namespace vellorin {

namespace {

// The workbook-level names of a 2003 text (those before its first worksheet), as written.
std::vector<std::pair<std::string, std::string>> WorkbookNames(std::string_view head) {
    std::vector<std::pair<std::string, std::string>> names;
    constexpr std::string_view open = "<NamedRange";
    for (std::size_t at = head.find(open); at != std::string_view::npos;
         at = head.find(open, at + open.size())) {
        const std::size_t end = head.find('>', at);
        const std::string_view tag =
            head.substr(at, end == std::string_view::npos ? head.size() - at : end - at);
        names.emplace_back(PairValue(tag, "ss:Name"), PairValue(tag, "ss:RefersTo"));
    }
    return names;
}

} // namespace

struct WorkbookSource::Impl {
    std::string FileName;
    // 2003 text
    std::string Text;
    std::vector<SheetRange> Ranges;
    // any other format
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
    return FormatOf(bytes) == nullptr;
}

WorkbookSource WorkbookSource::Open(std::string bytes, const std::string& fileName,
                                    const Progress& progress) {
    if (const WorkbookFormat* format = FormatOf(bytes)) {
        return OpenFormat(*format, FileBytes::FromString(std::move(bytes)), fileName);
    }
    WorkbookSource source;
    source.mImpl->FileName = fileName;
    source.mImpl->Text = WorkbookTextFromBytes(std::move(bytes));
    NormaliseWorkbookTextInPlace(source.mImpl->Text,
                                 ProgressOfBytes(progress, source.mImpl->Text.size()));
    source.IndexText();
    return source;
}

WorkbookSource WorkbookSource::OpenFormat(const WorkbookFormat& format, FileBytes bytes,
                                          const std::string& fileName) {
    WorkbookSource source;
    source.mImpl->FileName = fileName;
    NamingTheFile(fileName, [&] {
        source.mImpl->Reader = format.Open(std::move(bytes), fileName);
        source.mNames = source.mImpl->Reader->SheetNames();
        return 0;
    });
    return source;
}

WorkbookSource WorkbookSource::Open(FileBytes bytes, const std::string& fileName,
                                    const Progress& progress) {
    const std::string_view view = bytes.View();
    // A package is read where its bytes lie, mapped or not.
    if (const WorkbookFormat* format = FormatOf(view)) {
        return OpenFormat(*format, std::move(bytes), fileName);
    }
    // Bytes read from a stream are already in memory of their own: normalised where they
    // are, they need no second buffer.
    if (!bytes.IsMapped() || !IsSpreadsheetText(view) || !IsTakenUnchanged(view)) {
        return Open(bytes.TakeString(), fileName, progress);
    }
    WorkbookSource source;
    source.mImpl->FileName = fileName;
    const std::function<void(std::size_t)> told = ProgressOfBytes(progress, view.size());
    source.mImpl->Text = NormaliseWorkbookText(view, [&bytes, &told](std::size_t consumed) {
        bytes.Release(consumed);
        if (told) {
            told(consumed);
        }
    });
    {
        const FileBytes spent = std::move(bytes); // unmapped now, before the parse needs room
    }
    source.IndexText();
    return source;
}

std::vector<std::string> WorkbookSource::SheetNamesOf(FileBytes bytes,
                                                      const std::string& fileName) {
    const std::string_view view = bytes.View();
    if (!IsSpreadsheetText(view) || !IsTakenUnchanged(view)) {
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

bool WorkbookSource::IsPackage() const {
    return mImpl->Reader != nullptr;
}

WorkbookSource::SheetTexts WorkbookSource::Sheet(std::size_t i, const Progress& progress) {
    if (mImpl->Reader) {
        if (i >= mNames.size()) {
            throw std::out_of_range("no worksheet " + std::to_string(i));
        }
        return NamingTheFile(mImpl->FileName, [&] { return mImpl->Reader->Sheet(i, progress); });
    }
    SheetTexts texts;
    const std::string_view text = mImpl->Text;
    const SheetRange range = mImpl->Ranges.at(i);
    texts.Styles = std::string(FindStyles(text));
    texts.Sheet = std::string(text.substr(range.Begin, range.End - range.Begin));
    NoteNamesOfSheet(i, texts.PackageLosses);
    return texts;
}

void WorkbookSource::NoteNamesOfSheet(std::size_t i, LossReport& losses) const {
    losses.Add(WorkbookNamesOf(mImpl->Text, mNames.at(i)));
}

LossReport WorkbookNamesOf(std::string_view text, std::string_view sheetName) {
    // Workbook-level names stand before the first worksheet.
    const std::string_view head = text.substr(0, FindNoCase(text, "<Worksheet"));
    LossReport losses;
    xlsx::NoteWorkbookNames(WorkbookNames(head), xlsx::Escaped(sheetName), losses);
    return losses;
}

WorkbookSource::SheetTexts WorkbookSource::TakeSheet(std::size_t i, const Progress& progress) {
    if (mImpl->Reader) {
        return Sheet(i, progress);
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

void WorkbookSource::ConvertSheetInto(std::size_t i, TWorksheet& worksheet,
                                      const Progress& progress) {
    if (!mImpl->Reader) {
        SheetTexts texts = TakeSheet(i);
        worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles), progress);
        return;
    }
    if (i >= mNames.size()) {
        throw std::out_of_range("no worksheet " + std::to_string(i));
    }
    NamingTheFile(mImpl->FileName, [&] { mImpl->Reader->ConvertSheet(i, worksheet, progress); });
}

void WorkbookSource::WriteWorkbookText(const std::function<void(std::string_view)>& write,
                                       const Progress& progress) {
    if (mImpl->Reader) {
        NamingTheFile(mImpl->FileName, [&] {
            mImpl->Reader->WriteWorkbookText(write, progress);
            return 0;
        });
        return;
    }
    // A 2003 text is that document already; normalised, it converts as it did. It is held
    // in UTF-8 now, whatever encoding its declaration named.
    std::string_view text = mImpl->Text;
    if (text.starts_with("<?xml")) {
        const std::size_t end = text.find("?>");
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
        write("<?xml version=\"1.0\"?>\n");
    }
    write(text);
    write("\n");
}

void FormatReader::WriteWorkbookText(const std::function<void(std::string_view)>& write,
                                     const Progress& progress) {
    WorkbookTextWriter text;
    const std::size_t count = SheetNames().size();
    for (std::size_t i = 0; i < count; ++i) {
        const double share = 1.0 / static_cast<double>(count);
        SheetTexts texts = Sheet(i, StepOf(progress, share * static_cast<double>(i),
                                           share * static_cast<double>(i + 1)));
        if (i == 0) {
            text.SetStyles(std::move(texts.Styles));
        }
        text.BeginSheet();
        text.SheetPiece(texts.Sheet);
        text.EndSheet({});
    }
    text.WriteTo(write);
}

void FormatReader::ConvertSheet(std::size_t i, TWorksheet& worksheet, const Progress& progress) {
    SheetTexts texts = Sheet(i, progress);
    worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles));
}

} // namespace vellorin
