// Compound files: a binary .xls workbook, read by xls/, or an .xlsx package encrypted with a
// password.

#include "WorkbookFormats.h"

#include "TranslatingReader.h"
#include "XlsError.h"
#include "XlsWorkbook.h"

#include <stdexcept>

namespace vellorin {

namespace {

Translation TranslateXls(xls::XlsWorkbook& workbook, std::size_t i, const Progress& progress,
                         const xlsx::TextSink* sink) {
    xls::XlsWorkbook::Texts texts = workbook.Worksheet(i, progress, sink);
    return {std::move(texts.Styles), std::move(texts.Sheet)};
}

} // namespace

std::unique_ptr<FormatReader> OpenCompoundFile(FileBytes bytes, const std::string& fileName,
                                               const Progress&) {
    try {
        return std::make_unique<TranslatingReader<xls::XlsWorkbook, TranslateXls>>(
            xls::XlsWorkbook(std::move(bytes), fileName));
    } catch (const xls::EncryptedPackageError&) {
        // Its root directory holds an encrypted .xlsx package, which the user can open
        // in Excel and save without the password.
        throw std::runtime_error("this workbook is protected by a password; remove the password" +
                                 std::string(SaveAsAdvice));
    }
}

} // namespace vellorin
