// --all -o DIR and --json, run as a user runs them.

#include "ConvertCommandFixture.h"
#include "PackageBuilder.h"

#include <nlohmann/json.hpp>

#include <set>

namespace {

using namespace vellorin::test;
using Json = nlohmann::json;

// Collects the bare names of the entries directly inside a folder, without recursing, so a test
// can compare what a run left there as a set, in any order.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Fixture for the --all and --json runs. It adds to ConvertCommand only a way to make output
// folders inside the per-test folder.
class AllSheets : public ConvertCommand {
protected:
    // Creates the folder and any missing parents under mFolder, so -o can point at a folder that
    // exists. It returns the path even when the folder was already there.
    fs::path Folder(const std::string& name) {
        const fs::path folder = mFolder / name;
        fs::create_directories(folder);
        return folder;
    }
};

// Each file that --all writes must equal the standard output of a single-sheet run for the same
// number. A clean run prints nothing on either stream.
TEST_F(AllSheets, WritesEveryWorksheetAsTheSingleConversionDoes) {
    const std::string book = Example("Budget.xml");
    const fs::path out = Folder("out");
    const Outcome run = Convert({book, "--all", "-o", out.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FilesIn(out), (std::set<std::string>{"1-Budget.txt", "2-Notes.txt"}));
    EXPECT_EQ(Slurp(out / "1-Budget.txt"), Convert({book, "--sheet", "1"}).out);
    EXPECT_EQ(Slurp(out / "2-Notes.txt"), Convert({book, "--sheet", "2"}).out);
}

// The first three names each hold a different character that a file name cannot hold, and all
// three clean to the same "a_b". Only the number prefix keeps those three files apart. The last,
// non-ASCII name is expected through unchanged.
TEST_F(AllSheets, NamesAreCleanedAndKeptApartByTheirNumbers) {
    std::string sheets;
    for (const char* name : {"a/b", "a:b", "a*b", "Q?",
                             "Gr\xC3\xB6\xC3\x9F"
                             "e"}) {
        sheets += std::string("<Worksheet ss:Name=\"") + name + "\"><Table/></Worksheet>";
    }
    const fs::path book = Write("book.xml", "<Workbook>" + sheets + "</Workbook>");
    const fs::path out = Folder("out");
    // The trailing slash checks that a folder given as "out/" is taken the same as "out".
    const Outcome run = Convert({book.string(), "--all", "-o", out.string() + "/"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(out),
              (std::set<std::string>{"1-a_b.txt", "2-a_b.txt", "3-a_b.txt", "4-Q_.txt",
                                     "5-Gr\xC3\xB6\xC3\x9F"
                                     "e.txt"}));
}

TEST_F(AllSheets, ReportsGoBesideTheSources) {
    const std::string book = Example("Budget.xml");
    const fs::path text = Folder("text"), json = Folder("json");
    // With --report, each worksheet also gets a NUMBER-NAME.report.txt beside its source file. The
    // first one must equal the plain --report output of sheet 1.
    EXPECT_EQ(Convert({book, "--all", "--report", "-o", text.string()}).status, 0);
    EXPECT_EQ(FilesIn(text), (std::set<std::string>{"1-Budget.txt", "1-Budget.report.txt",
                                                    "2-Notes.txt", "2-Notes.report.txt"}));
    EXPECT_EQ(Slurp(text / "1-Budget.report.txt"), Convert({book, "--report"}).out);

    // With --json, the report files take a .json extension, and standard output carries a JSON
    // index of what was written. Index [1] of "worksheets" is worksheet number 2.
    const Outcome run = Convert({book, "--all", "--report", "--json", "-o", json.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Slurp(json / "2-Notes.report.json"),
              Convert({book, "--sheet", "2", "--report", "--json"}).out);
    const Json written = Json::parse(run.out);
    EXPECT_EQ(written["worksheets"][1],
              Json::parse(R"({"number": 2, "name": "Notes", "file": "2-Notes.txt",
                              "report": "2-Notes.report.json"})"));
}

// The middle sheet holds a DOCTYPE with an entity declaration, and the test expects it to fail.
// The sheets around it must still be written. The run exits 1 with exactly one line on standard
// error, which names the workbook path, and the JSON index marks entry [1] with an "error" key.
TEST_F(AllSheets, AWorksheetThatFailsLeavesTheOthersWritten) {
    WorkbookParts parts;
    parts.AddSheet("Good", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    parts.AddSheet("Bad", "<!DOCTYPE x [<!ENTITY a \"b\">]><worksheet/>");
    parts.AddSheet("Last", WorksheetXml(""));
    const fs::path book = Write("book.xlsx", parts.Zip());
    const fs::path out = Folder("out");
    const Outcome run = Convert({book.string(), "--all", "--json", "-o", out.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(FilesIn(out), (std::set<std::string>{"1-Good.txt", "3-Last.txt"}));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(book.string() + ": "), std::string::npos) << run.err;
    const Json written = Json::parse(run.out);
    EXPECT_TRUE(written["worksheets"][1].contains("error"));
    EXPECT_EQ(written["worksheets"][2]["file"], "3-Last.txt");
}

TEST_F(AllSheets, FoldersThatCannotTakeTheFilesAreRefusedInOneLine) {
    const std::string book = Example("Budget.xml");
    const fs::path file = Write("file.txt", "");
    // Each case pairs arguments with an exit status and a piece of standard error. Status 1 covers
    // folders that cannot take the files; status 2 covers usage errors, such as --all without -o
    // or --all combined with --sheet or --list.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{book, "--all", "-o", (mFolder / "missing").string()}, 1, "No such file or directory"},
        {{book, "--all", "-o", file.string()}, 1, "it is not a folder"},
        {{book, "--all", "-o", "/proc/self"}, 1, "cannot write"},
        {{book, "--all"}, 2, "--all requires --output"},
        {{book, "--all", "--sheet", "1", "-o", mFolder.string()}, 2, "excludes"},
        {{book, "--all", "--list", "-o", mFolder.string()}, 2, "excludes"},
    };
    for (const auto& c : cases) {
        const Outcome run = Convert(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
    // Afterwards the test folder must hold only file.txt and the three files Convert uses for
    // redirection. So "missing" was not created, and the runs refused with -o mFolder wrote
    // nothing there.
    EXPECT_EQ(FilesIn(mFolder), (std::set<std::string>{"file.txt", "stdin", "stdout", "stderr"}));
}

TEST_F(AllSheets, ListingAndReportAsJson) {
    // Worksheet visibility in the XML format sits in a WorksheetOptions element of the Excel
    // namespace. "Away" is hidden and "Gone" is very hidden.
    const std::string options =
        "<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">";
    const fs::path text =
        Write("book.xml", "<Workbook><Worksheet ss:Name=\"Shown\"><Table/></Worksheet>"
                          "<Worksheet ss:Name=\"Away\"><Table/>" +
                              options +
                              "<Visible>SheetHidden</Visible></WorksheetOptions></Worksheet>"
                              "<Worksheet ss:Name=\"Gone\"><Table/>" +
                              options +
                              "<Visible>SheetVeryHidden</Visible></WorksheetOptions></Worksheet>"
                              "</Workbook>");
    // The same hidden state in an xlsx package is set through the third argument of AddSheet.
    WorkbookParts parts;
    parts.AddSheet("Shown", WorksheetXml(""));
    parts.AddSheet("Away", WorksheetXml(""), "hidden");
    const fs::path package = Write("book.xlsx", parts.Zip());
    const Outcome listing = Convert({text.string(), "--list", "--json"});
    EXPECT_EQ(listing.status, 0);
    // The listing echoes the workbook path as given. It gives each worksheet a number, a name and
    // one of the states visible, hidden or veryHidden.
    EXPECT_EQ(Json::parse(listing.out),
              Json::parse(R"({"workbook": ")" + text.string() + R"(", "worksheets": [
                              {"number": 1, "name": "Shown", "state": "visible"},
                              {"number": 2, "name": "Away", "state": "hidden"},
                              {"number": 3, "name": "Gone", "state": "veryHidden"}]})"));
    EXPECT_EQ(
        Json::parse(Convert({package.string(), "--list", "--json"}).out)["worksheets"][1]["state"],
        "hidden");

    // A --json report without --sheet covers worksheet 1. It lists each loss with its kind, its
    // count, the unit counted, the cells where it occurs and a "more" flag.
    const Outcome report = Convert({Example("Budget.xml"), "--report", "--json"});
    EXPECT_EQ(report.status, 0);
    const Json losses = Json::parse(report.out);
    EXPECT_EQ(losses["worksheet"], Json::parse(R"({"number": 1, "name": "Budget"})"));
    EXPECT_EQ(losses["losses"][0], Json::parse(R"({"kind": "borders", "count": 1,
        "unit": "styles", "places": ["B7", "C7"], "more": false})"));
}

// Choosing --json does not turn errors into JSON. Standard output stays empty and the message goes
// to standard error.
TEST_F(AllSheets, JsonErrorsStayOneLineOnStandardError) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{Example("Budget.xml"), "--json"}, 2, "needs --list, --report or --all"},
        {{(mFolder / "missing.xml").string(), "--list", "--json"}, 1, "No such file"},
        {{Example("Budget.xml"), "--sheet", "7", "--report", "--json"}, 1, "no worksheet 7"},
    };
    for (const auto& c : cases) {
        const Outcome run = Convert(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Only failures at run time (status 1) are checked to be exactly one line. Usage errors
        // are checked only for their message.
        if (c.status == 1) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
}

} // namespace
