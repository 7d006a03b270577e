#pragma once
// The one exception the .xls reader throws for bytes it cannot read: its message is a single
// line meant for the user.

#include <stdexcept>
#include <string>

namespace vellorin::xls {

class XlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one line for a workbook that only a password opens.
inline std::string PasswordMessage(const std::string& fileName) {
    return fileName + ": this workbook is protected with a password and cannot be read";
}

// A compound file that holds an encrypted .xlsx package (an "EncryptedPackage" stream at its
// root) rather than a binary workbook.
class EncryptedPackageError : public XlsError {
public:
    using XlsError::XlsError;
};

} // namespace vellorin::xls
