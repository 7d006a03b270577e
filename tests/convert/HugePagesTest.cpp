#include "HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vellorin {
namespace {

// What the writer put in byte i.
char Pattern(std::size_t i) {
    return static_cast<char>('a' + (i * 7 + i / 4096) % 26);
}

TEST(PageWarmer, NeverChangesWhatTheWriterWrote) {
    // The warmer runs ahead of, behind and over the writer's pages; every byte written stays.
    std::string text;
    ReserveLarge(text, std::size_t{48} << 20);
    const char* const begin = text.data();
    {
        PageWarmer warmer(text.data(), text.capacity(), std::size_t{4} << 20);
        for (std::size_t i = 0; i < text.capacity(); ++i) {
            text.push_back(Pattern(i));
            if (i % 65536 == 0) {
                warmer.Reached(text);
            }
        }
    }
    ASSERT_EQ(text.data(), begin);
    for (std::size_t i = 0; i < text.size(); ++i) {
        ASSERT_EQ(text[i], Pattern(i)) << "at " << i;
    }
}

TEST(PageWarmer, StopsWhenTheStringMovesAndWarmsWholeBuffersAhead) {
    std::string text(std::size_t{8} << 20, 'x');
    {
        PageWarmer warmer(text.data(), text.size(), text.size());
        text.resize(text.size() * 4, 'y'); // to other memory: the warmer stops
        warmer.Reached(text);
    }
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(text.back(), 'y');
    // A buffer too small to warm is left alone.
    char small[64] = "kept";
    { PageWarmer warmer(small, sizeof small, 0); }
    EXPECT_EQ(std::string(small), "kept");
}

} // namespace
} // namespace vellorin
