#pragma once
// The names of the files --all writes, one per worksheet.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellorin::cli {

// "<number>-<name>.<extension>" with every byte a file name cannot hold on the usual
// systems ('/', '\\', ':', '*', '?', '"', '<', '>', '|', control characters) replaced by
// '_', and the name cut to a length every file system takes (never inside a UTF-8
// sequence). The number keeps two worksheets whose names clean to the same text apart.
std::string SheetFileName(std::size_t number, std::string_view name, std::string_view extension);

} // namespace vellorin::cli
