#pragma once
// The names of the files written for every worksheet of a workbook (the command line's
// --all, the window's Save All Worksheets), one per worksheet.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellorin {

// "<number>-<name>.<extension>" with every byte a file name cannot hold on the usual
// systems ('/', '\\', ':', '*', '?', '"', '<', '>', '|', control characters) replaced by
// '_', and the name cut to a length every file system takes (never inside a UTF-8
// sequence). The number keeps two worksheets whose names clean to the same text apart.
std::string SheetFileName(std::size_t number, std::string_view name, std::string_view extension);

} // namespace vellorin
