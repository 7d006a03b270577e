// vellorin-bench-convert: in-process throughput of the conversion engine on generated
// workbooks of 10 MB and 100 MB (MB = 2^20 bytes).
//
// Every benchmark reports bytes/s against the size of the whole workbook file, so the
// stage figures (Scan, Parse, SourceCode) add up to the whole path. The whole-path
// benchmarks also report the peak heap they use beyond the input text they start from,
// as megabytes and as a multiple of the file size.

#include "LossReport.h"
#include "TWorksheet.h"
#include "WorkbookGenerator.h"
#include "WorkbookScan.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

// ---- Heap accounting -------------------------------------------------------------------
// Global operator new/delete count live heap bytes while gTracking is set; off, they cost
// one relaxed load each, so timed loops are not disturbed.

namespace {

std::atomic<bool> gTracking{false};
std::int64_t gLiveBytes = 0;
std::int64_t gPeakBytes = 0;

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    if (gTracking.load(std::memory_order_relaxed)) {
        gLiveBytes += static_cast<std::int64_t>(malloc_usable_size(block));
        gPeakBytes = std::max(gPeakBytes, gLiveBytes);
    }
    return block;
}

void Release(void* block) noexcept {
    if (block != nullptr && gTracking.load(std::memory_order_relaxed)) {
        gLiveBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
    }
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}

namespace {

using vellorin::ScanWorkbook;
using vellorin::TWorksheet;
using vellorin::WorkbookScan;

constexpr std::uint64_t Megabyte = 1u << 20;

struct GeneratedWorkbook {
    std::string Text;
    vellorin::bench::WorkbookSummary Summary;
};

// Generated once per size and kept for the whole run.
const GeneratedWorkbook& Generated(std::int64_t megabytes) {
    static std::map<std::int64_t, GeneratedWorkbook> cache;
    auto found = cache.find(megabytes);
    if (found == cache.end()) {
        vellorin::bench::WorkbookOptions options;
        options.TargetBytes = static_cast<std::uint64_t>(megabytes) * Megabyte;
        options.Sheets = 3;
        GeneratedWorkbook workbook;
        workbook.Text = vellorin::bench::GenerateWorkbookText(options, &workbook.Summary);
        found = cache.emplace(megabytes, std::move(workbook)).first;
    }
    return found->second;
}

const std::string& Workbook(std::int64_t megabytes) {
    return Generated(megabytes).Text;
}

// The main window's path: scan, then convert a copy of the worksheet (the window keeps its
// worksheet texts), SourceCode.
std::size_t ConvertWholePath(std::string text) {
    WorkbookScan scan = ScanWorkbook(std::move(text));
    TWorksheet worksheet;
    worksheet.Convert(scan.Sheets.at(0), scan.RawStyles);
    std::string source = worksheet.SourceCode();
    benchmark::DoNotOptimize(source.data());
    return source.size();
}

// The command-line converter's path: normalise in place, cut the first worksheet out of
// the text itself, stream the source out in pieces.
std::size_t ConvertStreamingPath(std::string text) {
    vellorin::NormaliseWorkbookTextInPlace(text);
    auto sheets = vellorin::FindWorksheets(text);
    std::string styles(vellorin::FindStyles(text));
    text.resize(sheets.at(0).End);
    text.erase(0, sheets.at(0).Begin);
    TWorksheet worksheet;
    worksheet.Convert(std::move(text), std::move(styles));
    std::size_t written = 0;
    worksheet.WriteSourceCode([&written](std::string_view piece) {
        benchmark::DoNotOptimize(piece.data());
        written += piece.size();
    });
    return written;
}

void ReportThroughput(benchmark::State& state, const std::string& workbook) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(workbook.size()));
    state.counters["file_MB"] = static_cast<double>(workbook.size()) / Megabyte;
}

// One more, untimed run with the heap accounted.
template <typename Convert>
void ReportPeakHeap(benchmark::State& state, const std::string& workbook, Convert convert) {
    std::string copy = workbook;
    gLiveBytes = 0;
    gPeakBytes = 0;
    gTracking.store(true, std::memory_order_relaxed);
    // The copy is handed over, so it counts as the input the conversion holds.
    gLiveBytes = static_cast<std::int64_t>(copy.capacity());
    gPeakBytes = gLiveBytes;
    std::size_t outputBytes = convert(std::move(copy));
    gTracking.store(false, std::memory_order_relaxed);
    double peak = static_cast<double>(gPeakBytes);
    state.counters["peak_heap_MB"] = peak / Megabyte;
    state.counters["heap_x_file"] = peak / static_cast<double>(workbook.size());
    state.counters["output_MB"] = static_cast<double>(outputBytes) / Megabyte;
}

void BM_WholePath(benchmark::State& state) {
    const std::string& workbook = Workbook(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = workbook;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ConvertWholePath(std::move(copy)));
    }
    ReportThroughput(state, workbook);
    ReportPeakHeap(state, workbook, ConvertWholePath);
}

void BM_StreamingPath(benchmark::State& state) {
    const std::string& workbook = Workbook(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = workbook;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ConvertStreamingPath(std::move(copy)));
    }
    ReportThroughput(state, workbook);
    ReportPeakHeap(state, workbook, ConvertStreamingPath);
}

void BM_Scan(benchmark::State& state) {
    const std::string& workbook = Workbook(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = workbook;
        state.ResumeTiming();
        WorkbookScan scan = ScanWorkbook(std::move(copy));
        benchmark::DoNotOptimize(scan.Sheets.data());
        state.PauseTiming();
        scan = WorkbookScan();
        state.ResumeTiming();
    }
    ReportThroughput(state, workbook);
}

void BM_Parse(benchmark::State& state) {
    const std::string& workbook = Workbook(state.range(0));
    WorkbookScan scan = ScanWorkbook(workbook);
    for (auto _ : state) {
        TWorksheet worksheet;
        worksheet.Convert(scan.Sheets.at(0), scan.RawStyles);
        benchmark::DoNotOptimize(worksheet);
        state.PauseTiming();
        worksheet.Reset();
        state.ResumeTiming();
    }
    ReportThroughput(state, workbook);
    state.counters["cells"] = static_cast<double>(Generated(state.range(0)).Summary.Cells);
}

void BM_SourceCode(benchmark::State& state) {
    const std::string& workbook = Workbook(state.range(0));
    TWorksheet worksheet;
    {
        WorkbookScan scan = ScanWorkbook(workbook);
        worksheet.Convert(std::move(scan.Sheets.at(0)), std::move(scan.RawStyles));
    }
    for (auto _ : state) {
        std::string source = worksheet.SourceCode();
        benchmark::DoNotOptimize(source.data());
    }
    ReportThroughput(state, workbook);
}

// The loss report's extra pass over the same texts; compare with BM_StreamingPath, the
// whole conversion it is added to.
void BM_LossReport(benchmark::State& state) {
    const std::string& workbook = Workbook(state.range(0));
    const WorkbookScan scan = ScanWorkbook(workbook);
    for (auto _ : state) {
        vellorin::LossReport report =
            vellorin::LossReport::Compute(scan.Sheets.at(0), scan.RawStyles);
        benchmark::DoNotOptimize(report);
    }
    ReportThroughput(state, workbook);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10)->Arg(100)->ArgName("MB")->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_WholePath)->Apply(Sizes);
BENCHMARK(BM_StreamingPath)->Apply(Sizes);
BENCHMARK(BM_Scan)->Apply(Sizes);
BENCHMARK(BM_Parse)->Apply(Sizes);
BENCHMARK(BM_SourceCode)->Apply(Sizes);
BENCHMARK(BM_LossReport)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
