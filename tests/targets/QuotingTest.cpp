// The quoting table: every text and number a program may have to carry, written as a literal
// of each language, checked by the project's checker, and read back by the language itself.

#include "Quoting.h"
#include "ProgramRunner.h"
#include "WellFormed.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vellorin::targets {
namespace {

struct TextCase {
    const char* Name;
    std::string Text;
    std::string Python; // the literal expected, or empty when only the read-back is checked
    std::string C;
};

std::vector<TextCase> TextCases() {
    return {
        {"plain", "Total", "\"Total\"", "\"Total\""},
        {"quotes", "say \"hi\"", R"("say \"hi\"")", R"("say \"hi\"")"},
        {"apostrophe", "it's", "\"it's\"", "\"it's\""},
        {"backslash", "C:\\data\\", R"("C:\\data\\")", R"("C:\\data\\")"},
        {"line breaks", "a\nb\r\nc", R"("a\nb\r\nc")", R"("a\nb\r\nc")"},
        {"tab and control", std::string("a\tb\x01\x1f\x7f", 6), R"("a\tb\x01\x1f\x7f")",
         R"("a\tb\001\037\177")"},
        {"trigraphs", "?\?= ?\?/ ?\?' ?\?( ?\?) ?\?! ?\?< ?\?> ?\?- ?\??", "",
         R"("?\?= ?\?/ ?\?' ?\?( ?\?) ?\?! ?\?< ?\?> ?\?- ?\?\?")"},
        {"comment markers", "/* x */ // y # z", "\"/* x */ // y # z\"", "\"/* x */ // y # z\""},
        {"octal after escape", std::string("\x01") + "7", R"("\x017")", R"("\0017")"},
        {"non-ASCII stays readable", "Größe €", "\"Größe €\"", "\"Größe €\""},
        {"non-BMP", "note \xF0\x9D\x84\x9E clef", "\"note \xF0\x9D\x84\x9E clef\"",
         "\"note \xF0\x9D\x84\x9E clef\""},
        {"line separators",
         "a\xE2\x80\xA8"
         "b\xC2\x85",
         R"("a\u2028b\x85")", R"("a\342\200\250b\302\205")"},
        {"invalid UTF-8 becomes U+FFFD", std::string("a\xFF\xC3", 3),
         "\"a\xEF\xBF\xBD\xEF\xBF\xBD\"", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"NUL left out", std::string("a\0b", 3), "\"ab\"", "\"ab\""},
        {"empty", "", "\"\"", "\"\""},
        {"longest cell text", std::string(MaxCellText, 'x') + "\"\\", "", ""},
    };
}

// The bytes a literal must read back as: the text as a cell holds it.
std::string Expected(const std::string& text) {
    // With npos as the limit nothing is cut, so long texts are expected whole.
    return CellText(text, std::string::npos);
}

// Two lowercase hex digits per byte, high nibble first, so byte 0x7f gives "7f", matching Python's
// bytes.hex() and the C program's %02x.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(QuotingTable, TextsAreQuotedAsExpectedAndWellFormed) {
    for (const TextCase& c : TextCases()) {
        SCOPED_TRACE(c.Name);
        const std::string python = QuoteText(Language::Python, c.Text);
        const std::string cText = QuoteText(Language::C, c.Text);
        if (!c.Python.empty()) {
            EXPECT_EQ(python, c.Python);
        }
        if (!c.C.empty()) {
            EXPECT_EQ(cText, c.C);
        }
        // Each literal is put into a one-line program of its language and must pass the project's
        // checker.
        const CheckResult pyCheck = CheckProgram(Language::Python, "x = " + python + "\n");
        EXPECT_TRUE(pyCheck.Ok) << pyCheck.Problem;
        const CheckResult cCheck = CheckProgram(Language::C, "const char *x = " + cText + ";\n");
        EXPECT_TRUE(cCheck.Ok) << cCheck.Problem;
    }
}

TEST(QuotingTable, PythonReadsEveryTextBack) {
    std::string program = "import sys\ntexts = [\n";
    std::string expected;
    for (const TextCase& c : TextCases()) {
        program += "    " + QuoteText(Language::Python, c.Text) + ",\n";
        expected += Hex(Expected(c.Text)) + "\n";
    }
    program += "]\nfor t in texts:\n    print(t.encode('utf-8').hex())\n";
    const auto printed = test::RunPython(program);
    // RunPython gives nothing both when python3 is missing and when the program fails, so only the
    // first skips; the second fails the assertion below.
    if (!test::Usable(VELLORIN_PYTHON3)) {
        GTEST_SKIP() << "python3 is not installed";
    }
    ASSERT_TRUE(printed.has_value());
    EXPECT_EQ(*printed, expected);
}

TEST(QuotingTable, CReadsEveryTextBack) {
    std::string program =
        "#include <stdio.h>\n#include <string.h>\nstatic const char *texts[] = {\n";
    std::string expected;
    for (const TextCase& c : TextCases()) {
        program += "    " + QuoteText(Language::C, c.Text) + ",\n";
        expected += Hex(Expected(c.Text)) + "\n";
    }
    // The C program prints each string only up to its first NUL, so a NUL kept in a literal would
    // show as missing bytes.
    program += "};\nint main(void) {\n    size_t i, j;\n"
               "    for (i = 0; i < sizeof texts / sizeof texts[0]; ++i) {\n"
               "        for (j = 0; j < strlen(texts[i]); ++j) {\n"
               "            printf(\"%02x\", (unsigned char)texts[i][j]);\n"
               "        }\n        printf(\"\\n\");\n    }\n    return 0;\n}\n";
    // The whole C program must pass the project's checker before it is compiled with warnings as
    // errors.
    const CheckResult check = CheckProgram(Language::C, program);
    EXPECT_TRUE(check.Ok) << check.Problem << " at line " << check.Line;
    const auto printed = test::RunC(program);
    if (!test::Usable(VELLORIN_CC)) {
        GTEST_SKIP() << "no C compiler";
    }
    ASSERT_TRUE(printed.has_value());
    EXPECT_EQ(*printed, expected);
}

TEST(QuotingTable, LongTextsAreCutAtTheCellLimitNeverInsideACharacter) {
    bool cut = false;
    // Exactly MaxCellText one-byte characters fit uncut; one more is cut back to the limit and
    // sets the flag.
    EXPECT_EQ(CellText(std::string(MaxCellText, 'a'), MaxCellText, &cut).size(), MaxCellText);
    EXPECT_FALSE(cut);
    EXPECT_EQ(CellText(std::string(MaxCellText + 1, 'a'), MaxCellText, &cut).size(), MaxCellText);
    EXPECT_TRUE(cut);
    // A character outside the BMP counts two units, as Excel counts it, and is never split.
    const std::string clef = "\xF0\x9D\x84\x9E";
    // MaxCellText - 1 units plus the clef's two would be MaxCellText + 1, so the clef is dropped
    // whole and only the a's remain.
    const std::string text = std::string(MaxCellText - 1, 'a') + clef;
    EXPECT_EQ(CellText(text, MaxCellText, &cut), std::string(MaxCellText - 1, 'a'));
    EXPECT_TRUE(cut);
    // The clef is four UTF-8 bytes but two UTF-16 units, and é is one unit: 2 + 1 = 3.
    EXPECT_EQ(Utf16Length(clef + "é"), 3u);
}

// Zeros of both signs, the ends of the double range down to the smallest subnormal, and values
// such as 1/3 that only round-trip when written with enough digits.
const std::vector<double>& NumberCases() {
    static const std::vector<double> numbers = {
        0.0,
        -0.0,
        1.0,
        -3.25e-2,
        0.1,
        1.0 / 3.0,
        12.5,
        123456789.0,
        1234567890.0,
        -98765432109.0,
        1e20,
        123456789012345680000.0,
        9007199254740993.0,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
    };
    return numbers;
}

TEST(QuotingTable, NumbersReadBackAsTheSameDouble) {
    std::string python = "import struct\nnumbers = [\n";
    std::string c = "#include <stdio.h>\n#include <string.h>\nstatic const double numbers[] = {\n";
    std::string expected;
    for (double value : NumberCases()) {
        const std::string py = NumberLiteral(Language::Python, value);
        const std::string cc = NumberLiteral(Language::C, value);
        ASSERT_FALSE(py.empty());
        ASSERT_FALSE(cc.empty());
        python += "    " + py + ",\n";
        c += "    " + cc + ",\n";
        // Both programs print the raw 64-bit pattern, so -0.0 read back as 0.0, or a difference in
        // the last bit, shows up as a mismatch.
        expected += std::to_string(std::bit_cast<std::uint64_t>(value)) + "\n";
    }
    EXPECT_EQ(NumberLiteral(Language::Python, -0.0), "-0.0");
    // The .0 keeps the C literal a double, where 1234567890 alone would be an int.
    EXPECT_EQ(NumberLiteral(Language::C, 1234567890.0), "1234567890.0");
    python += "]\nfor n in numbers:\n"
              "    print(struct.unpack('<Q', struct.pack('<d', float(n)))[0])\n";
    c += "};\nint main(void) {\n    size_t i;\n"
         "    for (i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) {\n"
         "        unsigned long long bits;\n"
         "        memcpy(&bits, &numbers[i], sizeof bits);\n"
         "        printf(\"%llu\\n\", bits);\n    }\n    return 0;\n}\n";
    // An empty result is accepted only when the interpreter or compiler is missing; any other
    // failure shows the program that was run.
    if (auto printed = test::RunPython(python)) {
        EXPECT_EQ(*printed, expected);
    } else {
        EXPECT_FALSE(test::Usable(VELLORIN_PYTHON3)) << python;
    }
    if (auto printed = test::RunC(c)) {
        EXPECT_EQ(*printed, expected);
    } else {
        EXPECT_FALSE(test::Usable(VELLORIN_CC)) << c;
    }
}

TEST(QuotingTable, InfinityAndNanHaveNoLiteral) {
    for (Language language : {Language::Python, Language::C}) {
        // Neither infinities nor NaN get a literal in either language; the empty string marks
        // that.
        EXPECT_EQ(NumberLiteral(language, std::numeric_limits<double>::infinity()), "");
        EXPECT_EQ(NumberLiteral(language, -std::numeric_limits<double>::infinity()), "");
        EXPECT_EQ(NumberLiteral(language, std::numeric_limits<double>::quiet_NaN()), "");
    }
}

TEST(QuotingTable, CommentsCannotEndEarlyOrSpliceLines) {
    EXPECT_EQ(CommentText(Language::C, "a */ b\nc ?\?/"), "a * / b c ? ?/");
    // In Python each of \r and \n becomes one space, so \r\n leaves two.
    EXPECT_EQ(CommentText(Language::Python, "Book\r\n1.xlsx"), "Book  1.xlsx");
    // A trailing backslash gets a space after it, so a // comment cannot splice in the next line.
    EXPECT_EQ(CommentText(Language::C, "ends with \\"), "ends with \\ ");
    const std::string hostile = "x */ int y; /* ?\?/\n\\";
    EXPECT_TRUE(CheckProgram(Language::C, "/* " + CommentText(Language::C, hostile) + " */\n"));
    EXPECT_TRUE(CheckProgram(Language::C, "// " + CommentText(Language::C, hostile) + "\n"));
    EXPECT_TRUE(CheckProgram(Language::Python,
                             "# " + CommentText(Language::Python, hostile) + "\nx = 1\n"));
}

TEST(Identifiers, NamesComeFromDescriptionsAndNeverCollide) {
    struct Case {
        Language Lang;
        std::vector<std::string> Descriptions;
        std::vector<std::string> Expected;
    };
    const std::vector<Case> cases = {
        {Language::Python,
         {"Bold, centred", "bold centred", "if", "class", "workbook", "12pt Arial", "", "£ ¥"},
         {"bold_centred", "bold_centred_2", "if_2", "class_2", "workbook_2", "fmt_12pt_arial",
          "fmt", "fmt_2"}},
        {Language::C,
         {"int", "default", "main", "double border", "Double  border!", "while"},
         {"int_2", "default_2", "main_2", "double_border", "double_border_2", "while_2"}},
    };
    for (const Case& c : cases) {
        Identifiers names(c.Lang);
        std::vector<std::string> made;
        for (const std::string& description : c.Descriptions) {
            // Words are lowercased and joined by underscores. A keyword, a repeat, or workbook in
            // Python gets _2; a leading digit is prefixed with the fallback fmt; and a description
            // with no usable letters becomes fmt itself.
            made.push_back(names.Make(description, "fmt"));
        }
        EXPECT_EQ(made, c.Expected);
        for (const std::string& name : made) {
            EXPECT_FALSE(IsKeyword(c.Lang, name)) << name;
        }
    }
    Identifiers names(Language::C);
    // A 200-character description gives a name of at most 40 characters.
    EXPECT_LE(names.Make(std::string(200, 'a')).size(), 40u);
}

} // namespace
} // namespace vellorin::targets
