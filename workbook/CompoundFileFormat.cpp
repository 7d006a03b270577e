// Compound files: a binary .xls workbook, read by xls/, or an .xlsx package encrypted with a
// password.

#include "WorkbookFormats.h"

#include "TranslatingReader.h"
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

Translation TranslateXls(xls::XlsWorkbook& workbook, std::size_t i, const Progress& progress) {
    xls::XlsWorkbook::Texts texts = workbook.Worksheet(i, progress);
    return {std::move(texts.Styles), std::move(texts.Sheet)};
}

} // namespace

std::unique_ptr<FormatReader> OpenCompoundFile(FileBytes file, const std::string& fileName) {
    std::string bytes = file.TakeString();
    if (HoldsUtf16Name(bytes, "EncryptedPackage")) {
        throw std::runtime_error("this workbook is protected by a password; remove the password" +
                                 std::string(SaveAsAdvice));
    }
    return std::make_unique<TranslatingReader<xls::XlsWorkbook, TranslateXls>>(
        xls::XlsWorkbook(std::move(bytes), fileName));
}

} // namespace vellorin
