// What the shell around vellorin-convert relies on: the manual page describes every option
// of --help, Tab completes what the program takes, and a terminal sees progress.

#include "ConvertCommandFixture.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <set>

namespace {

using namespace vellorin::test;

// Tests for ASCII letters only, so the result never depends on the locale.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The options --help lists: "-o", "--sheet", ... (a dash after a blank or comma, one or two
// dashes, then a letter and letters or dashes).
std::set<std::string> HelpOptions(const std::string& help) {
    std::set<std::string> options;
    for (std::size_t at = 0; at < help.size(); ++at) {
        // A dash starts an option only at the start of the text or after a space, newline or
        // comma. So a hyphen inside a word such as "read-only" is not taken.
        const bool starts = help[at] == '-' && (at == 0 || help[at - 1] == ' ' ||
                                                help[at - 1] == '\n' || help[at - 1] == ',');
        if (!starts) {
            continue;
        }
        std::size_t end = at + 1;
        if (end < help.size() && help[end] == '-') {
            ++end;
        }
        // One or two dashes not followed by a letter, such as a lone "-" or "--", are skipped.
        if (end >= help.size() || !IsLetter(help[end])) {
            continue;
        }
        while (end < help.size() && (IsLetter(help[end]) || help[end] == '-')) {
            ++end;
        }
        // For "  -o, --output FILE" the scan yields "-o" and then "--output". Jumping to the end
        // keeps an option's inner dashes from starting another match.
        options.insert(help.substr(at, end - at));
        at = end;
    }
    return options;
}

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// replaced again.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// True when `option` stands in `page` as a word of its own (no letter or dash around it).
bool Mentions(const std::string& page, const std::string& option) {
    const auto apart = [&page](std::size_t at) {
        return at >= page.size() || (!IsLetter(page[at]) && page[at] != '-');
    };
    // The search steps on by one, so a later standalone match still counts when an earlier hit is
    // part of a longer word. For example, "--sheet" inside "--sheets" is followed by a letter and
    // is passed over.
    for (std::size_t at = page.find(option); at != std::string::npos;
         at = page.find(option, at + 1)) {
        if ((at == 0 || apart(at - 1)) && apart(at + option.size())) {
            return true;
        }
    }
    return false;
}

TEST_F(ConvertCommand, TheManualPageDescribesEveryOptionOfHelp) {
    const Outcome help = Convert({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::set<std::string> options = HelpOptions(help.out);
    // Requiring at least ten options keeps the loop below from passing because the scan found
    // nearly nothing.
    ASSERT_GE(options.size(), 10u) << help.out;
    // The page as installed, without the escapes of its hyphens and fonts.
    std::string page = Slurp(VELLORIN_CONVERT_MAN);
    ASSERT_FALSE(page.empty());
    // "vellorin-convert " is 17 characters, so substr(17, 5) takes the 5-character version from
    // the --version line. The page must show it right after "Vellorin ".
    EXPECT_NE(page.find("Vellorin " + Convert({"--version"}).out.substr(17, 5)), std::string::npos);
    // In roff, "\-" is a plain hyphen. Font escapes become spaces, so "\fB--sheet\fR" stands as a
    // word of its own for Mentions.
    ReplaceAll(page, "\\-", "-");
    for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"}) {
        ReplaceAll(page, font, " ");
    }
    for (const std::string& option : options) {
        EXPECT_TRUE(Mentions(page, option)) << option << " is in --help but not in the manual page";
    }
}

// Fixture for running the bash completion function and reading what it offers.
class Completion : public ConvertCommand {
protected:
    // COMPREPLY after Tab on the last of `words`, with the folder of the test current.
    std::set<std::string> Complete(const std::vector<std::string>& words) {
        // A bash child moves into the test folder, puts the built binary's folder at the front of
        // PATH and sources the completion script. It then sets COMP_WORDS and COMP_CWORD as bash
        // does on Tab, calls the function and prints each COMPREPLY entry on its own line.
        std::string script = "cd " + Quote(mFolder.string()) + " && PATH=" +
                             Quote(fs::path(VELLORIN_CONVERT_BIN).parent_path().string()) +
                             ":$PATH && source " + Quote(VELLORIN_COMPLETION) + " && COMP_WORDS=(";
        for (const auto& word : words) {
            script += Quote(word) + " ";
        }
        script += ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                  " && _vellorin_convert && printf '%s\\n' \"${COMPREPLY[@]}\"";
        const fs::path out = mFolder / "completions";
        const int status = std::system(("bash -c " + Quote(script) + " >" + Quote(out)).c_str());
        EXPECT_EQ(status, 0);
        std::set<std::string> completions;
        std::istringstream lines(Slurp(out));
        for (std::string line; std::getline(lines, line);) {
            // With an empty COMPREPLY, printf still runs its format once and prints a bare
            // newline. Dropping empty lines turns that into an empty set.
            if (!line.empty()) {
                completions.insert(line);
            }
        }
        fs::remove(out);
        return completions;
    }
};

TEST_F(Completion, CompletesOptionsWorkbooksAndWorksheets) {
    // Empty files suffice because only their names matter. e.txt is the one name the expected
    // completions leave out.
    for (const char* name : {"a.xlsx", "b.XLSB", "c.xls", "d.xml", "e.txt", "f.xlsm"}) {
        Write(name, "");
    }
    fs::create_directories(mFolder / "sub");
    fs::copy_file(Example("Budget.xml"), mFolder / "My Budget.xml");
    // The word is written as typed on a command line, with its space escaped. The worksheet cases
    // expect the completion to reach the workbook through that escaped name.
    const std::string book = "My\\ Budget.xml";
    const struct {
        std::vector<std::string> words;
        std::set<std::string> wanted;
    } cases[] = {
        {{"vellorin-convert", "--she"}, {"--sheet"}},
        {{"vellorin-convert", "--j"}, {"--json"}},
        {{"vellorin-convert", ""},
         {"a.xlsx", "b.XLSB", "c.xls", "d.xml", "f.xlsm", "sub", "My Budget.xml"}},
        {{"vellorin-convert", "a"}, {"a.xlsx"}},
        {{"vellorin-convert", book, "--name", ""}, {"Budget", "Notes"}},
        {{"vellorin-convert", "--list", book, "--name", "N"}, {"Notes"}},
        {{"vellorin-convert", book, "--sheet", ""}, {"1", "2"}},
        {{"vellorin-convert", "missing.xml", "--name", ""}, {}},
        {{"vellorin-convert", book, "--all", "-o", ""}, {"sub"}},
    };
    // The cases cover the following: workbook extensions match in any case (b.XLSB) and folders
    // are offered, a missing workbook offers no worksheets, and -o after --all offers only
    // folders.
    for (const auto& c : cases) {
        EXPECT_EQ(Complete(c.words), c.wanted) << c.words.back();
    }
}

TEST_F(Completion, OffersEveryOptionOfHelp) {
    const std::set<std::string> options = HelpOptions(Convert({"--help"}).out);
    const std::set<std::string> offered = Complete({"vellorin-convert", "-"});
    for (const std::string& option : options) {
        EXPECT_TRUE(offered.contains(option)) << option;
    }
}

// Standard error on a terminal of its own; standard output to a file.
struct TerminalRun {
    // -1 when the process did not exit normally.
    int status = -1;
    std::string terminal;
};

// forkpty gives the child a new pseudo-terminal for its standard streams. The child then points
// standard output at `out`, which leaves standard error on the terminal. A progress delay of 0
// makes progress show at once.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const fs::path& out) {
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::setenv("VELLORIN_PROGRESS_DELAY", "0", 1);
        std::vector<char*> argv{const_cast<char*>(VELLORIN_CONVERT_BIN)};
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    TerminalRun run;
    char buffer[4096];
    // The loop reads until read returns 0 or fails, which happens once the child's side of the
    // terminal is closed. After that the child is reaped.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
        run.terminal.append(buffer, static_cast<std::size_t>(n));
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ::close(master);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

TEST_F(ConvertCommand, ProgressShowsOnATerminalOnlyAndIsCleared) {
    const std::string book = Example("Budget.xml");
    const fs::path out = mFolder / "out.txt";
    // The converted program goes to out.txt through -o, while the process's own standard output
    // goes to a separate ".x" file.
    const TerminalRun shown = RunOnTerminal({book, "-o", out.string()}, out.string() + ".x");
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.terminal.find("\rConverting Budget: "), std::string::npos) << shown.terminal;
    // The progress line must be erased at the end: a carriage return followed by ESC [K, which
    // clears to the end of the line.
    EXPECT_TRUE(shown.terminal.ends_with("\r\x1b[K")) << shown.terminal;
    EXPECT_EQ(Slurp(out), Convert({book}).out);

    const TerminalRun quiet = RunOnTerminal({book, "--quiet", "-o", out.string()}, out);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.terminal, "");

    // An error starts a line of its own.
    const TerminalRun failed = RunOnTerminal({book, "--sheet", "5"}, out);
    EXPECT_EQ(failed.status, 1);
    // The terminal maps "\n" to "\r\n". Finding the first "\r\n" only at the very end shows that
    // the error is a single line that closes the output.
    EXPECT_EQ(failed.terminal.find("\r\n"), failed.terminal.size() - 2) << failed.terminal;

    // Even with the delay forced to 0, a standard error that is a file gets no progress text. So
    // whether the stream is a terminal decides it, not the delay.
    mEnvironment = "VELLORIN_PROGRESS_DELAY=0 ";
    EXPECT_EQ(Convert({book, "-o", out.string()}).err, "");
}

} // namespace
