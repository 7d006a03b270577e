#pragma once
// Runs a small Python or C program written by a test and hands back what it printed. The
// tests that use it skip when the interpreter or the compiler is not installed.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace vellorin::test {

inline std::optional<std::string> RunCommand(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return std::nullopt;
    }
    std::string out;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, got);
    }
    if (::pclose(pipe) != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", command.c_str(), out.c_str());
        return std::nullopt;
    }
    return out;
}

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vellorin-targets-XXXXXX").string();
        mPath = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = mPath + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

inline bool Usable(const char* program) {
    return program[0] != '\0' && std::string(program).find("NOTFOUND") == std::string::npos;
}

// What a Python program prints, or nothing when it failed or python3 is missing.
inline std::optional<std::string> RunPython(const std::string& program) {
    if (!Usable(VELLORIN_PYTHON3)) {
        return std::nullopt;
    }
    ScratchFolder folder;
    const std::string path = folder.Write("program.py", program);
    return RunCommand(std::string(VELLORIN_PYTHON3) + " '" + path + "' 2>&1");
}

// What a C program prints after `cc -std=c99 -Wall -Werror`, or nothing.
inline std::optional<std::string> RunC(const std::string& program, const std::string& libs = "") {
    if (!Usable(VELLORIN_CC)) {
        return std::nullopt;
    }
    ScratchFolder folder;
    const std::string path = folder.Write("program.c", program);
    const std::string binary = folder.Path() + "/program";
    if (!RunCommand(std::string(VELLORIN_CC) + " -std=c99 -Wall -Werror -o '" + binary + "' '" +
                    path + "' " + libs + " 2>&1")) {
        return std::nullopt;
    }
    return RunCommand("'" + binary + "'");
}

} // namespace vellorin::test
