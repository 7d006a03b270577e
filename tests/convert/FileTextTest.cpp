/*
 * Checks how raw file bytes become UTF-8 workbook text and how whole files are read.
 * WorkbookTextFromBytes keeps 8-bit text, converts declared legacy encodings and UTF-16, and
 * throws std::runtime_error on what it cannot convert. ReadWholeFile reports failures with the
 * path and cause, enforces an inclusive byte limit and reports progress.
 */
#include "FileText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vellorin {
namespace {

TEST(FileText, EightBitTextIsTakenUnchanged) {
    // UTF-8 with or without a byte-order mark comes back byte for byte, and so does text with no
    // declaration that holds a lone 0xFF byte.
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA9</a>";
    EXPECT_EQ(WorkbookTextFromBytes(utf8), utf8);
    const std::string bom = "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>";
    EXPECT_EQ(WorkbookTextFromBytes(bom), bom);
    const std::string none = "<Workbook>\xFF</Workbook>";
    EXPECT_EQ(WorkbookTextFromBytes(none), none);
    // A declaration that names a 16-bit encoding but is itself 8-bit text.
    const std::string mislabelled = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>";
    EXPECT_EQ(WorkbookTextFromBytes(mislabelled), mislabelled);
}

TEST(FileText, DeclaredEncodingsAreConvertedToUtf8) {
    // A declared single-byte set is re-encoded: one byte above 0x7F becomes a two-byte UTF-8
    // sequence, while the declaration itself stays as written.
    EXPECT_EQ(WorkbookTextFromBytes("<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>\x9A</a>"),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>\xC5\xA1</a>");
    EXPECT_EQ(WorkbookTextFromBytes("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>"),
              "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xC3\xA9</a>");
    // An encoding name the converter does not know is an error, not a pass-through.
    EXPECT_THROW(WorkbookTextFromBytes("<?xml version=\"1.0\" encoding=\"no-such-set\"?><a/>"),
                 std::runtime_error);
}

TEST(FileText, Utf16IsConvertedToUtf8) {
    // The length is given because the literal holds zero bytes: a 2-byte byte-order mark and eight
    // 16-bit units make 18 bytes.
    const std::string le("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18);
    EXPECT_EQ(WorkbookTextFromBytes(le), "<a>\xC3\xA9</a>");
    const std::string be("\xFE\xFF\0<\0a\0/\0>", 10);
    EXPECT_EQ(WorkbookTextFromBytes(be), "<a/>");
    // With no byte-order mark, text whose every second byte is zero is still read as little-endian
    // UTF-16.
    const std::string noBom("<\0?\0x\0", 6);
    EXPECT_EQ(WorkbookTextFromBytes(noBom), "<?x");
    // A lone high surrogate after the mark cannot be converted, so it throws.
    EXPECT_THROW(WorkbookTextFromBytes(std::string("\xFF\xFE\x00\xD8", 4)), std::runtime_error);
}

TEST(FileText, ReadingFailuresNameTheFileAndTheReason) {
    const auto folder = std::filesystem::temp_directory_path();
    try {
        ReadWholeFile((folder / "vellorin-no-such-file.xml").string());
        FAIL() << "a missing file was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("vellorin-no-such-file.xml"), std::string::npos);
        // The cause is the system's message for a missing file.
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
    }
    try {
        ReadWholeFile(folder.string());
        FAIL() << "a directory was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("directory"), std::string::npos);
    }
    try {
        ReadWholeFile("/dev/zero");
        FAIL() << "an endless device was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("it is a device"), std::string::npos);
    }
    const auto path = folder / "vellorin-read-test.xml";
    std::ofstream(path, std::ios::binary) << std::string("a\0b", 3);
    EXPECT_EQ(ReadWholeFile(path.string()), std::string("a\0b", 3));
    EXPECT_EQ(ReadWholeFile(path.string(), 3), std::string("a\0b", 3));
    // The limit is inclusive: a 3-byte file reads at limit 3 and fails at limit 2.
    EXPECT_THROW(ReadWholeFile(path.string(), 2), InputTooLarge);
    std::filesystem::remove(path);
}

TEST(FileText, ReadingTellsTheShareOfTheFileReadAsItGoes) {
    const auto path = std::filesystem::temp_directory_path() / "vellorin-read-progress.xml";
    // The file is 3 MiB of 'x', with a varying byte (some of them zero) every 4099 bytes, so a
    // dropped or reordered chunk would show.
    std::string bytes(std::size_t{3} << 20, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 4099) {
        bytes[i] = static_cast<char>(i % 251);
    }
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<double> told;
    EXPECT_EQ(ReadWholeFile(path.string(), DefaultInputLimit(),
                            [&told](double fraction) { told.push_back(fraction); }),
              bytes);
    std::filesystem::remove(path);
    // There must be at least three calls, the first before halfway, the values never going back,
    // and the last exactly 1.0.
    ASSERT_GE(told.size(), 3u);
    EXPECT_LT(told.front(), 0.5);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 1.0);
}

} // namespace
} // namespace vellorin
