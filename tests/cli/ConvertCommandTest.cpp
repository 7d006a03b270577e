// vellorin-convert run as a user runs it: arguments in, text and exit status out.

#include "ConvertCommandFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {

using namespace vellorin::test;

// The listing prints one line per worksheet: its 1-based number, a tab, then its name.
TEST_F(ConvertCommand, ListsWorksheets) {
    const Outcome run = Convert({Example("Budget.xml"), "--list"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1\tBudget\n2\tNotes\n");
    EXPECT_EQ(run.err, "");
}

// Without a selection, the first worksheet is converted. --sheet counts from 1, and --name picks a
// worksheet by its name.
TEST_F(ConvertCommand, PicksWorksheetsByNumberOrName) {
    const Outcome first = Convert({Example("Budget.xml")});
    const Outcome byNumber = Convert({Example("Budget.xml"), "--sheet", "1"});
    const Outcome second = Convert({Example("Budget.xml"), "--sheet", "2"});
    const Outcome byName = Convert({Example("Budget.xml"), "--name", "Notes"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, byNumber.out);
    EXPECT_NE(first.out, second.out);
    EXPECT_EQ(second.out, byName.out);
    // The second worksheet's program is expected to pass a non-ASCII string as raw UTF-8 bytes in
    // a SetCellValue call.
    EXPECT_NE(second.out.find("xl.SetCellValue(1, 2, \"Gr\xC3\xB6\xC3\x9F"
                              "e: 5 m\xC2\xB2\")"),
              std::string::npos);
    EXPECT_TRUE(first.out.ends_with("SaveExcelFile(xl, True)\n"));
}

TEST_F(ConvertCommand, ReportReplacesTheSourceOrJoinsTheOutputFile) {
    const std::string book =
        Write("book.xml", "<Workbook><Styles><Style ss:ID=\"Default\"/></Styles>"
                          "<Worksheet ss:Name=\"A\"><Table><Row><Cell><Data "
                          "ss:Type=\"Boolean\">1</Data><Comment><ss:Data>n</ss:Data>"
                          "</Comment></Cell></Row></Table><WorksheetOptions><Zoom>125"
                          "</Zoom><DoNotDisplayGridlines/><DoNotDisplayZeros/>"
                          "</WorksheetOptions></Worksheet><Worksheet ss:Name=\"B\">"
                          "<Table/><WorksheetOptions><Zoom>125</Zoom>"
                          "<DoNotDisplayGridlines/><DoNotDisplayZeros/>"
                          "</WorksheetOptions></Worksheet></Workbook>")
            .string();
    // Each report line is a kind, its count and the cell where it occurs, separated by tabs. Sheet
    // A loses its boolean value and its comment at A1. Its zoom, gridline and zero options appear
    // in no line, and sheet B has those options too.
    const std::string lines = "boolean-values\t1\tA1\ncomments\t1\tA1\n";
    const Outcome report = Convert({book, "--report"});
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.out, lines);

    // Nothing lost: nothing printed.
    const Outcome quiet = Convert({book, "--name", "B", "--report"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");

    const fs::path target = mFolder / "source.txt";
    // With -o, the program goes to the file while the report still goes to standard output. The
    // file must equal a plain run, since sheet 1 is the default.
    const Outcome both = Convert({book, "--sheet", "1", "--report", "-o", target.string()});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.out, lines);
    EXPECT_EQ(Slurp(target), Convert({book}).out);

    // --report together with --list is a usage error.
    EXPECT_EQ(Convert({book, "--report", "--list"}).status, 2);
}

// The argument "-" reads the workbook from standard input, and the result must match reading the
// same bytes from the file.
TEST_F(ConvertCommand, ReadsStandardInput) {
    std::ifstream in(Example("Grades.xml"), std::ios::binary);
    std::ostringstream workbook;
    workbook << in.rdbuf();
    const Outcome run = Convert({"-"}, workbook.str());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Convert({Example("Grades.xml")}).out);
}

TEST_F(ConvertCommand, ErrorsAreOneLineAndANonZeroStatus) {
    const std::string noSheets =
        Write("empty.xml", "<Workbook><Styles></Styles></Workbook>").string();
    // Status 1 covers inputs that cannot be read or selected from. Status 2 covers usage errors,
    // such as a missing WORKBOOK, an unknown option, a non-numeric --sheet, or --sheet with
    // --name. Every case leaves standard output empty.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{(mFolder / "missing.xml").string()}, 1, "No such file or directory"},
        {{mFolder.string()}, 1, "is a directory"},
        {{Example("Budget.xml"), "--sheet", "3"},
         1,
         "there is no worksheet 3 (the workbook has 2)"},
        {{Example("Budget.xml"), "--sheet", "0"}, 1, "there is no worksheet 0"},
        {{Example("Budget.xml"), "--name", "Nope"},
         1,
         "no worksheet named \"Nope\" (the workbook has 2)"},
        {{noSheets}, 1, "no worksheets found"},
        {{}, 2, "WORKBOOK"},
        {{Example("Budget.xml"), "--bogus"}, 2, "--bogus"},
        {{Example("Budget.xml"), "--sheet", "x"}, 2, "--sheet"},
        {{Example("Budget.xml"), "--sheet", "1", "--name", "Notes"}, 2, "excludes"},
    };
    for (const auto& c : cases) {
        const Outcome run = Convert(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
}

TEST_F(ConvertCommand, InputsLargerThanTheLimitAreRefusedInOneLine) {
    const std::string book = Example("Budget.xml");
    // The limit is set one byte below the file's size, so the file is exactly one byte too large.
    // Standard input gets the same bytes.
    const auto size = static_cast<std::uint64_t>(fs::file_size(book));
    const std::string workbook = Slurp(book);
    const fs::path target = Write("out.txt", "previous content");
    // Far more than any machine's memory, yet it takes no room: read, it would never end.
    const fs::path sparse = mFolder / "sparse.xml";
    std::ofstream(sparse, std::ios::binary) << "<Workbook>";
    // 1 << 40 is 1099511627776 bytes, the size the third case expects in its message. That case
    // passes no --max-input-size, so the default limit must lie below this size.
    fs::resize_file(sparse, std::uint64_t{1} << 40);
    const std::string limit = std::to_string(size - 1);
    // Three messages end in a newline, so checking the start of standard error checks the whole
    // line. The third case checks only a prefix.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        std::string message;
    } cases[] = {
        {"a file",
         {book, "--max-input-size", limit, "-o", target.string()},
         "",
         "cannot read \"" + book + "\": it is " + std::to_string(size) + " bytes, more than the " +
             limit + " bytes allowed for an input (see " + "--max-input-size)\n"},
        {"standard input",
         {"-", "--max-input-size", limit},
         workbook,
         "cannot read standard input: it holds more than the " + limit +
             " bytes allowed for an input (see --max-input-size)\n"},
        {"a file beyond the default limit",
         {sparse.string(), "--list"},
         "",
         "cannot read \"" + sparse.string() + "\": it is 1099511627776 bytes, more than the "},
        {"an endless device",
         {"/dev/zero"},
         "",
         "cannot read \"/dev/zero\": it is a device, whose size is not known; a workbook is "
         "read from a file or from standard input\n"},
    };
    for (const auto& c : cases) {
        const Outcome run = Convert(c.args, c.input);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        // rfind(x, 0) == 0 tests that standard error starts with x: the program name, a colon and
        // then the expected message.
        EXPECT_EQ(run.err.rfind("vellorin-convert: " + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // A refused input must leave the existing -o target untouched.
    EXPECT_EQ(Slurp(target), "previous content");

    // At the limit, or with a limit in larger units, the workbook converts.
    const std::string source = Convert({book}).out;
    // A limit equal to the size is accepted, so the bound is inclusive. "1M" shows that a suffixed
    // unit is parsed, and "lots" is a usage error.
    EXPECT_EQ(Convert({book, "--max-input-size", std::to_string(size)}).out, source);
    EXPECT_EQ(Convert({"-", "--max-input-size", std::to_string(size)}, workbook).out, source);
    EXPECT_EQ(Convert({book, "--max-input-size", "1M"}).out, source);
    EXPECT_EQ(Convert({book, "--max-input-size", "lots"}).status, 2);
}

// A mapped workbook that another program cuts short raises SIGBUS on reading past its new
// end. The converter says so in one line and exits with status 1 instead of dying from the
// signal; here the signal is sent while it waits for the bytes of a FIFO.
TEST_F(ConvertCommand, AFileCutShortWhileReadIsReportedInOneLine) {
    const fs::path fifo = mFolder / "workbook.xml";
    // Opening a FIFO for reading blocks until a writer appears. The converter therefore stays
    // inside its read, where the signal is sent.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path err = mFolder / "stderr";
    // Only standard error is redirected, to a file. posix_spawn is used instead of Convert because
    // the test needs the child's pid to signal it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string bin = VELLORIN_CONVERT_BIN, path = fifo.string(), list = "--list";
    char* argv[] = {bin.data(), path.data(), list.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The converter opens the FIFO only after its handler is in place; once it has, a writer
    // can join without waiting, and the converter then waits for bytes that never come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Opening a FIFO write-only with O_NONBLOCK fails while no reader has it open. So the loop
    // polls every 10 ms, for up to 60 s, until the converter has opened its end.
    int writer = -1;
    while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
        writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) {
            ::usleep(10'000);
        }
    }
    ASSERT_GE(writer, 0);
    ::kill(pid, SIGBUS);
    // The writer stays open until the child is reaped. That way the converter never sees end of
    // file, and its exit can only come from handling the signal.
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    ::close(writer);
    // A normal exit with status 1, rather than death by SIGBUS, shows that the handler reported
    // the signal and exited.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(Slurp(err), "vellorin-convert: \"" + path + "\" changed while it was being read\n");
}

TEST_F(ConvertCommand, HelpAndVersion) {
    const Outcome help = Convert({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--sheet"), std::string::npos);
    const Outcome version = Convert({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version line is the program name, a space, the version and a newline. The manual page
    // test cuts the version out of it by position.
    EXPECT_EQ(version.out, "vellorin-convert 2.3.0\n");
}

TEST_F(ConvertCommand, OutputFileIsReplacedWhole) {
    const fs::path target = Write("out.txt", "previous content");
    // The unusual mode 0640 checks that replacing the file keeps the target's own permissions,
    // rather than giving it those of a newly created file.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const Outcome run = Convert({Example("Budget.xml"), "-o", target.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Slurp(target), Convert({Example("Budget.xml")}).out);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(mFolder), fs::directory_iterator()), 4);
}

TEST_F(ConvertCommand, FailedConversionLeavesTheOutputFileAlone) {
    const fs::path target = Write("out.txt", "previous content");
    const Outcome badSheet =
        Convert({Example("Budget.xml"), "--sheet", "9", "-o", target.string()});
    EXPECT_EQ(badSheet.status, 1);
    EXPECT_EQ(Slurp(target), "previous content");

    // Without --all, an -o that names a folder is refused.
    const Outcome intoFolder = Convert({Example("Budget.xml"), "-o", mFolder.string()});
    EXPECT_EQ(intoFolder.status, 1);
    EXPECT_NE(intoFolder.err.find("is a directory"), std::string::npos);

    const Outcome missingFolder =
        Convert({Example("Budget.xml"), "-o", (mFolder / "no" / "such.txt").string()});
    EXPECT_EQ(missingFolder.status, 1);
    EXPECT_NE(missingFolder.err.find("cannot write"), std::string::npos);
}

// Every write to /dev/full fails with ENOSPC, so the error must reach standard error and status 1.
// /dev/null takes everything and the run succeeds.
TEST_F(ConvertCommand, DeviceTargetsAreWrittenDirectlyAndFailuresReported) {
    const Outcome full = Convert({Example("Budget.xml"), "-o", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    const Outcome null = Convert({Example("Budget.xml"), "-o", "/dev/null"});
    EXPECT_EQ(null.status, 0);
}

} // namespace
