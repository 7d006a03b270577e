// Files that are no workbook at all, or not one this program can read, handed to
// vellorin-convert as a user would: each gives one clear line and status 1, or the
// exact source written out for it, and never a crash or partial output.

#include "HostileSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>

namespace vellorin::hostile {
namespace {

std::string RandomBytes(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// The smallest PNG image: signature, IHDR, IDAT and IEND chunks.
const std::string kPng("\x89PNG\r\n\x1a\n"
                       "\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
                       "\0\0\0\x0dIDATx\x9c"
                       "c\xf8\x0f\0\0\x01\x01\0\x05\x18\xd8N"
                       "\0\0\0\0IEND\xae"
                       "B`\x82",
                       67);

const std::string kWorkbook = Workbook(
    "  <Style ss:ID=\"Default\" ss:Name=\"Normal\"/>\r\n",
    {Worksheet("Data",
               {"  <Table>\r\n   <Row><Cell><Data ss:Type=\"Number\">7</Data></Cell></Row>\r\n"
                "  </Table>\r\n"})});

std::string Message(const std::string& text) {
    return "vellorin-convert: " + text + "\n";
}

TEST(HostileFiles, EachFileGivesItsOneLineOrItsConversion) {
    TempFolder folder;
    const fs::path& dir = folder.Path();
    const std::string skeleton = Source("", "", "");
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> prepare; // writes the input, gives the args
        fs::path stdinPath;
        int status;
        std::string out;
        std::function<std::string()> err;
    };
    const auto file = [&](const std::string& name, const std::string& bytes) {
        return [&folder, name, bytes] {
            return std::vector<std::string>{folder.Write(name, bytes).string()};
        };
    };
    const auto path = [&](const char* name) { return (dir / name).string(); };
    const std::string truncated = kWorkbook.substr(0, kWorkbook.find("<Table>") + 3);
    const std::string cp1250 = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                               "<Workbook><Worksheet ss:Name=\"\x81\"></Worksheet></Workbook>";
    const Case cases[] = {
        {"an empty file",
         file("empty.xml", ""),
         {},
         1,
         "",
         [&] { return Message(path("empty.xml") + ": no worksheets found"); }},
        {"random bytes",
         file("random.xml", RandomBytes(1 << 16, 5)),
         {},
         1,
         "",
         [&] { return Message(path("random.xml") + ": no worksheets found"); }},
        {"a PNG image renamed .xml",
         file("picture.xml", kPng),
         {},
         1,
         "",
         [&] { return Message(path("picture.xml") + ": no worksheets found"); }},
        {"a directory",
         [&] {
             fs::create_directory(dir / "folder.xml");
             return std::vector<std::string>{path("folder.xml")};
         },
         {},
         1,
         "",
         [&] { return Message("cannot read \"" + path("folder.xml") + "\": it is a directory"); }},
        {"a file that does not exist",
         [&] { return std::vector<std::string>{path("none.xml")}; },
         {},
         1,
         "",
         [&] {
             return Message("cannot read \"" + path("none.xml") + "\": No such file or directory");
         }},
        {"empty standard input",
         [] { return std::vector<std::string>{"-"}; },
         {},
         1,
         "",
         [] { return Message("-: no worksheets found"); }},
        {"a directory as standard input", [] { return std::vector<std::string>{"-"}; }, dir, 1, "",
         [] { return Message("cannot read standard input: Is a directory"); }},
        {"a workbook on standard input", [] { return std::vector<std::string>{"-"}; },
         folder.Write("stdin.xml", kWorkbook), 0, Source("", "", "xl.SetCellValue(1, 1, 7)\n\n"),
         [] { return std::string(); }},
        {"a workbook cut off inside its worksheet",
         file("cut.xml", truncated),
         {},
         0,
         skeleton,
         [] { return std::string(); }},
        {"an encoding that does not exist",
         file("unknown.xml", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><Workbook/>"),
         {},
         1,
         "",
         [&] {
             return Message(path("unknown.xml") + ": unsupported text encoding \"x-no-such\"");
         }},
        {"a byte the declared encoding lacks",
         file("cp1250.xml", cp1250),
         {},
         1,
         "",
         [&] {
             return Message(path("cp1250.xml") +
                            ": the text is not valid windows-1250 (byte offset " +
                            std::to_string(cp1250.find('\x81')) + ")");
         }},
        {"UTF-16 with an odd byte at the end",
         file("odd.xml", std::string("\xFF\xFE<\0W\0", 6) + "x"),
         {},
         1,
         "",
         [&] {
             return Message(path("odd.xml") + ": the text is not valid UTF-16LE (byte offset 6)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = RunConvert(c.prepare(), dir, c.stdinPath);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err());
    }
}

TEST(HostileFiles, ACutOffWorkbookListsItsUnclosedWorksheetWithoutAName) {
    TempFolder folder;
    const fs::path cut = folder.Write("cut.xml", kWorkbook.substr(0, kWorkbook.find("<Row>")));
    const Outcome run = RunConvert({cut.string(), "--list"}, folder.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1\t\n");
    EXPECT_EQ(run.err, "");
}

TEST(HostileFiles, AWorkbookTooLargeForTheMemoryAllowedIsReportedAsSuch) {
#ifdef VELLORIN_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    TempFolder folder;
    std::string rows;
    for (int i = 0; i < 150000; ++i) {
        rows += "   <Row><Cell><Data ss:Type=\"String\">a row of text that fills memory</Data>"
                "</Cell></Row>\r\n";
    }
    const fs::path book = folder.Write(
        "big.xml", Workbook("  <Style ss:ID=\"Default\"/>\r\n",
                            {Worksheet("Big", {"  <Table>\r\n", rows, "  </Table>\r\n"})}));
    const fs::path out = folder.Write("out.txt", "previous content\n");
    // The program starts in under 8 MB of address space. Another one and a half times the
    // workbook is enough to read it, not to convert it (the file stays mapped while its
    // normalised text is written, and the cells need room of their own).
    const std::string limit =
        "ulimit -v " + std::to_string(16384 + fs::file_size(book) * 3 / 2 / 1024) + ";";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{book.string()},
          std::vector<std::string>{book.string(), "-o", out.string()}}) {
        const Outcome run = RunConvert(args, folder.Path(), {}, limit);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, Message("not enough memory to convert \"" + book.string() + "\""));
    }
    EXPECT_EQ(ReadBytes(out), "previous content\n");
}

} // namespace
} // namespace vellorin::hostile
