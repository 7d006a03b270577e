// vellorin-time-model FILE [--sheet N]: reads the whole-worksheet model of one worksheet the
// way a program writer would: the file opened at the door, the worksheet's text taken, the
// styles and the worksheet read into the model, the text let go. Prints the seconds of each
// stage and what the model holds; run it under /usr/bin/time -v for the peak memory.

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

// The peak resident memory so far, in MB.
double PeakMegabytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) {
        return 0;
    }
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::strtod(line + 6, nullptr);
        }
    }
    std::fclose(status);
    return kb / 1024;
}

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

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: vellorin-time-model FILE [--sheet N]\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    std::size_t sheetNumber = 1;
    if (argc >= 4 && std::strcmp(argv[2], "--sheet") == 0) {
        sheetNumber = std::strtoul(argv[3], nullptr, 10);
    }
    try {
        Clock clock;
        vellorin::WorkbookSource source = vellorin::WorkbookSource::Open(
            vellorin::FileBytes::Read(path, vellorin::DefaultInputLimit()), path);
        if (sheetNumber < 1 || sheetNumber > source.SheetNames().size()) {
            std::fprintf(stderr, "%s: there is no worksheet %zu\n", path.c_str(), sheetNumber);
            return 1;
        }
        vellorin::WorkbookSource::SheetTexts texts = source.TakeSheet(sheetNumber - 1);
        const std::size_t sheetBytes = texts.Sheet.size();
        clock.Print("open");
        const auto parts = vellorin::model::ReadWorkbookParts(texts.Styles);
        vellorin::model::WorksheetModel model =
            vellorin::model::ReadWorksheetModel(texts.Sheet, parts);
        clock.Print("model");
        texts = {};
        const std::size_t cellBytes = model.Cells.capacity() * sizeof(vellorin::model::Cell);
        std::printf("worksheet text %zu bytes; %zu styles, %zu cells (%zu bytes), %zu formulas, "
                    "%zu rich texts, %zu rows, %zu columns, %zu merges, %zu comments, "
                    "%zu conditional formats; text pool %zu bytes\n",
                    sheetBytes, parts->Styles.size(), model.Cells.size(), cellBytes,
                    model.Formulas.size(), model.RichTexts.size(), model.Rows.size(),
                    model.Columns.size(), model.Merges.size(), model.Comments.size(),
                    model.ConditionalFormats.size(), model.Texts.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
