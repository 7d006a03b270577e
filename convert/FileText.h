#pragma once
// Turning the bytes of a workbook file into the text the scanner works on.

#include "FileBytes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin {

// Files that start with a UTF-16 byte-order mark or with "<?" in UTF-16, or whose XML
// declaration (read as 8-bit text) names an encoding other than UTF-8, are converted to
// UTF-8; all other bytes are taken unchanged, and so are files whose declaration names a
// UTF-16, UTF-32, UCS-2 or UCS-4 encoding. Throws std::runtime_error when the encoding is
// unknown or the bytes are not valid in it.
std::string WorkbookTextFromBytes(std::string bytes);

// True when WorkbookTextFromBytes would return the bytes unchanged.
bool IsTakenUnchanged(std::string_view bytes);

// Reads a whole file of at most `limit` bytes. Throws InputTooLarge (FileBytes.h) for a
// larger one, before reading it; std::runtime_error naming the file and the reason
// (missing, unreadable, a directory, a device, ...); std::bad_alloc when memory runs out.
// `progress` is told the share of the file read so far.
std::string ReadWholeFile(const std::string& path, std::uint64_t limit = DefaultInputLimit(),
                          const Progress& progress = {});

} // namespace vellorin
