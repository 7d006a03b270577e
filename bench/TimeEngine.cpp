// vellorin-time-engine FILE [--sheet N] [--runs N]: times the engine alone on one worksheet
// of a 2003 workbook file, the way a caller that already holds the texts runs it:
// TWorksheet::Convert on the worksheet text, then WriteSourceCode into a sink that only
// counts the bytes. The file is read, normalised and cut before any timing; each run
// starts from its own copy of the worksheet text, made (and its memory touched) before the
// clock starts. Prints the CPU and wall seconds of each stage for every run, then the best.

#include "FileBytes.h"
#include "TWorksheet.h"
#include "WorkbookScan.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Stage {
    double cpu = std::numeric_limits<double>::infinity();
    double wall = std::numeric_limits<double>::infinity();
};

int Usage() {
    std::fputs("usage: vellorin-time-engine FILE [--sheet N] [--runs N]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string path = argv[1];
    std::size_t sheetNumber = 1;
    int runs = 5;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--sheet") == 0) {
            sheetNumber = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else {
            return Usage();
        }
    }
    try {
        const vellorin::FileBytes bytes =
            vellorin::FileBytes::Read(path, vellorin::DefaultInputLimit());
        const std::string text = vellorin::NormaliseWorkbookText(bytes.View());
        const std::vector<vellorin::SheetRange> ranges = vellorin::FindWorksheets(text);
        if (sheetNumber < 1 || sheetNumber > ranges.size()) {
            std::fprintf(stderr, "%s: there is no worksheet %zu\n", path.c_str(), sheetNumber);
            return 1;
        }
        const vellorin::SheetRange range = ranges[sheetNumber - 1];
        const std::string_view sheet =
            std::string_view(text).substr(range.Begin, range.End - range.Begin);
        const std::string styles(vellorin::FindStyles(text));

        Stage convert;
        Stage write;
        std::size_t written = 0;
        for (int run = 0; run < runs; ++run) {
            std::string sheetCopy(sheet);
            std::string stylesCopy(styles);
            vellorin::TWorksheet worksheet;

            const double cpu0 = CpuSeconds();
            const double wall0 = WallSeconds();
            worksheet.Convert(std::move(sheetCopy), std::move(stylesCopy));
            const double cpu1 = CpuSeconds();
            const double wall1 = WallSeconds();
            written = 0;
            worksheet.WriteSourceCode(
                [&written](std::string_view piece) { written += piece.size(); });
            const double cpu2 = CpuSeconds();
            const double wall2 = WallSeconds();

            std::printf("run %d: Convert %.3f s CPU %.3f s wall, WriteSourceCode %.3f s CPU "
                        "%.3f s wall\n",
                        run + 1, cpu1 - cpu0, wall1 - wall0, cpu2 - cpu1, wall2 - wall1);
            convert.cpu = std::min(convert.cpu, cpu1 - cpu0);
            convert.wall = std::min(convert.wall, wall1 - wall0);
            write.cpu = std::min(write.cpu, cpu2 - cpu1);
            write.wall = std::min(write.wall, wall2 - wall1);
        }
        std::printf("best: Convert %.3f s CPU %.3f s wall, WriteSourceCode %.3f s CPU %.3f s "
                    "wall (%zu bytes of source)\n",
                    convert.cpu, convert.wall, write.cpu, write.wall, written);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
