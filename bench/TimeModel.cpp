// vellorin-time-model FILE [--sheet N] [--dump]: reads the whole-worksheet model of one worksheet
// the way a program writer would: the file opened at the door, the worksheet's text taken, the
// styles and the worksheet read into the model, the text let go. Prints the seconds of each
// stage and what the model holds; run it under /usr/bin/time -v for the peak memory. --dump
// lists the model's cells and parts as well, to look at what it read.

#include "WorkbookSource.h"
#include "WorksheetModel.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Adds user and system time of the whole process, so a stage's CPU figure also counts time spent
// in the kernel, such as reading the file; only the difference of two calls means anything.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Uses the steady clock so that a change to the system clock cannot skew a stage; its epoch is
// arbitrary, so only differences are used.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The peak resident memory so far, in MB.
double PeakMegabytes() {
    // When /proc is not there the function returns 0, and the printed peak reads 0.0 rather than
    // stopping the run.
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) {
        return 0;
    }
    char line[256];
    double kb = 0;
    // The VmHWM value is in kB and strtod skips the spaces and stops at the unit, so "VmHWM:
    // 204800 kB" gives 204800 / 1024 = 200.0 MB.
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::strtod(line + 6, nullptr);
        }
    }
    std::fclose(status);
    return kb / 1024;
}

// Both start values are taken when the Clock is built, and every Print moves them to the present
// moment, so each stage is timed from the end of the one before it; the peak memory figure, by
// contrast, keeps growing across stages.
struct Clock {
    double cpu = CpuSeconds();
    double wall = WallSeconds();
    void Print(const char* stage) {
        const double nowCpu = CpuSeconds();
        const double nowWall = WallSeconds();
        std::printf("%-10s %8.3f s wall %8.3f s CPU, peak %.1f MB so far\n", stage, nowWall - wall,
                    nowCpu - cpu, PeakMegabytes());
        cpu = nowCpu;
        wall = nowWall;
    }
};

void Dump(const vellorin::model::WorksheetModel& model) {
    using namespace vellorin::model;
    // Indexed by the integer value of cell.Type(), so these names are read in the order of that
    // enumeration's values.
    static const char* const types[] = {"blank", "number", "string", "boolean", "error", "date"};
    std::printf("sheet \"%s\"\n", model.Name.c_str());
    for (std::size_t i = 0; i < model.Cells.size(); ++i) {
        const Cell& cell = model.Cells[i];
        const std::string value(model.ValueOf(cell));
        // StyleAt may give null, which is printed as "-".
        const Style* style = model.StyleAt(cell.Style);
        std::printf("R%dC%d %s \"%s\" style=%s", cell.Row, cell.Column,
                    types[static_cast<int>(cell.Type())], value.c_str(),
                    style ? style->Id.c_str() : "-");
        // Formulas and rich texts are looked up by the cell's position in Cells, which is why the
        // loop keeps the index i.
        if (const Formula* formula = model.FormulaOf(i)) {
            std::printf(" formula=%s", std::string(model.TextOf(formula->Text)).c_str());
            // An array range is printed only for a formula that has one.
            if (!formula->Array.Empty()) {
                std::printf(" array=R%dC%d:R%dC%d", formula->Array.FirstRow,
                            formula->Array.FirstColumn, formula->Array.LastRow,
                            formula->Array.LastColumn);
            }
        }
        if (const RichText* rich = model.RunsOf(i)) {
            std::printf(" runs=%zu", rich->Runs.size());
        }
        std::printf("\n");
    }
    for (const Column& column : model.Columns) {
        std::printf("column %d-%d width=%g hidden=%d style=%d\n", column.First, column.Last,
                    column.Width, column.Hidden, column.Style);
    }
    for (const Row& row : model.Rows) {
        std::printf("row %d height=%g hidden=%d style=%d\n", row.Index, row.Height, row.Hidden,
                    row.Style);
    }
    for (const CellRange& merge : model.Merges) {
        std::printf("merge R%dC%d:R%dC%d\n", merge.FirstRow, merge.FirstColumn, merge.LastRow,
                    merge.LastColumn);
    }
    for (const ConditionalFormat& format : model.ConditionalFormats) {
        std::printf("conditional format %s\n", format.RangeText.c_str());
        for (const Condition& condition : format.Conditions) {
            std::printf("  %s %s %s {%s}\n", condition.Qualifier.c_str(), condition.Value1.c_str(),
                        condition.Value2.c_str(), condition.FormatText.c_str());
        }
    }
    for (const DataValidation& validation : model.DataValidations) {
        std::printf("validation %s %s %s %s %s\n", validation.RangeText.c_str(),
                    validation.Type.c_str(), validation.Qualifier.c_str(), validation.Value.c_str(),
                    validation.Min.c_str());
    }
    for (const Comment& comment : model.Comments) {
        std::printf("comment R%dC%d %s: %s\n", comment.Row, comment.Column, comment.Author.c_str(),
                    comment.Text.c_str());
    }
    for (const Hyperlink& link : model.Hyperlinks) {
        std::printf("link R%dC%d %s\n", link.Row, link.Column, link.Address.c_str());
    }
    for (const DefinedName& name : model.Names) {
        std::printf("name %s %s\n", name.Name.c_str(), name.RefersTo.c_str());
    }
    // Counts of what the reader skipped, such as rows, cells, columns and ranges past the sheet's
    // edge, unknown styles and unclosed elements, so a dump shows what the model does not hold.
    const LeftOutCounts& left = model.LeftOut;
    std::printf("left out: rows %llu cells %llu columns %llu ranges %llu styles %llu "
                "unclosed %llu\n",
                static_cast<unsigned long long>(left.RowsPastEdge),
                static_cast<unsigned long long>(left.CellsPastEdge),
                static_cast<unsigned long long>(left.ColumnsPastEdge),
                static_cast<unsigned long long>(left.RangesPastEdge),
                static_cast<unsigned long long>(left.UnknownStyles),
                static_cast<unsigned long long>(left.UnclosedElements));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: vellorin-time-model FILE [--sheet N]\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    std::size_t sheetNumber = 1;
    bool dump = false;
    // Unknown arguments are ignored, and a trailing "--sheet" with no value is treated like one; a
    // value strtoul cannot read gives 0, which the range check below turns away.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sheet") == 0 && i + 1 < argc) {
            sheetNumber = std::strtoul(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--dump") == 0) {
            dump = true;
        }
    }
    try {
        Clock clock;
        vellorin::WorkbookSource source = vellorin::WorkbookSource::Open(
            vellorin::FileBytes::Read(path, vellorin::DefaultInputLimit()), path);
        // Worksheets are numbered from 1 on the command line, so 0 or a number past the last
        // worksheet ends with status 1.
        if (sheetNumber < 1 || sheetNumber > source.SheetNames().size()) {
            std::fprintf(stderr, "%s: there is no worksheet %zu\n", path.c_str(), sheetNumber);
            return 1;
        }
        vellorin::WorkbookSource::SheetTexts texts = source.TakeSheet(sheetNumber - 1);
        // The size is kept here because the text is released before the summary line is printed.
        const std::size_t sheetBytes = texts.Sheet.size();
        // The "open" stage covers reading the file, opening the workbook and taking the
        // worksheet's texts.
        clock.Print("open");
        // The parts are read from the styles text first because the worksheet reader takes them as
        // input.
        const auto parts = vellorin::model::ReadWorkbookParts(texts.Styles);
        vellorin::model::WorksheetModel model =
            vellorin::model::ReadWorksheetModel(texts.Sheet, parts);
        clock.Print("model");
        // Assigning empty texts lets the worksheet and styles text go once the model holds
        // everything, as a program writer would; the recorded peak still includes them.
        texts = {};
        // Capacity rather than size, so the figure counts every byte the cell vector has reserved,
        // unused slots included.
        const std::size_t cellBytes = model.Cells.capacity() * sizeof(vellorin::model::Cell);
        std::printf("worksheet text %zu bytes; %zu styles, %zu cells (%zu bytes), %zu formulas, "
                    "%zu rich texts, %zu rows, %zu columns, %zu merges, %zu comments, "
                    "%zu conditional formats; text pool %zu bytes\n",
                    sheetBytes, parts->Styles.size(), model.Cells.size(), cellBytes,
                    model.Formulas.size(), model.RichTexts.size(), model.Rows.size(),
                    model.Columns.size(), model.Merges.size(), model.Comments.size(),
                    model.ConditionalFormats.size(), model.Texts.size());
        if (dump) {
            Dump(model);
        }
    } catch (const std::exception& e) {
        // Any std::exception from reading or parsing ends the run with its message and status 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
