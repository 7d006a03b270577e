// Fuzz target: arbitrary bytes as a binary workbook package (.xlsb). Every input either
// converts or gives a one-line error; nothing crashes, hangs or grows without bound.
//
// An input starting "PK" is a whole package, opened by the front door. Any other input is
// the binary parts of one, joined by "\n--part--\n" (workbook, styles, shared strings, a
// worksheet, its comments), put into a package of parts in memory: mutations then reach
// the records themselves instead of breaking the zip's checksums.

#include "Package.h"
#include "TWorksheet.h"
#include "TextOps.h"
#include "WorkbookScan.h"
#include "WorkbookSource.h"
#include "XlsbWorkbook.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string Relationships(std::string_view body) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
           "relationships\">" +
           std::string(body) + "</Relationships>";
}

std::string Relationship(std::string_view id, std::string_view type, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(kRelationships) +
           std::string(type) + "\" Target=\"" + std::string(target) + "\"/>";
}

vellorin::xlsx::Package PackageOfParts(std::string_view input) {
    constexpr std::string_view separator = "\n--part--\n";
    constexpr std::array<std::string_view, 5> names = {
        "xl/workbook.bin", "xl/styles.bin", "xl/sharedStrings.bin", "xl/worksheets/sheet1.bin",
        "xl/comments1.bin"};
    vellorin::xlsx::Package::Parts parts;
    for (std::string_view name : names) {
        const std::size_t end = input.find(separator);
        parts.emplace_back(std::string(name), std::string(input.substr(0, end)));
        if (end == std::string_view::npos) {
            break;
        }
        input.remove_prefix(end + separator.size());
    }
    parts.emplace_back("_rels/.rels",
                       Relationships(Relationship("rId1", "officeDocument", "xl/workbook.bin")));
    parts.emplace_back("xl/_rels/workbook.bin.rels",
                       Relationships(Relationship("rId1", "worksheet", "worksheets/sheet1.bin") +
                                     Relationship("rId2", "worksheet", "worksheets/sheet1.bin") +
                                     Relationship("rS", "styles", "styles.bin") +
                                     Relationship("rT", "sharedStrings", "sharedStrings.bin")));
    parts.emplace_back("xl/worksheets/_rels/sheet1.bin.rels",
                       Relationships(Relationship("rC", "comments", "../comments1.bin")));
    return vellorin::xlsx::Package::FromParts(std::move(parts), "fuzz.xlsb");
}

void Convert(std::string sheet, std::string styles) {
    vellorin::NormaliseWorkbookTextInPlace(sheet);
    vellorin::NormaliseWorkbookTextInPlace(styles);
    const bool utf8 = vellorin::IsValidUtf8(sheet) && vellorin::IsValidUtf8(styles);
    vellorin::TWorksheet worksheet;
    worksheet.Convert(std::move(sheet), std::move(styles));
    if (utf8 && !vellorin::IsValidUtf8(worksheet.SourceCode())) {
        __builtin_trap(); // UTF-8 texts give a UTF-8 source
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        if (input.starts_with("PK")) {
            vellorin::WorkbookSource source =
                vellorin::WorkbookSource::Open(std::string(input), "fuzz.xlsb");
            for (std::size_t i = 0; i < source.SheetNames().size() && i < 4; ++i) {
                vellorin::WorkbookSource::SheetTexts texts = source.Sheet(i);
                Convert(std::move(texts.Sheet), std::move(texts.Styles));
            }
        } else {
            vellorin::xlsb::XlsbWorkbook workbook(PackageOfParts(input));
            for (std::size_t i = 0; i < workbook.SheetCount() && i < 2; ++i) {
                (void)workbook.WorksheetStartTag(i);
                vellorin::xlsb::XlsbWorkbook::Texts texts = workbook.Worksheet(i);
                Convert(std::move(texts.Sheet.Text), std::move(texts.Styles));
            }
        }
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        if (message.find('\n') != std::string::npos) {
            __builtin_trap(); // errors are one line
        }
    }
    return 0;
}
