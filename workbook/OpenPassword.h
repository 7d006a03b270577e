#pragma once
// The password a program's user gave for an encrypted workbook: while it lives, the
// workbooks the constructing thread opens through the door are tried with it instead of the
// readers' own (the built-in password, or the environment's for the command line).

#include <memory>
#include <string>

namespace vellorin {

class OpenPassword {
public:
    explicit OpenPassword(std::string password);
    ~OpenPassword();
    OpenPassword(const OpenPassword&) = delete;
    OpenPassword& operator=(const OpenPassword&) = delete;

    // True when `message` (an error the door threw) says that a password is needed or
    // that the one tried does not open the workbook.
    static bool IsRefusal(const std::string& message);

private:
    struct Scope;
    std::unique_ptr<Scope> mScope;
};

} // namespace vellorin
