#include "WorkbookFormats.h"

#include "CompoundFile.h"
#include "Package.h"

#include <array>

namespace vellorin {

namespace {

constexpr std::array kFormats{
    WorkbookFormat{"zip package", &xlsx::Package::LooksLikeZip, &OpenZipPackage},
    WorkbookFormat{"compound file", &xls::CompoundFile::LooksLikeCompoundFile, &OpenCompoundFile},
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
