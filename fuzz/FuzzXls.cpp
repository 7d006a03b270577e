// Fuzz target: arbitrary bytes as a binary .xls workbook. Every input either converts or
// gives a one-line error; nothing crashes, hangs or grows without bound.

#include "TWorksheet.h"
#include "WorkbookScan.h"
#include "XlsWorkbook.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        vellorin::xls::XlsWorkbook workbook(std::string(reinterpret_cast<const char*>(data), size),
                                            "fuzz.xls");
        for (std::size_t i = 0; i < workbook.SheetCount() && i < 4; ++i) {
            (void)workbook.WorksheetStartTag(i);
            vellorin::xls::XlsWorkbook::Texts texts = workbook.Worksheet(i);
            vellorin::NormaliseWorkbookTextInPlace(texts.Styles);
            vellorin::NormaliseWorkbookTextInPlace(texts.Sheet.Text);
            vellorin::TWorksheet worksheet;
            worksheet.Convert(std::move(texts.Sheet.Text), std::move(texts.Styles));
            (void)worksheet.SourceCode();
        }
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        if (message.find('\n') != std::string::npos) {
            __builtin_trap(); // errors are one line
        }
    }
    return 0;
}
