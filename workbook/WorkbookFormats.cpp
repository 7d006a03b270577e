#include "WorkbookFormats.h"

#include "CompoundFile.h"
#include "Package.h"

#include <array>

namespace vellorin {

namespace {

constexpr std::array kFormats{
    WorkbookFormat{"zip package", &xlsx::Package::LooksLikeZip, &OpenZipPackage, nullptr},
    WorkbookFormat{"compound file", &xls::CompoundFile::LooksLikeCompoundFile, &OpenCompoundFile,
                   nullptr},
    // Last: whatever no other format recognises is read as the 2003 text.
    WorkbookFormat{"2003 text", &IsAnyText, &OpenSpreadsheetText, &SpreadsheetTextNames},
};

} // namespace

std::span<const WorkbookFormat> WorkbookFormats() {
    return kFormats;
}

const WorkbookFormat& FormatOf(std::string_view bytes) {
    for (const WorkbookFormat& format : kFormats) {
        if (format.Recognises(bytes)) {
            return format;
        }
    }
    return kFormats.back();
}

bool IsSpreadsheetTextFormat(const WorkbookFormat& format) {
    return &format == &kFormats.back();
}

} // namespace vellorin
