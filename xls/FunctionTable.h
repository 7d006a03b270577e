#pragma once
// The built-in functions of the binary workbook format by their index (the iftab of PtgFunc
// and PtgFuncVar), with the names Excel shows and writes in .xlsx formulas.

#include <cstdint>
#include <string_view>

namespace vellorin::xls {

struct FunctionInfo {
    std::string_view Name;
    // The number of arguments PtgFunc takes: its tokens carry no count. -1 for the functions
    // whose argument count varies; they come as PtgFuncVar, which carries the count.
    int FixedArguments = -1;
};

// The function with index `index`, or nullptr when the format defines none there. Index 255
// is not a function of its own: PtgFuncVar uses it for a call whose name is its first
// argument (an add-in, a macro, or a function newer than the format).
const FunctionInfo* FindFunction(std::uint16_t index);

inline constexpr std::uint16_t NamedCallFunction = 255;

} // namespace vellorin::xls
