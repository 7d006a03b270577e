// vellorin-convert: the headless converter.

#include "AtomicFile.h"
#include "FileBytes.h"
#include "TWorksheet.h"
#include "WorkbookScan.h"
#include "WorkbookSource.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace vellorin;

struct Options {
    std::string workbook;
    std::optional<long long> sheet;
    std::optional<std::string> name;
    bool list = false;
    bool report = false;
    std::optional<std::string> output;
    std::optional<std::uint64_t> maxInputSize;
};

FileBytes ReadInput(const Options& options) {
    const std::uint64_t limit = options.maxInputSize ? *options.maxInputSize : DefaultInputLimit();
    if (options.workbook == "-") {
        // Read the descriptor itself: a stream iterator would take a read error for the
        // end of the input and convert a workbook cut short.
        return FileBytes::ReadDescriptor(STDIN_FILENO, "standard input", limit);
    }
    return FileBytes::Read(options.workbook, limit);
}

// The workbook file is mapped; if another program cuts it short while it is read, reading
// past its new end raises SIGBUS. Say so in one line and exit with status 1, as for any
// other unreadable file, instead of dying from the signal.
char gBusErrorMessage[1024];
std::size_t gBusErrorLength = 0;

extern "C" void OnBusError(int) {
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, gBusErrorMessage, gBusErrorLength);
    ::_exit(1);
}

void ReportBusErrorsFor(const std::string& workbook) {
    const std::string message =
        "vellorin-convert: \"" + workbook + "\" changed while it was being read\n";
    gBusErrorLength = std::min(message.size(), sizeof gBusErrorMessage);
    std::memcpy(gBusErrorMessage, message.data(), gBusErrorLength);
    struct sigaction action {};
    action.sa_handler = OnBusError;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

int Fail(const std::string& message, int status = 1) {
    std::cerr << "vellorin-convert: " << message << '\n';
    return status;
}

int List(const Options& options) {
    const std::vector<std::string> names =
        WorkbookSource::SheetNamesOf(ReadInput(options), options.workbook);
    if (names.empty()) {
        return Fail(options.workbook + ": no worksheets found");
    }
    std::string listing;
    for (std::size_t i = 0; i < names.size(); ++i) {
        listing += std::to_string(i + 1) + '\t' + names[i] + '\n';
    }
    std::cout << listing << std::flush;
    return std::cout ? 0 : Fail("cannot write the listing");
}

int Convert(const Options& options) {
    if (options.list) {
        return List(options);
    }
    WorkbookSource source = WorkbookSource::Open(ReadInput(options), options.workbook);
    const std::vector<std::string>& names = source.SheetNames();
    if (names.empty()) {
        return Fail(options.workbook + ": no worksheets found");
    }

    std::size_t chosen = 0;
    if (options.sheet) {
        if (*options.sheet < 1 || static_cast<unsigned long long>(*options.sheet) > names.size()) {
            return Fail(options.workbook + ": there is no worksheet " +
                        std::to_string(*options.sheet) + " (the workbook has " +
                        std::to_string(names.size()) + ")");
        }
        chosen = static_cast<std::size_t>(*options.sheet - 1);
    } else if (options.name) {
        chosen = names.size();
        for (std::size_t i = 0; i < names.size() && chosen == names.size(); ++i) {
            if (names[i] == *options.name) {
                chosen = i;
            }
        }
        if (chosen == names.size()) {
            return Fail(options.workbook + ": there is no worksheet named \"" + *options.name +
                        "\" (the workbook has " + std::to_string(names.size()) + ")");
        }
    }

    // The report reads the same texts the converter parses; alone it needs no conversion.
    // Without it, the worksheet is converted as its text comes, never held whole.
    TWorksheet worksheet;
    std::string report;
    if (options.report) {
        WorkbookSource::SheetTexts texts = source.TakeSheet(chosen);
        report = WorksheetReport(texts).Lines();
        if (!options.output) {
            std::cout << report << std::flush;
            return std::cout ? 0 : Fail("cannot write the report");
        }
        worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles));
    } else {
        source.ConvertTakenSheetInto(chosen, worksheet);
    }

    if (options.output) {
        cli::AtomicFile file(*options.output);
        worksheet.WriteSourceCode([&file](std::string_view piece) { file.Write(piece); });
        file.Commit();
        if (options.report) {
            std::cout << report << std::flush;
            return std::cout ? 0 : Fail("cannot write the report");
        }
        return 0;
    }
    bool written = true;
    worksheet.WriteSourceCode([&written](std::string_view piece) {
        written = written && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
    });
    if (!written || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Converts a worksheet of an Excel workbook (.xlsx, .xlsm, .xls, or XML Spreadsheet 2003) "
        "into generated source that rebuilds it through xlWorkbook.",
        "vellorin-convert"};
    Options options;
    app.add_option("WORKBOOK", options.workbook, "workbook file (- reads standard input)")
        ->required();
    auto* sheet = app.add_option("--sheet", options.sheet, "convert the N-th worksheet (from 1)");
    auto* name = app.add_option("--name", options.name,
                                "convert the first worksheet with this display name");
    sheet->excludes(name);
    auto* list = app.add_flag("--list", options.list, "list the worksheets: number, tab, name");
    app.add_flag("--report", options.report,
                 "print what the source does not rebuild (KIND, tab, COUNT, tab, WHERE per "
                 "line) instead of the source; with -o the source goes to FILE")
        ->excludes(list);
    app.add_option("-o,--output", options.output, "write the source to FILE instead");
    app.add_option("--max-input-size", options.maxInputSize,
                   "refuse a workbook larger than SIZE bytes (suffixes K, M, G; the default is "
                   "half of this machine's memory)")
        ->transform(CLI::AsSizeValue(false));
    app.set_version_flag("--version", std::string("vellorin-convert ") + VELLORIN_VERSION);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    ReportBusErrorsFor(options.workbook);
    try {
        return Convert(options);
    } catch (const InputTooLarge& e) {
        return Fail(std::string(e.what()) + " (see --max-input-size)");
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to convert \"" + options.workbook + "\"");
    } catch (const std::length_error&) {
        return Fail("not enough memory to convert \"" + options.workbook + "\"");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
