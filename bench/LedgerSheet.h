#pragma once
// The big worksheet of a generated workbook: a sales ledger made of sections (a merged
// title, data rows with formulas, a totals row), and the small extra worksheets.

#include "XmlOut.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellorin::bench {

// splitmix64: tiny, fast, and the same sequence on every platform (the distributions of
// <random> are not).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : mState(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [0, n).
    std::uint32_t Below(std::uint32_t n) {
        return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
    }
    bool Percent(std::uint32_t p) { return Below(100) < p; }

private:
    std::uint64_t mState;
};

// The shape of one ledger section, fixed before any row is written so that the row count
// (which the Table start tag names) is known up front.
struct SectionLayout {
    int Gap = 0; // rows skipped before the section by an ss:Index
    int DataRows = 0;
    bool Spacer = false; // an empty row after the totals row
    int Region = 0;
};

SectionLayout NextSectionLayout(Rng& rng);

class LedgerSheet {
public:
    LedgerSheet(std::uint64_t seed, const std::vector<SectionLayout>& sections);

    // The whole Worksheet element.
    void Write(XmlOut& out);
    // Only the rows of the sections.
    void WriteSections(XmlOut& out);

    std::int64_t LastRow() const { return mLastRow; }
    std::uint64_t Rows() const { return mRows; }
    std::uint64_t Cells() const { return mCells; }
    // Bytes and count of the data rows written so far (to size a workbook from a sample).
    std::uint64_t DataRowBytes() const { return mDataRowBytes; }
    std::uint64_t DataRowCount() const { return mDataRowCount; }

private:
    void WriteHead(XmlOut& out);
    void WriteTopRows(XmlOut& out);
    void WriteSection(XmlOut& out, const SectionLayout& section);
    void WriteDataRow(XmlOut& out, int index, bool last);
    void WriteNote(XmlOut& out, bool& written);
    void WriteTail(XmlOut& out);

    Rng mRng;
    const std::vector<SectionLayout>& mSections;
    std::int64_t mLastRow = 0;
    std::int64_t mRow = 0;
    std::int64_t mId = 100000;
    std::int64_t mDay = 0;
    std::int64_t mRunningCents = 0;
    double mGrowth[3] = {0, 0, 0}; // the last three values of the growth column
    std::int64_t mLastQuantity = 0;
    std::int64_t mLastNet = 0; // in cents, like every money value here
    std::int64_t mLastVat = 0;
    std::string mScratch;
    std::uint64_t mRows = 0;
    std::uint64_t mCells = 0;
    std::uint64_t mDataRowBytes = 0;
    std::uint64_t mDataRowCount = 0;
};

// The workbook-level Names block.
void WriteWorkbookNames(XmlOut& out);

// A small worksheet (a few dozen rows) that refers to the ledger.
void WriteSmallSheet(XmlOut& out, int sheetIndex, std::int64_t ledgerLastRow, Rng& rng);

} // namespace vellorin::bench
