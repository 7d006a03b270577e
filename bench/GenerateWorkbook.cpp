// vellorin-generate-workbook: writes a large Excel-shaped workbook for benchmarking.

#include "WorkbookGenerator.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view Usage =
    "usage: vellorin-generate-workbook --size-mb MB --out FILE [--sheets N] [--seed S]\n"
    "\n"
    "Writes an Excel 2003 XML Spreadsheet workbook of about MB megabytes (2^20 bytes):\n"
    "one large ledger worksheet, plus N-1 small ones. The same options give the same\n"
    "bytes. FILE '-' writes to standard output.\n";

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "vellorin-generate-workbook: %s\n", message.c_str());
    return status;
}

template <typename Number> bool ParseNumber(std::string_view text, Number& value) {
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

} // namespace

int main(int argc, char** argv) {
    vellorin::bench::WorkbookOptions options;
    std::string outPath;
    double sizeMb = -1;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage.data(), stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            return Fail("missing value after " + std::string(arg) + "\n" + std::string(Usage), 2);
        }
        std::string_view value = argv[++i];
        bool ok = true;
        if (arg == "--size-mb") {
            ok = ParseNumber(value, sizeMb) && sizeMb > 0 && sizeMb <= 1024 * 1024;
        } else if (arg == "--out") {
            outPath = value;
        } else if (arg == "--sheets") {
            ok =
                ParseNumber(value, options.Sheets) && options.Sheets >= 1 && options.Sheets <= 1000;
        } else if (arg == "--seed") {
            ok = ParseNumber(value, options.Seed);
        } else {
            return Fail("unknown option " + std::string(arg) + "\n" + std::string(Usage), 2);
        }
        if (!ok) {
            return Fail("bad value for " + std::string(arg) + ": " + std::string(value), 2);
        }
    }
    if (sizeMb < 0 || outPath.empty()) {
        return Fail("--size-mb and --out are required\n" + std::string(Usage), 2);
    }
    options.TargetBytes = static_cast<std::uint64_t>(sizeMb * 1024 * 1024);

    bool toStdout = outPath == "-";
    std::FILE* file = toStdout ? stdout : std::fopen(outPath.c_str(), "wb");
    if (file == nullptr) {
        return Fail("cannot create " + outPath + ": " + std::strerror(errno), 1);
    }
    bool writeFailed = false;
    auto summary = vellorin::bench::GenerateWorkbook(options, [&](std::string_view piece) {
        if (!writeFailed && std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
            writeFailed = true;
        }
    });
    int closeResult = toStdout ? std::fflush(file) : std::fclose(file);
    if (writeFailed || closeResult != 0) {
        return Fail("cannot write " + outPath + ": " + std::strerror(errno), 1);
    }
    std::fprintf(stderr, "%s: %llu bytes, %llu rows, %llu cells, last row %llu\n", outPath.c_str(),
                 static_cast<unsigned long long>(summary.Bytes),
                 static_cast<unsigned long long>(summary.Rows),
                 static_cast<unsigned long long>(summary.Cells),
                 static_cast<unsigned long long>(summary.LastRow));
    return 0;
}
