#pragma once
// Turning the bytes of a workbook file into the text the scanner works on.

#include <string>

namespace vellorin {

// Files that start with a UTF-16 byte-order mark, or whose XML declaration names an
// encoding other than UTF-8, are converted to UTF-8; all other bytes are taken unchanged.
// Throws std::runtime_error when the bytes cannot be converted from the named encoding.
std::string WorkbookTextFromBytes(std::string bytes);

// Reads a whole file. Throws std::runtime_error naming the file and the reason
// (missing, unreadable, a directory, ...) and std::bad_alloc when memory runs out.
std::string ReadWholeFile(const std::string& path);

} // namespace vellorin
