#pragma once
// The formats read, each told by its first bytes and opened by its own reader; the 2003 XML
// Spreadsheet text, which every other format is read as, is the last entry and takes what no
// other recognises. Adding a format is adding its reader's folder and one entry in the table
// of WorkbookFormats.cpp.

#include "FileBytes.h"
#include "FormatReader.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin {

struct WorkbookFormat {
    // For messages and tests: "zip package", "compound file", "2003 text".
    std::string_view Name;
    bool (*Recognises)(std::string_view bytes);
    // Throws std::runtime_error (one line; the door names the file) when the file is of this
    // kind but cannot be read as a workbook. `progress` follows what is read at once (a
    // 2003 text is normalised when opened; the other formats read a worksheet at a time).
    std::unique_ptr<FormatReader> (*Open)(FileBytes bytes, const std::string& fileName,
                                          const Progress& progress);
    // The worksheet names alone, when the format can list them faster than by opening the
    // file; null when opening is the way.
    std::vector<std::string> (*ListNames)(FileBytes bytes, const std::string& fileName);
};

std::span<const WorkbookFormat> WorkbookFormats();

// The format of a file by its content: the 2003 text when no other format recognises it.
const WorkbookFormat& FormatOf(std::string_view bytes);
bool IsSpreadsheetTextFormat(const WorkbookFormat& format);

// Readers of the table, one per kind of file.
std::unique_ptr<FormatReader> OpenZipPackage(FileBytes bytes, const std::string& fileName,
                                             const Progress& progress);
std::unique_ptr<FormatReader> OpenCompoundFile(FileBytes bytes, const std::string& fileName,
                                               const Progress& progress);
bool IsAnyText(std::string_view bytes);
std::unique_ptr<FormatReader> OpenSpreadsheetText(FileBytes bytes, const std::string& fileName,
                                                  const Progress& progress);
std::vector<std::string> SpreadsheetTextNames(FileBytes bytes, const std::string& fileName);

// The end of every refusal of a format the program does not read.
inline constexpr std::string_view SaveAsAdvice =
    "; save it as .xlsx or XML Spreadsheet 2003 and open that";

} // namespace vellorin
