/*
 * Checks CheckProgram against a table of small Python and C programs, each paired with the exact
 * problem text it must report, and then checks which line a problem is reported on. A case passes
 * only when Ok is true exactly for an empty Problem and the returned text matches character for
 * character.
 */
#include "WellFormed.h"

#include <gtest/gtest.h>

namespace vellorin::targets {
namespace {

struct Case {
    Language Lang;
    const char* Program;
    const char* Problem; // empty when well formed
};

const Case kCases[] = {
    {Language::Python, "x = f(\"a(\", [1, 2])  # )\n", ""},
    {Language::Python, "x = \"\\u00e9\\x41\\N\"\n", "an escape the language does not know"},
    {Language::Python, "x = (1\n", "\"(\" is never closed"},
    {Language::Python, "x = 1)\n", "an unmatched \")\""},
    {Language::Python, "x = \"a\nb\"\n", "a literal that is not closed on its line"},
    {Language::Python, "x = \"a\tb\"\n", "a control character inside a literal"},
    {Language::Python, "x = b\"a\"\n", "a string literal with a prefix"},
    {Language::Python, "class = 1\n", "the keyword \"class\" used as a name"},
    {Language::Python, "x = \"\\x4\"\n", "an escape with too few hexadecimal digits"},
    {Language::Python, "x = \"\xC3\"\n", "bytes that are not UTF-8"},
    {Language::C, "#include <stdio.h>\nint main(void) { return f(\"/*\", '\"'); }\n", ""},
    {Language::C, "char *s = \"a?\?/\";\n", "a trigraph"},
    {Language::C, "char *s = \"a?\\?/\";\n", ""},
    {Language::C, "/* open\n", "a comment that is never closed"},
    {Language::C, "// ends \\\nint x;\n", "a comment continued on the next line"},
    {Language::C, "char *s = \"\\x41\";\n", "a hexadecimal escape in C"},
    {Language::C, "char *s = \"\\101\\q\";\n", "an escape the language does not know"},
    {Language::C, "int default = 1;\n", "the keyword \"default\" used as a name"},
    {Language::C, "char c = 'ab';\n", "a character literal that is not one character"},
    {Language::C, "int x[2] = {1, 2);\n", "an unmatched \")\""},
    {Language::C, "int x = 1; \xC2\xA0\n",
     "a character outside literals and comments that "
     "the language does not know"},
};

TEST(WellFormed, FindsTheFirstProblemOfEachKind) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Program);
        const CheckResult result = CheckProgram(c.Lang, c.Program);
        EXPECT_EQ(result.Ok, c.Problem[0] == '\0');
        EXPECT_EQ(result.Problem, c.Problem);
    }
    // Lines count from 1: the bracket opened on the second line is never closed, so Line is 2.
    EXPECT_EQ(CheckProgram(Language::Python, "x = 1\ny = (\n").Line, 2u);
}

} // namespace
} // namespace vellorin::targets
