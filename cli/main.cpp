// vellorin-convert: the headless converter. This file reads the command line; Commands.cpp
// does the work.

#include "AtomicFile.h"
#include "Commands.h"
#include "FileBytes.h"
#include "InputFile.h"
#include "Options.h"
#include "TargetCommand.h"
#include "TerminalProgress.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <new>
#include <stdexcept>

namespace {

using namespace vellorin;
using vellorin::cli::Options;

// Binds each option to a field of options and states which may be combined; CLI11 checks excludes
// and needs while parsing and runs the callback afterwards.
void AddOptions(CLI::App& app, Options& options) {
    app.add_option("WORKBOOK", options.workbook, "workbook file (- reads standard input)")
        ->required();
    auto* sheet = app.add_option("--sheet", options.sheet, "convert the N-th worksheet (from 1)");
    auto* name = app.add_option("--name", options.name,
                                "convert the first worksheet with this display name");
    sheet->excludes(name);
    auto* list = app.add_flag("--list", options.list, "list the worksheets: number, tab, name");
    auto* report =
        app.add_flag("--report", options.report,
                     "print what the source does not rebuild (KIND, tab, COUNT, tab, WHERE per "
                     "line) instead of the source; with -o the source goes to FILE");
    report->excludes(list);
    auto* all = app.add_flag("--all", options.all,
                             "convert every worksheet into the folder -o names, one file each "
                             "(NUMBER-NAME.txt; with --report, NUMBER-NAME.report.txt beside)");
    // --all writes one file per worksheet, so it takes no single worksheet and is not a listing.
    all->excludes(sheet)->excludes(name)->excludes(list);
    auto* json = app.add_flag("--json", options.json,
                              "with --list, --report or --all: one JSON document on standard "
                              "output instead of lines");
    auto* xml = app.add_flag("--xml", options.xml,
                             "write the whole workbook (every worksheet, the styles, the names) "
                             "as the XML Spreadsheet 2003 text Excel would save");
    // --xml writes the whole workbook as text, so no option that picks, lists, reports or emits
    // JSON goes with it.
    xml->excludes(sheet)->excludes(name)->excludes(list)->excludes(report)->excludes(all)->excludes(
        json);
    auto* output = app.add_option("-o,--output", options.output,
                                  "write the source (with --xml, the text) to FILE; with --all, "
                                  "into the folder DIR");
    // --all needs the folder it writes into.
    all->needs(output);
    app.add_flag("-q,--quiet", options.quiet,
                 "show no progress line on a terminal (one appears when the work runs past half "
                 "a second)");
    app.add_option("--target", options.target,
                   "the code to write: basic (xlWorkbook BASIC, the default), python (Python "
                   "XlsxWriter) or c (C libxlsxwriter); with --all, one program for every "
                   "worksheet; with --report, what that code does not rebuild")
        ->check(CLI::IsMember({"basic", "python", "c"}));
    app.add_option("--max-input-size", options.maxInputSize,
                   "refuse a workbook larger than SIZE bytes (suffixes K, M, G; the default is "
                   "half of this machine's memory)")
        ->transform(CLI::AsSizeValue(false));
    app.set_version_flag("--version", std::string("vellorin-convert ") + VELLORIN_VERSION);
    // The --json rule spans several flags, so it is checked once all of them are set.
    app.callback([&options, json] {
        if (options.json && !options.list && !options.report && !options.all) {
            throw CLI::ValidationError(json->get_name(), "needs --list, --report or --all");
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Converts a worksheet of an Excel workbook (.xlsx, .xlsm, .xls, .xlsb, or XML "
                 "Spreadsheet 2003) into generated source that rebuilds it: xlWorkbook BASIC, "
                 "or a Python XlsxWriter or C libxlsxwriter program.",
                 "vellorin-convert"};
    Options options;
    AddOptions(app, options);
    // Built from argv as given, before parsing, for the header of generated programs.
    options.command = cli::CommandLine(argc, argv);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the parse error; the run ends with status 2 whatever app.exit returns.
        app.exit(e);
        return 2;
    }

    // Set before any workbook is read, so a file cut short while mapped ends the run with one line
    // naming it.
    cli::ReportBusErrorsFor(options.workbook);
    // Draws nothing with --quiet; the object lives until main returns, and its destructor clears
    // any line left.
    cli::TerminalProgress progress(!options.quiet);
    const auto fail = [&progress](const std::string& message) {
        // The progress line is cleared first, so the message starts a line of its own.
        progress.Clear();
        std::cerr << "vellorin-convert: " << message << '\n';
        return 1;
    };
    try {
        return cli::RunCommand(options, progress);
    } catch (const InputTooLarge& e) {
        // Points the user at the option that raises the limit.
        return fail(std::string(e.what()) + " (see --max-input-size)");
    } catch (const std::bad_alloc&) {
        // A bad_alloc and a length_error get the same message about memory.
        return fail("not enough memory to convert \"" + options.workbook + "\"");
    } catch (const std::length_error&) {
        return fail("not enough memory to convert \"" + options.workbook + "\"");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
