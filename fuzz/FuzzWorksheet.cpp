// Fuzz target: arbitrary bytes as a worksheet text and a styles text, handed to TWorksheet
// without the scan's normalisation.

#include "ConvertChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vellorin::fuzz::ConvertWorksheetAndStyles({reinterpret_cast<const char*>(data), size});
    return 0;
}
