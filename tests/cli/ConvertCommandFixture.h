/*
 * Provides a fixture that runs the vellorin-convert binary through the shell. Each argument is
 * single-quoted, standard input is fed from a file, and both output streams are captured to files.
 * SetUp makes a fresh temporary folder named from the process id and the test name, and TearDown
 * deletes it. Convert, Write and Example build inputs and paths in or beside that folder. Convert
 * returns the exit status, or -1 when the process did not exit normally, together with the
 * captured text.
 */
#pragma once
// Runs vellorin-convert as a user runs it: arguments in, text and exit status out, each
// test in a temporary folder of its own.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vellorin::test {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Reads the whole file in binary mode, so line endings and UTF-8 bytes come back unchanged.
inline std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Wraps the argument for a POSIX shell. Each embedded quote becomes '\'' (close the quote, add an
// escaped quote, reopen), so it's becomes 'it'\''s'.
inline std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

class ConvertCommand : public testing::Test {
protected:
    // The process id keeps concurrent test processes apart. remove_all first clears anything a
    // previous process with the same id and test name left behind.
    void SetUp() override {
        mFolder = fs::temp_directory_path() /
                  ("vellorin-cli-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    Outcome Convert(const std::vector<std::string>& args, const std::string& input = "") {
        std::string command = mEnvironment + Quote(VELLORIN_CONVERT_BIN);
        for (const auto& arg : args) {
            command += " " + Quote(arg);
        }
        // The fixed names mean each call overwrites the streams captured by the previous one.
        // These three files stay in mFolder, and tests that count its entries include them.
        const fs::path in = mFolder / "stdin", out = mFolder / "stdout", err = mFolder / "stderr";
        std::ofstream(in, std::ios::binary) << input;
        command += " <" + Quote(in) + " >" + Quote(out) + " 2>" + Quote(err);
        const int raw = std::system(command.c_str());
        // A process killed by a signal is not WIFEXITED, so its status reads as -1.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    }

    fs::path Write(const std::string& name, const std::string& content) {
        const fs::path path = mFolder / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static std::string Example(const char* name) {
        return (fs::path(VELLORIN_SOURCE_DIR) / "examples" / name).string();
    }

    fs::path mFolder;
    // Prepended verbatim to the command line, so each setting must end with a space.
    std::string mEnvironment; // "NAME=value " settings for the runs that follow
};

} // namespace vellorin::test
