#include "WorkbookFormats.h"

#include "Package.h"

#include <array>

namespace vellorin {

namespace {

bool IsCompoundFile(std::string_view bytes) {
    constexpr std::string_view signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return bytes.substr(0, signature.size()) == signature;
}

constexpr std::array kFormats{
    WorkbookFormat{"zip package", &xlsx::Package::LooksLikeZip, &OpenZipPackage},
    WorkbookFormat{"compound file", &IsCompoundFile, &OpenCompoundFile},
};

} // namespace

std::span<const WorkbookFormat> WorkbookFormats() {
    return kFormats;
}

const WorkbookFormat* FormatOf(std::string_view bytes) {
    for (const WorkbookFormat& format : kFormats) {
        if (format.Recognises(bytes)) {
            return &format;
        }
    }
    return nullptr;
}

} // namespace vellorin
