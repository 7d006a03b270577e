#pragma once
// vellorin-convert's --target: a library target's program or report for a worksheet, or one
// program for the whole workbook. The default target stays on the converter's own path.

#include <optional>
#include <string>
#include <vector>

namespace vellorin {
class WorkbookSource;
}

namespace vellorin::cli {

struct TargetRun {
    std::string TargetName;            // a library target: "python", "c"
    std::string Workbook;              // the workbook's file name as given ("-": stdin)
    std::string Command;               // the command line, for the program's header
    std::size_t Sheet = 0;             // 0-based
    bool All = false;                  // every worksheet in one program
    bool Report = false;               // print the target's report
    std::optional<std::string> Output; // the program's file; standard output without
};

// Writes the program (atomically to Output) and/or prints the report; returns the exit
// status. Throws what the door and the file throw.
int RunTarget(const TargetRun& run, WorkbookSource& source);

// The command line as one line, arguments quoted where a shell would need it.
std::string CommandLine(int argc, char** argv);

} // namespace vellorin::cli
