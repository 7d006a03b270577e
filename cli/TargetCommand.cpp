/*
 * Runs a library target: gathers the chosen worksheet's texts or every worksheet's, asks the
 * target for its loss report and/or its program, and writes the program through an AtomicFile or,
 * with checks, to standard output. WorkbookHead adds workbook-level text read again from the file,
 * and CommandLine rebuilds the command line for the program's header. Errors found here go to
 * standard error with exit status 1 or 2 rather than being thrown.
 */
#include "TargetCommand.h"

#include "AtomicFile.h"
#include "FileBytes.h"
#include "Targets.h"
#include "WorkbookScan.h"
#include "WorkbookSource.h"

#include <cstdio>
#include <iostream>

namespace vellorin::cli {
namespace {

// The workbook-level names of a 2003 text lie before its first worksheet; a package's are
// not in its worksheets' texts, so only a 2003 file gives them (read again, up to there).
std::string WorkbookHead(const TargetRun& run, const WorkbookSource& source) {
    // Standard input cannot be read a second time.
    if (run.Workbook == "-" || source.IsTranslated()) {
        return {};
    }
    try {
        const FileBytes bytes = FileBytes::Read(run.Workbook, ~std::uint64_t{0});
        const std::string_view text = bytes.View();
        std::size_t end = text.find("<Worksheet");
        const std::size_t prefixed = text.find("<ss:Worksheet");
        // Either spelling may come first, and the smaller offset wins; two npos stay npos, which
        // gives an empty head. For example, <ss:Worksheet at 800 and no plain <Worksheet gives end
        // 800.
        end = std::min(end, prefixed);
        return NormaliseWorkbookText(text.substr(0, end == std::string_view::npos ? 0 : end));
    } catch (const std::exception&) {
        return {};
    }
}

bool Print(const std::string& text) {
    std::cout << text << std::flush;
    return static_cast<bool>(std::cout);
}

} // namespace

std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (i == 0) {
            // Only the program's base name is kept, so the header carries no directory.
            const std::size_t slash = arg.find_last_of('/');
            arg = slash == std::string::npos ? arg : arg.substr(slash + 1);
        }
        // An argument made only of these characters needs no quoting; an empty one is quoted so
        // that it stays an argument.
        const bool plain = !arg.empty() && arg.find_first_not_of(
                                               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRS"
                                               "TUVWXYZ0123456789-_./=:+,@%") == std::string::npos;
        if (!line.empty()) {
            line += ' ';
        }
        if (plain) {
            line += arg;
        } else {
            line += '\'';
            for (char c : arg) {
                // Each quote closes the quoting, adds an escaped quote and reopens it: it's
                // becomes 'it'\''s'.
                line += c == '\'' ? std::string("'\\''") : std::string(1, c);
            }
            line += '\'';
        }
    }
    return line;
}

int RunTarget(const TargetRun& run, WorkbookSource& source) {
    const targets::Target* target = targets::FindTarget(run.TargetName);
    if (!target) {
        std::cerr << "vellorin-convert: there is no target \"" << run.TargetName << "\"\n";
        // Status 2, as main gives for a command-line error.
        return 2;
    }
    const std::string head = WorkbookHead(run, source);
    targets::CodeRequest request;
    request.WorkbookName = run.Workbook;
    request.Command = run.Command;
    request.WorkbookText = head;

    std::vector<WorkbookSource::SheetTexts> texts;
    if (run.All) {
        for (std::size_t i = 0; i < source.SheetNames().size(); ++i) {
            // Sheet keeps the source whole for the next worksheet; a single worksheet below may be
            // taken.
            texts.push_back(source.Sheet(i));
        }
    } else {
        texts.push_back(source.TakeSheet(run.Sheet));
    }
    std::vector<targets::SheetInput> inputs;
    for (const WorkbookSource::SheetTexts& sheet : texts) {
        // Each input points at PackageLosses inside texts, so texts must not grow after this loop.
        inputs.push_back({sheet.Sheet, sheet.Styles, &sheet.PackageLosses});
    }

    std::string report;
    if (run.Report) {
        LossReport losses;
        for (const targets::SheetInput& input : inputs) {
            losses.Add(targets::TargetReport(*target, input, request));
        }
        report = losses.Lines();
        if (!run.Output) {
            // The report without -o: only the report is printed, and no program is written.
            return Print(report) ? 0 : 1;
        }
    }
    const auto write = [&](const targets::CodeSink& sink) {
        if (run.All) {
            targets::WriteWorkbookCode(*target, inputs, request, sink);
        } else {
            targets::WriteSheetCode(*target, inputs.front(), request, sink);
        }
    };
    if (run.Output) {
        AtomicFile file(*run.Output);
        write([&file](std::string_view piece) { file.Write(piece); });
        file.Commit();
    } else {
        bool written = true;
        write([&written](std::string_view piece) {
            written = written && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
        });
        if (!written || std::fflush(stdout) != 0) {
            std::cerr << "vellorin-convert: cannot write to standard output\n";
            return 1;
        }
    }
    // With -o the report is printed after the program has been committed.
    if (run.Report) {
        return Print(report) ? 0 : 1;
    }
    return 0;
}

} // namespace vellorin::cli
