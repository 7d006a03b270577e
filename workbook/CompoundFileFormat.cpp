// Compound files: a binary .xls workbook, or an .xlsx package encrypted with a password.

#include "WorkbookFormats.h"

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

} // namespace

std::unique_ptr<FormatReader> OpenCompoundFile(std::string bytes, const std::string&) {
    if (HoldsUtf16Name(bytes, "EncryptedPackage")) {
        throw std::runtime_error("this workbook is protected by a password; remove the password" +
                                 std::string(SaveAsAdvice));
    }
    throw std::runtime_error("this is a binary Excel workbook (.xls)" + std::string(SaveAsAdvice));
}

} // namespace vellorin
