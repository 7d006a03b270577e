#include "SheetText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vellorin {
namespace {

TEST(SheetText, StrippedTagsAreTheStripMarkersInAnyCase) {
    for (const char* marker :
         {"<Worksheet ", "</Worksheet>", "<Table ", "</Table>", "<Column ", "<Names>", "</Names>",
          "<WorksheetOptions ", "</WorksheetOptions>", "<ConditionalFormatting ",
          "</ConditionalFormatting>", "<nAMES>", "</TABLE>", "<cOLUMN "}) {
        EXPECT_TRUE(IsStrippedTagMarker(Marker(marker))) << marker;
    }
    // Row and cell markup, markers that are not tags, and too short a marker are not.
    for (const char* marker : {"<Row", "</Row>", "<Cell", "</Cell>", "<Data", "</Data>", "<Ce",
                               "/>", " ss:AutoFitHeight=\"0\"", "<Co", ""}) {
        EXPECT_FALSE(IsStrippedTagMarker(Marker(marker))) << marker;
    }
}

// The edits that come nearest to a skipped match: each makes a tag that a search skipping
// the whole first stretch of rows would miss.
TEST(SheetText, EditsNextToTheRowsKeepTheirTagsFound) {
    const std::string rows = "<Row><Cell><Data ss:Type=\"String\">v</Data></Cell></Row>";
    const Marker names("<Names>");
    const Marker conditionsEnd("</ConditionalFormatting>");
    const struct {
        const char* name;
        std::string text;
        void (*edit)(SheetText&);
        const Marker& marker;
    } cases[] = {
        {"a removal joins a \"<\" in the rows to the bytes after it",
         rows + "<Row>< ss:AutoFitHeight=\"0\"Names></Row>" + rows,
         [](SheetText& sheet) { sheet.RemoveAll(Marker(" ss:AutoFitHeight=\"0\"")); }, names},
        {"a removal changes the third byte after a \"<\" in the rows",
         rows + "<Row></C ss:AutoFitHeight=\"0\"onditionalFormatting></Row>" + rows,
         [](SheetText& sheet) { sheet.RemoveAll(Marker(" ss:AutoFitHeight=\"0\"")); },
         conditionsEnd},
        {"a write completes a tag that runs on into the rows",
         rows + "xxxmes>" + rows + rows + rows,
         [](SheetText& sheet) {
             const std::size_t at = sheet.View().find("xxx");
             sheet.Changed(at, at + 3);
             std::memcpy(sheet.Data() + at, "<Na", 3);
         },
         names},
        {"a cut before the rows moves them and the tag after them",
         std::string(600, 'x') + rows + "<Names>", [](SheetText& sheet) { sheet.Erase(550, 40); },
         names},
        {"a cut after the rows moves the text before them",
         rows + rows + "<Names>" + std::string(600, 'x'),
         [](SheetText& sheet) { sheet.Erase(sheet.Size() - 300, 40); }, names},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        SheetText sheet(text);
        sheet.MarkQuietStretch();
        c.edit(sheet);
        EXPECT_EQ(sheet.Find(c.marker), FindNoCase(sheet.View(), c.marker)) << c.name;
        EXPECT_NE(sheet.Find(c.marker), npos) << c.name;
    }
}

// Texts of row markup with the stripped elements' tags, their pieces and odd bytes between
// them, cut down by random edits of every kind the stripping makes: after each edit, Find
// must give what a search of the whole text gives.
TEST(SheetText, FindSkipsOnlyWhatCannotMatchThroughAnyEdit) {
    const std::vector<std::string> pieces = {
        "<Row>",
        "<Row ss:Index=\"3\">",
        "<ROW>",
        "<Cell><Data ss:Type=\"String\">v</Data></Cell>",
        "<Cell ss:StyleID=\"s1\"/>",
        "</Row>",
        "<Names>",
        "</Names>",
        "<nAmes>",
        "<Table ",
        "</Table>",
        "<Column ",
        "/>",
        "<ConditionalFormatting ",
        "</ConditionalFormatting>",
        "<WorksheetOptions ",
        "</WorksheetOptions>",
        " ss:AutoFitHeight=\"0\"",
        "<",
        "</",
        "Nam",
        "es>",
        "Table ",
        "co",
        "LUMN ",
        "x",
        "w",
    };
    const std::vector<Marker> markers = {
        Marker("<Worksheet "),
        Marker("</Worksheet>"),
        Marker("<Table "),
        Marker("</Table>"),
        Marker("<Column "),
        Marker("<Names>"),
        Marker("</Names>"),
        Marker("<WorksheetOptions "),
        Marker("</WorksheetOptions>"),
        Marker("<ConditionalFormatting "),
        Marker("</ConditionalFormatting>"),
        Marker("<Row"),
    };
    const Marker autoHeight(" ss:AutoFitHeight=\"0\"");
    std::mt19937_64 random(20240611);
    const auto below = [&random](std::size_t bound) {
        return bound == 0 ? std::size_t{0} : static_cast<std::size_t>(random() % bound);
    };
    for (int round = 0; round < 3000; ++round) {
        // Mostly rows, with a few other pieces among them; now and then after a lead
        // without rows, so the rows stand in the text's second half.
        std::string text(below(2) == 0 ? below(3000) : 0, 'x');
        const std::size_t count = 20 + below(200);
        for (std::size_t i = 0; i < count; ++i) {
            text += below(4) == 0 ? pieces[below(pieces.size())] : pieces[below(6)];
        }
        SheetText sheet(text);
        sheet.MarkQuietStretch();
        for (int edit = 0; edit < 12; ++edit) {
            const std::size_t size = sheet.Size();
            switch (below(5)) {
            case 0:
                sheet.Erase(below(size + 1), below(size / 3 + 2));
                break;
            case 1:
                sheet.Truncate(size - below(size / 4 + 1));
                break;
            case 2:
                sheet.RemoveAll(autoHeight);
                break;
            case 3: {
                // A write through Data(), as cutting elements out moves the text.
                const std::size_t from = below(size + 1);
                const std::size_t to = std::min(size, from + below(40));
                sheet.Changed(from, to);
                const std::string& piece = pieces[below(pieces.size())];
                for (std::size_t at = from; at < to; ++at) {
                    sheet.Data()[at] = piece[(at - from) % piece.size()];
                }
                break;
            }
            default: {
                // A write as Erase's own moves make it, but with nothing removed.
                const std::size_t from = below(size + 1);
                sheet.Erase(from, 0);
                break;
            }
            }
            const std::string_view view = sheet.View();
            for (const Marker& marker : markers) {
                for (const std::size_t from : {std::size_t{0}, below(view.size() + 2)}) {
                    ASSERT_EQ(sheet.Find(marker, from), FindNoCase(view, marker, from))
                        << "round " << round << ", edit " << edit << ", marker " << marker.text
                        << " from " << from << " in \"" << view << "\"";
                }
            }
        }
    }
}

} // namespace
} // namespace vellorin
