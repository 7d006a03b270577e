// Fuzz target: arbitrary bytes as a binary .xls workbook (a compound file). Every input either
// converts or gives a one-line error; nothing crashes, hangs or grows without bound.

#include "StreamedCheck.h"
#include "TWorksheet.h"
#include "WorkbookSource.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        vellorin::WorkbookSource source = vellorin::WorkbookSource::Open(
            std::string(reinterpret_cast<const char*>(data), size), "fuzz.xls");
        const std::size_t sheets = source.SheetNames().size();
        for (std::size_t i = 0; i < sheets && i < 4; ++i) {
            vellorin::WorkbookSource::SheetTexts texts = source.Sheet(i);
            vellorin::TWorksheet worksheet;
            worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles));
            const std::string code = worksheet.SourceCode();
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
