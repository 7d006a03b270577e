// Fuzz target: arbitrary bytes as an .xlsx package. Every input either converts or gives a
// one-line error; nothing crashes, hangs or grows without bound.

#include "StreamedCheck.h"
#include "TWorksheet.h"
#include "TextOps.h"
#include "TextOut.h"
#include "WorkbookSource.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// The value forms a package's cells carry, read from the first bytes of the input as text.
void ReadValueForms(std::string_view text) {
    text = text.substr(0, 256);
    (void)vellorin::xlsx::DecodedEscapes(text);
    (void)vellorin::xlsx::IsoDateTimeText(text);
    if (const auto number = vellorin::xlsx::ParseNumber(text)) {
        if (vellorin::xlsx::ExcelNumberText(text, *number).size() > 32) {
            __builtin_trap(); // no spelling is longer than 17 digits, sign, point, exponent
        }
        (void)vellorin::xlsx::ExcelDateTimeText(*number, false);
        (void)vellorin::xlsx::ExcelDateTimeText(*number, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadValueForms(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        vellorin::WorkbookSource source = vellorin::WorkbookSource::Open(
            std::string(reinterpret_cast<const char*>(data), size), "fuzz.xlsx");
        const std::size_t sheets = source.SheetNames().size();
        for (std::size_t i = 0; i < sheets && i < 4; ++i) {
            vellorin::WorkbookSource::SheetTexts texts = source.Sheet(i);
            const bool utf8 =
                vellorin::IsValidUtf8(texts.Sheet) && vellorin::IsValidUtf8(texts.Styles);
            vellorin::TWorksheet worksheet;
            worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles));
            const std::string code = worksheet.SourceCode();
            if (utf8 && !vellorin::IsValidUtf8(code)) {
                __builtin_trap(); // UTF-8 texts give a UTF-8 source
            }
            if (i == 0) {
                vellorin::fuzz::CheckConvertedAsItComes(source, i, code);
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
