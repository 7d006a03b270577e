// The Excel 2003 XML Spreadsheet text: the shape every other format is read as, kept as it
// is (normalised once) and cut into worksheets where they lie.

#include "WorkbookFormats.h"

#include "FileText.h"
#include "PackageLosses.h"
#include "TWorksheet.h"
#include "TagReader.h"
#include "TextOps.h"
#include "WorkbookScan.h"
#include "WorkbookSource.h"
#include "XmlEscape.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace vellorin {

namespace {

// The workbook-level names of a 2003 text (those before its first worksheet), as written.
std::vector<std::pair<std::string, std::string>> WorkbookNames(std::string_view head) {
    std::vector<std::pair<std::string, std::string>> names;
    constexpr std::string_view open = "<NamedRange";
    for (std::size_t at = head.find(open); at != std::string_view::npos;
         at = head.find(open, at + open.size())) {
        const std::string_view tag = TagAt(head, at);
        names.emplace_back(PairValue(tag, "ss:Name"), PairValue(tag, "ss:RefersTo"));
    }
    return names;
}

class SpreadsheetTextReader final : public FormatReader {
public:
    explicit SpreadsheetTextReader(std::string normalised) : mText(std::move(normalised)) {
        mRanges = FindWorksheets(mText);
        const std::string_view text = mText;
        for (const SheetRange& range : mRanges) {
            mNames.push_back(
                WorksheetDisplayName(text.substr(range.Begin, range.End - range.Begin)));
        }
    }

    std::vector<std::string> SheetNames() const override { return mNames; }

    SheetTexts Sheet(std::size_t i, const Progress&) override {
        const std::string_view text = mText;
        const SheetRange range = RangeOf(i);
        SheetTexts texts;
        texts.Styles = std::string(FindStyles(text));
        texts.Sheet = std::string(text.substr(range.Begin, range.End - range.Begin));
        texts.PackageLosses = WorkbookNamesOf(text, mNames[i]);
        return texts;
    }

    // The worksheet is cut out of the whole text in place, so a huge one is never held twice.
    SheetTexts TakeSheet(std::size_t i, const Progress&) override {
        const SheetRange range = RangeOf(i);
        SheetTexts texts;
        texts.PackageLosses = WorkbookNamesOf(mText, mNames[i]);
        texts.Styles = std::string(FindStyles(mText));
        texts.Sheet = std::move(mText);
        texts.Sheet.resize(range.End);
        texts.Sheet.erase(0, range.Begin);
        mText.clear();
        mRanges.clear();
        return texts;
    }

    void ConvertSheet(std::size_t i, TWorksheet& worksheet, const Progress& progress) override {
        SheetTexts texts = Sheet(i, progress);
        worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles), progress);
    }

    void ConvertTakenSheet(std::size_t i, TWorksheet& worksheet,
                           const Progress& progress) override {
        SheetTexts texts = TakeSheet(i, progress);
        worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles), progress);
    }

private:
    SheetRange RangeOf(std::size_t i) const {
        if (i >= mRanges.size()) {
            throw std::out_of_range(mRanges.empty() && !mNames.empty()
                                        ? "the workbook's text was already given up"
                                        : "no worksheet " + std::to_string(i));
        }
        return mRanges[i];
    }

    std::string mText; // normalised
    std::vector<SheetRange> mRanges;
    std::vector<std::string> mNames;
};

} // namespace

bool IsAnyText(std::string_view) {
    return true;
}

std::unique_ptr<FormatReader> OpenSpreadsheetText(FileBytes bytes, const std::string&,
                                                  const Progress& progress) {
    const std::string_view view = bytes.View();
    // Bytes read from a stream are already in memory of their own: normalised where they
    // are, they need no second buffer. A mapped file is normalised straight out of the
    // mapping into the one buffer it is kept in, handing the mapping back as that goes on.
    if (!bytes.IsMapped() || !IsTakenUnchanged(view)) {
        std::string text = WorkbookTextFromBytes(bytes.TakeString());
        NormaliseWorkbookTextInPlace(text, ProgressOfBytes(progress, text.size()));
        return std::make_unique<SpreadsheetTextReader>(std::move(text));
    }
    const std::function<void(std::size_t)> told = ProgressOfBytes(progress, view.size());
    std::string text = NormaliseWorkbookText(view, [&bytes, &told](std::size_t consumed) {
        bytes.Release(consumed);
        if (told) {
            told(consumed);
        }
    });
    {
        const FileBytes spent = std::move(bytes); // unmapped now, before the parse needs room
    }
    return std::make_unique<SpreadsheetTextReader>(std::move(text));
}

std::vector<std::string> SpreadsheetTextNames(FileBytes bytes, const std::string& fileName) {
    const std::string_view view = bytes.View();
    if (!IsTakenUnchanged(view)) {
        return OpenSpreadsheetText(std::move(bytes), fileName, {})->SheetNames();
    }
    return WorksheetNamesOfRawText(view);
}

LossReport WorkbookNamesOf(std::string_view text, std::string_view sheetName) {
    // Workbook-level names stand before the first worksheet.
    const std::string_view head = text.substr(0, FindNoCase(text, "<Worksheet"));
    LossReport losses;
    xlsx::NoteWorkbookNames(WorkbookNames(head), XmlEscaped(sheetName, XmlEscaping::Text), losses);
    return losses;
}

} // namespace vellorin
