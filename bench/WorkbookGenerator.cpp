#include "WorkbookGenerator.h"

#include "LedgerSheet.h"
#include "WorkbookParts.h"
#include "XmlOut.h"

#include <algorithm>

namespace vellorin::bench {
namespace {

// Sections written to a byte counter to learn the size of a data row and of the rest of a
// section before the real output starts.
constexpr std::size_t SampleSections = 64;

Rng LayoutRng(std::uint64_t seed) {
    return Rng(seed ^ 0x6c61796f75745f31ull);
}

std::vector<SectionLayout> PlanSections(std::uint64_t seed, std::size_t count) {
    Rng rng = LayoutRng(seed);
    std::vector<SectionLayout> sections;
    sections.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        sections.push_back(NextSectionLayout(rng));
    }
    return sections;
}

void WriteWorkbook(XmlOut& out, const WorkbookOptions& options,
                   const std::vector<SectionLayout>& sections, WorkbookSummary& summary) {
    WriteWorkbookStart(out);
    WriteStyles(out);
    WriteWorkbookNames(out);
    LedgerSheet ledger(options.Seed, sections);
    ledger.Write(out);
    summary.Rows = ledger.Rows();
    summary.Cells = ledger.Cells();
    summary.LastRow = static_cast<std::uint64_t>(ledger.LastRow());
    Rng extraRng(options.Seed ^ 0x65787472615f3031ull);
    for (int sheet = 1; sheet < options.Sheets; ++sheet) {
        WriteSmallSheet(out, sheet, ledger.LastRow(), extraRng);
    }
    out.PutLines("</Workbook>");
    out.Flush();
    summary.Bytes = out.Bytes();
}

// The sections that make the file about the requested size. The rest of the workbook and
// a sample of sections go to a byte counter first; the plan then adds sections until the
// estimate (which counts each section's own number of data rows) reaches the target.
std::vector<SectionLayout> PlanToSize(const WorkbookOptions& options) {
    auto sample = PlanSections(options.Seed, SampleSections);
    XmlOut counter(nullptr);
    WorkbookSummary ignored;
    WriteWorkbook(counter, options, sample, ignored);

    XmlOut sectionCounter(nullptr);
    LedgerSheet ledger(options.Seed, sample);
    ledger.WriteSections(sectionCounter);
    sectionCounter.Flush();
    double perRow = static_cast<double>(ledger.DataRowBytes()) /
                    static_cast<double>(std::max<std::uint64_t>(1, ledger.DataRowCount()));
    double perSection =
        static_cast<double>(sectionCounter.Bytes() - ledger.DataRowBytes()) / SampleSections;
    double estimate = static_cast<double>(counter.Bytes() - sectionCounter.Bytes());

    Rng rng = LayoutRng(options.Seed);
    std::vector<SectionLayout> sections;
    double target = static_cast<double>(options.TargetBytes);
    while (sections.empty() || estimate < target) {
        sections.push_back(NextSectionLayout(rng));
        double size = perSection + perRow * sections.back().DataRows;
        if (estimate + size / 2 > target && sections.size() > 1) {
            sections.pop_back();
            break;
        }
        estimate += size;
    }
    return sections;
}

} // namespace

WorkbookSummary GenerateWorkbook(const WorkbookOptions& options, const ByteSink& sink) {
    auto sections = PlanToSize(options);
    XmlOut out(&sink);
    WorkbookSummary summary;
    WriteWorkbook(out, options, sections, summary);
    return summary;
}

std::string GenerateWorkbookText(const WorkbookOptions& options, WorkbookSummary* summary) {
    std::string text;
    text.reserve(options.TargetBytes + options.TargetBytes / 20 + (1u << 20));
    auto result = GenerateWorkbook(options, [&text](std::string_view piece) { text += piece; });
    if (summary != nullptr) {
        *summary = result;
    }
    return text;
}

} // namespace vellorin::bench
