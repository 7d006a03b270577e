// A worksheet part is read piece by piece as it is inflated; what is kept of it (everything
// but its cell data) must not depend on where the pieces happen to be cut.

#include "SheetParts.h"

#include <gtest/gtest.h>

#include <string>

namespace vellorin::xlsx {
namespace {

std::string Read(const std::string& part, std::size_t pieceSize) {
    SkeletonReader reader;
    for (std::size_t at = 0; at < part.size(); at += pieceSize) {
        reader.Add(std::string_view(part).substr(at, pieceSize));
    }
    return reader.Finish();
}

struct SkeletonCase {
    const char* name;
    std::string part;
    std::string skeleton;
};

class SkeletonReading : public testing::TestWithParam<SkeletonCase> {};

TEST_P(SkeletonReading, KeepsAllButTheCellDataWhereverThePiecesAreCut) {
    const SkeletonCase& c = GetParam();
    for (std::size_t size = 1; size <= c.part.size(); ++size) {
        ASSERT_EQ(Read(c.part, size), c.skeleton) << "pieces of " << size;
    }
}

const std::string Rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";

INSTANTIATE_TEST_SUITE_P(
    Parts, SkeletonReading,
    testing::Values(
        SkeletonCase{"Plain",
                     "<worksheet><cols><col min=\"1\"/></cols><sheetData>" + Rows +
                         "</sheetData><mergeCells/></worksheet>",
                     "<worksheet><cols><col min=\"1\"/></cols><mergeCells/></worksheet>"},
        SkeletonCase{"Prefixed",
                     "<x:worksheet><x:sheetData >" + Rows + "</x:sheetData  >" +
                         "<x:hyperlinks/></x:worksheet>",
                     "<x:worksheet><x:hyperlinks/></x:worksheet>"},
        SkeletonCase{"SelfClosed", "<worksheet><sheetData/><mergeCells/></worksheet>",
                     "<worksheet><mergeCells/></worksheet>"},
        // Names that only begin or end like it are other elements.
        SkeletonCase{"LookAlikes",
                     "<worksheet><sheetDataX/><sheetData>" + Rows +
                         "<mysheetData/></sheetData><tail/></worksheet>",
                     "<worksheet><sheetDataX/><tail/></worksheet>"},
        // As for a whole text, the last end tag closes the cell data.
        SkeletonCase{"TwoEndTags",
                     "<worksheet><sheetData>" + Rows + "</sheetData>" + Rows +
                         "</sheetData><tail/></worksheet>",
                     "<worksheet><tail/></worksheet>"},
        SkeletonCase{"NoCellData", "<worksheet><dimension ref=\"A1\"/></worksheet>",
                     "<worksheet><dimension ref=\"A1\"/></worksheet>"},
        // Without an end, only what comes before is kept, which does not parse.
        SkeletonCase{"Unclosed", "<worksheet><sheetData>" + Rows, "<worksheet>"}),
    [](const testing::TestParamInfo<SkeletonCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellorin::xlsx
