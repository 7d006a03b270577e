#pragma once
// Helpers shared by the hostile-input tests: temporary folders, running vellorin-convert
// as a user runs it, converting in-process, and the expected generated source.

#include "GeneratedSource.h"
#include "TWorksheet.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Set when AddressSanitizer watches the build: its shadow memory makes limits on a process's
// memory meaningless, so tests that set them skip themselves.
#if defined(__SANITIZE_ADDRESS__)
#define VELLORIN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLORIN_UNDER_ASAN 1
#endif
#endif

namespace vellorin::hostile {

namespace fs = std::filesystem;

// The names of a folder's entries, sorted.
std::vector<std::string> Entries(const fs::path& folder);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return mPath; }
    fs::path Write(const std::string& name, std::string_view bytes) const;

private:
    fs::path mPath;
};

std::string ReadBytes(const fs::path& path);

struct Outcome {
    int status = -1; // exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs vellorin-convert with `args`. Standard input comes from `stdinPath` (empty input
// when none is given). `shellPrefix` runs first in the same shell, e.g. "ulimit -f 4;".
Outcome RunConvert(const std::vector<std::string>& args, const fs::path& scratch,
                   const fs::path& stdinPath = {}, const std::string& shellPrefix = {});

using testsupport::Source;

// The styles of an Excel-saved workbook, as several tests use them: "Default" (named
// Normal, aligned to the bottom), "s21" (bold, a solid yellow interior, "Default" as its
// parent) and "s22" (a top border).
const std::string& ExcelStyles();
// The style blocks the source writes when cells use s21 and then s22.
const std::string& ExcelStyleBlocks();

// One style block of the source, for the fields that write a line.
std::string StyleBlock(int index, const std::string& horiz, const std::string& vert = "",
                       bool bold = false, const std::string& color = "",
                       const std::string& format = "", const std::string& borders = "");

// Scans `workbook` and converts worksheet `index` the way the window does.
struct Converted {
    std::vector<std::string> names;
    std::vector<structCell> cells;
    std::vector<structStyle> styles;
    std::vector<structColumn> columns;
    std::string source;
};
Converted ConvertWorkbook(std::string workbook, std::size_t index = 0);

// A workbook text as Excel writes it (CRLF, indentation) with one styles block and the
// given worksheet elements. Texts are joined once, so huge ones are not copied over and over.
std::string Workbook(std::string_view styles, const std::vector<std::string_view>& worksheets);
// A worksheet element holding `parts` (the table and whatever follows it) in order.
std::string Worksheet(std::string_view name, const std::vector<std::string_view>& parts);

// A tmpfs mounted on a folder for the life of the object, when the system allows it.
class TinyFilesystem {
public:
    TinyFilesystem(const fs::path& where, std::size_t bytes);
    ~TinyFilesystem();
    TinyFilesystem(const TinyFilesystem&) = delete;
    TinyFilesystem& operator=(const TinyFilesystem&) = delete;

    bool Mounted() const { return mMounted; }
    bool MakeReadOnly();
    // Fills the free space with a file, so that the next write fails.
    void Fill() const;

private:
    fs::path mWhere;
    bool mMounted = false;
};

} // namespace vellorin::hostile
