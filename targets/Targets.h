#pragma once
// The code targets, side by side: the default (the engine's source, byte for byte), Python
// XlsxWriter and C libxlsxwriter. The window and the command line list them, write a
// target's code for one worksheet or for the whole workbook, and ask for a target's report.
// A further target is one more writer and one more line in the table.

#include "LossReport.h"
#include "ProgramOut.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellorin::targets {

// One worksheet as the door hands it: its text and the workbook's styles text, with what
// the workbook held for it beyond them.
struct SheetInput {
    std::string_view Sheet;  // "<Worksheet ..." through "</Worksheet>", normalised
    std::string_view Styles; // the text between <Styles> and </Styles>
    const LossReport* PackageLosses = nullptr;
};

// What the program says of itself: where the workbook came from, the command that wrote
// it, and the .xlsx it writes without an argument (empty: "<worksheet>.xlsx").
struct CodeRequest {
    std::string WorkbookName;
    std::string Command;
    std::string OutputName;
    // The workbook's own text, whose <Names> before its first worksheet are the workbook's
    // defined names (empty: none).
    std::string_view WorkbookText;
};

enum class TargetKind { Basic, Python, C };

struct Target {
    TargetKind Kind;
    std::string_view Name;      // "basic", "python", "c": the --target value
    std::string_view Caption;   // "xlWorkbook BASIC", "Python XlsxWriter", "C libxlsxwriter"
    std::string_view Extension; // "txt", "py", "c"
    // Whether the target writes the whole workbook as one program.
    bool WholeWorkbook;
};

// In the order the window lists them; the first is the default.
const std::vector<Target>& Targets();
// The target with this name, or null.
const Target* FindTarget(std::string_view name);
const Target& DefaultTarget();

// The target's code for one worksheet, handed to `sink` in pieces.
void WriteSheetCode(const Target& target, const SheetInput& sheet, const CodeRequest& request,
                    const CodeSink& sink);
// One program that rebuilds every worksheet in order, with the workbook's defined names
// (library targets only; the default target writes one source per worksheet elsewhere).
void WriteWorkbookCode(const Target& target, const std::vector<SheetInput>& sheets,
                       const CodeRequest& request, const CodeSink& sink);
// What the target's code for the worksheet does not rebuild, in the report's form.
LossReport TargetReport(const Target& target, const SheetInput& sheet,
                        const CodeRequest& request = {});

} // namespace vellorin::targets
