// Compound files: a binary .xls workbook, read by xls/, or an .xlsx package encrypted with a
// password.

#include "WorkbookFormats.h"

#include "WorkbookScan.h"
#include "XlsWorkbook.h"

#include <stdexcept>

namespace vellorin {

namespace {

// Stream names of a compound file are stored in UTF-16.
bool HoldsUtf16Name(std::string_view bytes, std::string_view ascii) {
    std::string wide;
    for (char c : ascii) {
        wide += c;
        wide += '\0';
    }
    return bytes.find(wide) != std::string_view::npos;
}

class XlsReader final : public FormatReader {
public:
    explicit XlsReader(xls::XlsWorkbook workbook) : mWorkbook(std::move(workbook)) {}

    std::vector<std::string> SheetNames() const override {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < mWorkbook.SheetCount(); ++i) {
            names.push_back(WorksheetDisplayName(mWorkbook.WorksheetStartTag(i)));
        }
        return names;
    }

    SheetTexts Sheet(std::size_t i) override {
        xls::XlsWorkbook::Texts translated = mWorkbook.Worksheet(i);
        SheetTexts texts;
        texts.Styles = std::move(translated.Styles);
        texts.Sheet = std::move(translated.Sheet.Text);
        texts.PackageLosses = std::move(translated.Sheet.Losses);
        NormaliseWorkbookTextInPlace(texts.Styles);
        NormaliseWorkbookTextInPlace(texts.Sheet);
        return texts;
    }

private:
    xls::XlsWorkbook mWorkbook;
};

} // namespace

std::unique_ptr<FormatReader> OpenCompoundFile(std::string bytes, const std::string& fileName) {
    if (HoldsUtf16Name(bytes, "EncryptedPackage")) {
        throw std::runtime_error("this workbook is protected by a password; remove the password" +
                                 std::string(SaveAsAdvice));
    }
    return std::make_unique<XlsReader>(xls::XlsWorkbook(std::move(bytes), fileName));
}

} // namespace vellorin
