// Fuzz target: arbitrary bytes as a workbook file.

#include "ConvertChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vellorin::fuzz::ConvertWorkbookBytes({reinterpret_cast<const char*>(data), size});
    return 0;
}
