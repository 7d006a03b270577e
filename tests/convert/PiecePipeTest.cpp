// A text written on one thread and read on another: every piece arrives, in order, and a
// failure on either side ends both sides and comes out of the call.

#include "PiecePipe.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vellorin {
namespace {

// Twenty thousand pieces of 0 to 96 characters, empty ones included, must rebuild the writer's
// text exactly when joined on the reading side.
TEST(PiecePipe, PiecesArriveWholeAndInOrder) {
    std::string expected;
    std::string read;
    PipePieces(
        [&expected](const PieceSink& sink) {
            for (int k = 0; k < 20000; ++k) {
                const std::string piece(static_cast<std::size_t>(k % 97),
                                        static_cast<char>('a' + k % 26));
                expected += piece;
                sink(piece);
            }
        },
        [&read](std::string_view piece) { read += piece; });
    EXPECT_EQ(read, expected);
}

// The writer never returns by itself; when the reader throws on its third piece, PipePieces must
// end the writer and rethrow.
TEST(PiecePipe, AReaderThatGivesUpStopsAWriterThatWouldNeverEnd) {
    int pieces = 0;
    EXPECT_THROW(PipePieces(
                     [](const PieceSink& sink) {
                         for (;;) {
                             sink("more");
                         }
                     },
                     [&pieces](std::string_view) {
                         if (++pieces == 3) {
                             throw std::runtime_error("enough");
                         }
                     }),
                 std::runtime_error);
    // Exactly three: the reader is not called again after it threw.
    EXPECT_EQ(pieces, 3);
}

// Both pieces written before the throw are read first, then the writer's exception leaves the call
// with its type and message kept.
TEST(PiecePipe, AWritersFailureComesOutAfterWhatItWroteIsRead) {
    std::string read;
    try {
        PipePieces(
            [](const PieceSink& sink) {
                sink("ab");
                sink("cd");
                throw std::invalid_argument("damaged");
            },
            [&read](std::string_view piece) { read += piece; });
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "damaged");
    }
    EXPECT_EQ(read, "abcd");
}

} // namespace
} // namespace vellorin
