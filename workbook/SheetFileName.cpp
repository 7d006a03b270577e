#include "SheetFileName.h"

namespace vellorin {

namespace {

// Far below the 255 bytes of a name on the usual file systems, with room for the number
// and the extension.
constexpr std::size_t MaxNameBytes = 200;

bool Unfit(unsigned char c) {
    return c < 0x20 || c == 0x7F ||
           std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::string SheetFileName(std::size_t number, std::string_view name, std::string_view extension) {
    std::string cleaned;
    for (const char c : name) {
        cleaned += Unfit(static_cast<unsigned char>(c)) ? '_' : c;
    }
    if (cleaned.size() > MaxNameBytes) {
        std::size_t cut = MaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(cleaned[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        cleaned.resize(cut);
    }
    return std::to_string(number) + "-" + cleaned + "." + std::string(extension);
}

} // namespace vellorin
