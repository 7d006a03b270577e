// Zip packages: the .xlsx family, read by xlsx/; an OpenDocument spreadsheet is named and
// refused.

#include "WorkbookFormats.h"

#include "Package.h"
#include "WorkbookScan.h"
#include "XlsxWorkbook.h"

#include <stdexcept>

namespace vellorin {

namespace {

class XlsxReader final : public FormatReader {
public:
    explicit XlsxReader(xlsx::Package package) : mWorkbook(std::move(package)) {}

    std::vector<std::string> SheetNames() const override {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < mWorkbook.SheetCount(); ++i) {
            names.push_back(WorksheetDisplayName(mWorkbook.WorksheetStartTag(i)));
        }
        return names;
    }

    SheetTexts Sheet(std::size_t i) override {
        xlsx::TranslatedWorksheet sheet = mWorkbook.Worksheet(i);
        SheetTexts texts;
        texts.Styles = mWorkbook.StylesText() + sheet.MergedStyles;
        texts.Sheet = std::move(sheet.Text);
        texts.PackageLosses = std::move(sheet.Losses);
        NormaliseWorkbookTextInPlace(texts.Styles);
        NormaliseWorkbookTextInPlace(texts.Sheet);
        return texts;
    }

private:
    xlsx::XlsxWorkbook mWorkbook;
};

} // namespace

std::unique_ptr<FormatReader> OpenZipPackage(std::string bytes, const std::string& fileName) {
    xlsx::Package package(std::move(bytes), fileName);
    if (package.Has("mimetype") && !package.Has("[Content_Types].xml")) {
        throw std::runtime_error("this is an OpenDocument spreadsheet (.ods)" +
                                 std::string(SaveAsAdvice));
    }
    return std::make_unique<XlsxReader>(std::move(package));
}

} // namespace vellorin
