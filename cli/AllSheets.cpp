/*
 * Converts every worksheet of one workbook into its own file inside the output folder. The folder
 * is checked before the workbook is read, the workbook is opened once, and each worksheet is then
 * written through an AtomicFile, with its share of a single progress line. The last worksheet is
 * taken with Taking::Last and the others with Taking::Copy. A WriteError ends the whole run, while
 * any other runtime_error marks only that worksheet as failed. With --json, a summary of every
 * worksheet is printed at the end.
 */
#include "AllSheets.h"

#include "AtomicFile.h"
#include "InputFile.h"
#include "JsonDocuments.h"
#include "SheetFileName.h"
#include "SheetSource.h"
#include "WorkbookSource.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vellorin::cli {

namespace {

// The folder must be there and take files before the workbook is read at all.
void CheckFolder(const std::string& folder) {
    // Each check gives its own message: a path that is missing, a path that is not a folder, and a
    // folder that cannot be written or entered.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        throw WriteError("cannot write into \"" + folder + "\": " + std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        throw WriteError("cannot write into \"" + folder + "\": it is not a folder");
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw WriteError("cannot write into \"" + folder + "\": " + std::strerror(errno));
    }
}

std::string InFolder(const std::string& folder, const std::string& name) {
    // Avoids a doubled slash when the folder is given with a trailing '/'.
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

} // namespace

int ConvertAll(const Options& options, TerminalProgress& progress) {
    const std::string& folder = *options.output;
    CheckFolder(folder);
    WorkbookSource source =
        WorkbookSource::Open(ReadInput(options), options.workbook, progress.Stage("Reading"));
    const std::vector<std::string> names = source.SheetNames();
    if (names.empty()) {
        throw std::runtime_error(options.workbook + ": no worksheets found");
    }

    // One line for the whole run: a stage per worksheet would flicker through thousands.
    const Progress all =
        progress.Stage("Converting " + std::to_string(names.size()) + " worksheets");
    std::vector<WrittenSheet> written(names.size());
    bool failed = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        WrittenSheet& sheet = written[i];
        sheet.Name = names[i];
        const std::string file = SheetFileName(i + 1, names[i], SourceExtension(options));
        // With 4 worksheets the share is 0.25, so worksheet i = 2 moves the progress line from 0.5
        // to 0.75.
        const double share = 1.0 / static_cast<double>(names.size());
        const Progress converting =
            StepOf(all, share * static_cast<double>(i), share * static_cast<double>(i + 1));
        const Taking taking = i + 1 == names.size() ? Taking::Last : Taking::Copy;
        // If anything throws before Commit, the AtomicFile is destroyed uncommitted, so no partial
        // sheet file stays in the folder.
        try {
            LossReport report;
            AtomicFile out(InFolder(folder, file));
            WriteSheetSource(
                source, i, options, taking, [&out](std::string_view piece) { out.Write(piece); },
                options.report ? &report : nullptr, converting);
            out.Commit();
            sheet.File = file;
            if (options.report) {
                const std::string reportFile =
                    SheetFileName(i + 1, names[i], options.json ? "report.json" : "report.txt");
                AtomicFile reportOut(InFolder(folder, reportFile));
                reportOut.Write(options.json ? ReportJson(options.workbook, i + 1, names[i], report)
                                             : report.Lines());
                reportOut.Commit();
                sheet.ReportFile = reportFile;
            }
        } catch (const WriteError&) {
            // WriteError derives from runtime_error, so it has to be caught first; otherwise a
            // write failure would be counted as one unreadable worksheet and the run would carry
            // on.
            throw;
        } catch (const std::runtime_error& e) {
            // One worksheet that cannot be read keeps none of the others from being written.
            progress.Clear();
            std::cerr << "vellorin-convert: " << e.what() << '\n';
            // The file name is cleared so the summary lists this worksheet only with its error.
            sheet.File.clear();
            sheet.Error = e.what();
            failed = true;
        }
    }
    progress.Clear();
    if (options.json) {
        std::cout << AllJson(options.workbook, folder, written) << std::flush;
        // The stream is checked after the flush, so a failed write to standard output also ends
        // the run with an error.
        if (!std::cout) {
            throw std::runtime_error("cannot write to standard output");
        }
    }
    return failed ? 1 : 0;
}

} // namespace vellorin::cli
