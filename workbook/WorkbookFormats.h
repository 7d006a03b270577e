#pragma once
// The formats read besides the 2003 XML Spreadsheet text, each told by its first bytes and
// opened by its own reader. Adding a format is adding its reader's folder and one entry in
// the table of WorkbookFormats.cpp.

#include "FileBytes.h"
#include "FormatReader.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vellorin {

struct WorkbookFormat {
    std::string_view Name; // for messages and tests: "zip package", "compound file"
    bool (*Recognises)(std::string_view bytes);
    // Throws std::runtime_error (one line; the door names the file) when the file is of this
    // kind but cannot be read as a workbook.
    std::unique_ptr<FormatReader> (*Open)(FileBytes bytes, const std::string& fileName);
};

std::span<const WorkbookFormat> WorkbookFormats();

// The format of a file by its content; null when it is none of them, and so is read as
// the 2003 text.
const WorkbookFormat* FormatOf(std::string_view bytes);

// Readers of the table, one per container kind.
std::unique_ptr<FormatReader> OpenZipPackage(FileBytes bytes, const std::string& fileName);
std::unique_ptr<FormatReader> OpenCompoundFile(FileBytes bytes, const std::string& fileName);

// The end of every refusal of a format the program does not read.
inline constexpr std::string_view SaveAsAdvice =
    "; save it as .xlsx or XML Spreadsheet 2003 and open that";

} // namespace vellorin
