#pragma once
// The library targets' programs for a worksheet, checked by the project's own checker of
// Python and C: every input's programs must be well formed for their language.

#include <string_view>

namespace vellorin::fuzz {

// Writes the Python and the C program for the worksheet (and its report) and aborts through
// CheckThat when either is not well formed.
void CheckPrograms(std::string_view sheet, std::string_view styles);

} // namespace vellorin::fuzz
