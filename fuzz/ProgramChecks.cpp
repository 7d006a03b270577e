/*
 * Builds the Python and the C program for one worksheet with each target's writer, gathers the
 * pieces into one string and hands it to the language checker, which must pass. Each target's loss
 * report is then built, and every entry in it must count at least one.
 */
#include "ProgramChecks.h"

#include "CheckThat.h"
#include "Targets.h"
#include "WellFormed.h"

#include <cstdio>
#include <string>

namespace vellorin::fuzz {

void CheckPrograms(std::string_view sheet, std::string_view styles) {
    using namespace targets;
    const SheetInput input{sheet, styles, nullptr};
    const CodeRequest request{"Fuzz \"*/ ?\?/.xml", "vellorin-convert fuzz", "", ""};
    for (const char* name : {"python", "c"}) {
        const Target& target = *FindTarget(name);
        std::string program;
        WriteSheetCode(target, input, request,
                       [&program](std::string_view piece) { program += piece; });
        const CheckResult check =
            CheckProgram(target.Kind == TargetKind::C ? Language::C : Language::Python, program);
        // Printed first, because CheckThat aborts and the failing line would otherwise go
        // unreported.
        if (!check.Ok) {
            std::fprintf(stderr, "%s program, line %zu: %s\n", name, check.Line,
                         check.Problem.c_str());
        }
        CheckThat(check.Ok, "the programs of the library targets are well formed");
        const LossReport report = TargetReport(target, input, request);
        for (const LossEntry& entry : report.Entries()) {
            CheckThat(entry.Count > 0, "a target's reported kind has a count");
        }
    }
}

} // namespace vellorin::fuzz
