// Shapes that make a small text stand for a great many records: each converts with peak
// memory within four times its size plus 50 MB, measured on the converter as a process.

#include "HostileSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>

namespace vellorin::hostile {
namespace {

struct Measured {
    int status = -1;
    std::uint64_t peakBytes = 0;
};

// Runs vellorin-convert through the probe, which forks it from its own small address space
// (forked from this test program, the child's account would start at this program's size)
// and reports its exit status and peak resident memory.
Measured RunMeasured(const std::vector<std::string>& args) {
    std::string command = PEAK_MEMORY_PROBE " " VELLORIN_CONVERT_BIN;
    for (const std::string& arg : args) {
        command += " '" + arg + "'";
    }
    Measured measured;
    FILE* probe = ::popen(command.c_str(), "r");
    if (probe == nullptr) {
        return measured;
    }
    long long peakKb = 0;
    if (std::fscanf(probe, "%d %lld", &measured.status, &peakKb) != 2) {
        measured.status = -1;
    }
    ::pclose(probe);
    measured.peakBytes = static_cast<std::uint64_t>(peakKb) * 1024;
    return measured;
}

std::string Repeated(std::string_view piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text.append(piece);
    }
    return text;
}

std::string ChainOfStyles(int depth) {
    std::string styles;
    for (int i = 0; i < depth; ++i) {
        styles += "  <Style ss:ID=\"s" + std::to_string(i) + "\"";
        if (i + 1 < depth) {
            styles += " ss:Parent=\"s" + std::to_string(i + 1) + "\"";
        }
        styles += i + 1 < depth ? "/>\r\n" : "><Font ss:Bold=\"1\"/></Style>\r\n";
    }
    return styles;
}

TEST(HostileShapes, ManyRecordsFromLittleTextStayWithinFourTimesTheFilePlus50MB) {
#ifdef VELLORIN_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer's own memory would be measured";
#endif
    const std::string defaultStyle = "  <Style ss:ID=\"Default\" ss:Name=\"Normal\"/>\r\n";
    const struct {
        const char* name;
        std::function<std::string()> workbook;
    } cases[] = {
        // Every stray "/>" before a self-closing cell makes the walk meet that cell again.
        {"three million stray \"/>\" before a cell",
         [&] {
             const std::string row =
                 "<Row>" + Repeated("/>", 3'000'000) + "<Cell ss:Index=\"2\"/></Row>";
             return Workbook(defaultStyle, {Worksheet("S", {"<Table>", row, "</Table>"})});
         }},
        {"three million empty cells",
         [&] {
             const std::string row = "<Row>" + Repeated("<Cell/>", 3'000'000) + "</Row>";
             return Workbook(defaultStyle, {Worksheet("S", {"<Table>", row, "</Table>"})});
         }},
        {"a style chain a hundred thousand deep",
         [&] {
             return Workbook(
                 ChainOfStyles(100'000),
                 {Worksheet("S", {"<Table><Row><Cell ss:StyleID=\"s0\"/></Row></Table>"})});
         }},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is written and dropped before the run.
        const fs::path book = folder.Write("book.xml", c.workbook());
        const std::uint64_t size = fs::file_size(book);
        const Measured run = RunMeasured({book.string(), "-o", "/dev/null"});
        EXPECT_EQ(run.status, 0);
        EXPECT_GT(run.peakBytes, 0u);
        EXPECT_LE(run.peakBytes, 4 * size + (std::uint64_t{50} << 20))
            << "file " << size << " bytes";
    }
}

} // namespace
} // namespace vellorin::hostile
