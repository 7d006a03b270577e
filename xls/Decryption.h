#pragma once
// Workbooks encrypted with RC4, as Excel encrypts them when it saves a workbook with a
// password to open: the plain RC4 kind (MD5 keys) and the RC4 CryptoAPI kind (SHA-1 keys).
// Excel opens without asking those saved with its built-in password, which is the one tried
// here (see WorkbookPassword).

#include "CompoundFile.h"

#include <optional>
#include <string>

namespace vellorin::xls {

// The password tried on an encrypted workbook, as UTF-8: the one a PasswordScope of the calling
// thread gives, else VELLORIN_XLS_PASSWORD when it is set (empty: no password), otherwise the
// built-in password Excel tries before it asks for one.
std::string WorkbookPassword();

// While it lives, the workbooks the constructing thread opens are tried with `password` (a
// program that asked its user for one), whatever the environment says.
class PasswordScope {
public:
    explicit PasswordScope(std::string password);
    ~PasswordScope();
    PasswordScope(const PasswordScope&) = delete;
    PasswordScope& operator=(const PasswordScope&) = delete;

private:
    std::optional<std::string> mBefore;
};

// The whole workbook stream of `file`, decrypted, when its globals begin with a FILEPASS
// record (after the BOF and any WRITEPROTECT); nullopt when they do not. Throws XlsError (one
// line naming `fileName`, never the password) when the encryption is of another kind, the
// password does not open it, or its FILEPASS record is damaged. The stream is read once and
// decrypted record by record, in order.
std::optional<std::string> DecryptedWorkbookStream(const CompoundFile& file,
                                                   const std::string& fileName);

} // namespace vellorin::xls
