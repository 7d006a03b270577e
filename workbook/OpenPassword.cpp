#include "OpenPassword.h"

#include "Decryption.h"
#include "XlsError.h"

namespace vellorin {

struct OpenPassword::Scope {
    explicit Scope(std::string password) : Password(std::move(password)) {}
    xls::PasswordScope Password;
};

OpenPassword::OpenPassword(std::string password)
    : mScope(std::make_unique<Scope>(std::move(password))) {}

OpenPassword::~OpenPassword() = default;

bool OpenPassword::IsRefusal(const std::string& message) {
    // The one line the .xls reader gives for every workbook only a password opens.
    const std::string refusal = xls::PasswordMessage("");
    return message.find(refusal.substr(2)) != std::string::npos;
}

} // namespace vellorin
