/*
 * Carries out one kind of run from the parsed options: a listing, one worksheet's source or
 * report, the whole workbook as 2003 XML, or a library target's program, with --all and the
 * default target passed to ConvertAll. Each run reads the workbook with ReadInput, opens it with
 * WorkbookSource and throws when it has no worksheets. A run that names a worksheet picks it with
 * ChosenSheet. Output goes either through an AtomicFile, committed only after the last piece, or
 * straight to standard output, where the progress line is stopped before the first piece and every
 * write and the final flush are checked. Failures are thrown as exceptions whose text main prints.
 */
#include "Commands.h"

#include "TargetCommand.h"

#include "AllSheets.h"
#include "AtomicFile.h"
#include "FileBytes.h"
#include "InputFile.h"
#include "JsonDocuments.h"
#include "SheetSource.h"
#include "WorkbookSource.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

namespace vellorin::cli {

namespace {

// The whole text for standard output at once, so that a failure leaves nothing half-written.
int Print(const std::string& text, const char* what) {
    // Flushing here makes a write error show in the stream state now, while it can still be
    // reported as an exception.
    std::cout << text << std::flush;
    if (!std::cout) {
        throw std::runtime_error(std::string("cannot write ") + what);
    }
    return 0;
}

int List(const Options& options) {
    // Plain lines need only the names, asked of SheetNamesOf; the JSON listing also needs each
    // worksheet's text to tell whether it is hidden.
    if (!options.json) {
        const std::vector<std::string> names =
            WorkbookSource::SheetNamesOf(ReadInput(options), options.workbook);
        if (names.empty()) {
            throw std::runtime_error(options.workbook + ": no worksheets found");
        }
        std::string listing;
        for (std::size_t i = 0; i < names.size(); ++i) {
            listing += std::to_string(i + 1) + '\t' + names[i] + '\n';
        }
        return Print(listing, "the listing");
    }
    // Whether a worksheet is hidden is written in its own text.
    WorkbookSource source = WorkbookSource::Open(ReadInput(options), options.workbook);
    std::vector<ListedSheet> sheets;
    for (std::size_t i = 0; i < source.SheetNames().size(); ++i) {
        // Sheet rather than TakeSheet, since the later worksheets are still read from the same
        // source.
        sheets.push_back({source.SheetNames()[i], SheetStateOf(source.Sheet(i).Sheet)});
    }
    if (sheets.empty()) {
        throw std::runtime_error(options.workbook + ": no worksheets found");
    }
    return Print(ListingJson(options.workbook, sheets), "the listing");
}

// Turns --sheet (counted from 1) or --name (the first exact match) into a 0-based index, or gives
// the first worksheet when neither is set; names must not be empty. For example, --sheet 3 in a
// workbook of 5 gives 2, and --sheet 6 throws naming the count 5.
std::size_t ChosenSheet(const Options& options, const std::vector<std::string>& names) {
    if (options.sheet) {
        // The test below 1 comes before the cast, so a negative number cannot wrap to a large
        // unsigned value and pass.
        if (*options.sheet < 1 || static_cast<unsigned long long>(*options.sheet) > names.size()) {
            throw std::runtime_error(options.workbook + ": there is no worksheet " +
                                     std::to_string(*options.sheet) + " (the workbook has " +
                                     std::to_string(names.size()) + ")");
        }
        return static_cast<std::size_t>(*options.sheet - 1);
    }
    if (options.name) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == *options.name) {
                return i;
            }
        }
        throw std::runtime_error(options.workbook + ": there is no worksheet named \"" +
                                 *options.name + "\" (the workbook has " +
                                 std::to_string(names.size()) + ")");
    }
    return 0;
}

std::string ReportText(const Options& options, std::size_t chosen, const std::string& name,
                       const LossReport& report) {
    // The JSON document counts from 1, so the index goes back to the number the user gave.
    return options.json ? ReportJson(options.workbook, chosen + 1, name, report) : report.Lines();
}

// Converts the chosen worksheet for the default target in one of three shapes: the report alone,
// the source to -o's file (then the report, if asked, on standard output), or the source to
// standard output.
int ConvertOne(const Options& options, TerminalProgress& progress) {
    WorkbookSource source =
        WorkbookSource::Open(ReadInput(options), options.workbook, progress.Stage("Reading"));
    const std::vector<std::string> names = source.SheetNames();
    if (names.empty()) {
        throw std::runtime_error(options.workbook + ": no worksheets found");
    }
    const std::size_t chosen = ChosenSheet(options, names);

    // Alone, the report needs no conversion.
    if (options.report && !options.output) {
        // Taking::Last is allowed because nothing more is read from the source after this
        // worksheet.
        const LossReport report = WorksheetReport(TakeSheetTexts(source, chosen, Taking::Last));
        // The progress line is cleared first so that it and the report do not share a terminal
        // line.
        progress.Clear();
        return Print(ReportText(options, chosen, names[chosen], report), "the report");
    }
    LossReport report;
    // Left null unless --report is given; WriteSheetSource fills it before any source is written.
    LossReport* wanted = options.report ? &report : nullptr;
    const Progress converting = progress.Stage("Converting " + names[chosen]);
    if (options.output) {
        // Commit comes only after the whole source is written, so a throw during conversion never
        // reaches it.
        AtomicFile file(*options.output);
        WriteSheetSource(
            source, chosen, options, Taking::Last,
            [&file](std::string_view piece) { file.Write(piece); }, wanted, converting);
        file.Commit();
        progress.Clear();
        // With both -o and --report, the source goes to the file and the report to standard
        // output.
        return options.report
                   ? Print(ReportText(options, chosen, names[chosen], report), "the report")
                   : 0;
    }
    bool written = true;
    WriteSheetSource(
        source, chosen, options, Taking::Last,
        [&written, &progress](std::string_view piece) {
            progress.Stop(); // the line would otherwise stand among the source on a terminal
            // After the first short write `written` stays false, and the && skips every later
            // piece rather than writing past a gap.
            written = written && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
        },
        nullptr, converting);
    // The flush is checked too, since fwrite may only have buffered the last pieces.
    if (!written || std::fflush(stdout) != 0) {
        throw std::runtime_error("cannot write to standard output");
    }
    return 0;
}

// The whole workbook as XML Spreadsheet 2003, to -o's file (replaced atomically) or
// standard output.
int WriteXml(const Options& options, TerminalProgress& progress) {
    WorkbookSource source =
        WorkbookSource::Open(ReadInput(options), options.workbook, progress.Stage("Reading"));
    if (source.SheetNames().empty()) {
        throw std::runtime_error(options.workbook + ": no worksheets found");
    }
    const Progress writing = progress.Stage("Writing XML Spreadsheet 2003");
    if (options.output) {
        AtomicFile file(*options.output);
        source.WriteWorkbookText([&file](std::string_view piece) { file.Write(piece); }, writing);
        file.Commit();
        // The progress line is left to the TerminalProgress destructor, which clears it.
        return 0;
    }
    bool written = true;
    source.WriteWorkbookText(
        [&written, &progress](std::string_view piece) {
            // As in ConvertOne, the line is stopped so that it does not stand among the XML.
            progress.Stop();
            written = written && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
        },
        writing);
    if (!written || std::fflush(stdout) != 0) {
        throw std::runtime_error("cannot write to standard output");
    }
    return 0;
}

// A library target's program (or its report): for the chosen worksheet, or with --all one
// program for the whole workbook.
int RunLibraryTarget(const Options& options, TerminalProgress& progress) {
    WorkbookSource source =
        WorkbookSource::Open(ReadInput(options), options.workbook, progress.Stage("Reading"));
    if (source.SheetNames().empty()) {
        throw std::runtime_error(options.workbook + ": no worksheets found");
    }
    TargetRun run;
    run.TargetName = options.target;
    run.Workbook = options.workbook;
    run.Command = options.command;
    // With --all no single worksheet is chosen, so --sheet and --name are not checked.
    run.Sheet = options.all ? 0 : ChosenSheet(options, source.SheetNames());
    run.All = options.all;
    run.Report = options.report;
    run.Output = options.output;
    // Stopped for good, since RunTarget writes to standard output and standard error without the
    // progress object.
    progress.Stop();
    return RunTarget(run, source);
}

} // namespace

// The order of the tests sets which option wins: --list first, then any target other than basic
// without --xml, then --all, then --xml, else one worksheet. For example, --target python --all
// goes to RunLibraryTarget, not to ConvertAll.
int RunCommand(const Options& options, TerminalProgress& progress) {
    if (options.list) {
        return List(options);
    }
    if (options.target != "basic" && !options.xml) {
        return RunLibraryTarget(options, progress);
    }
    if (options.all) {
        return ConvertAll(options, progress);
    }
    if (options.xml) {
        return WriteXml(options, progress);
    }
    return ConvertOne(options, progress);
}

} // namespace vellorin::cli
