#pragma once
// Writing a whole output file so that a failure never leaves it half-written or destroyed.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vellorin::cli {

// A file that could not be written, as opposed to a workbook that could not be read.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A regular file (or one that does not exist yet) is written to a temporary file beside it
// and renamed over it on Commit; anything else that is not a directory (a device, a pipe)
// is written directly. Errors throw WriteError naming the file and the reason.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile(); // without Commit, the temporary file is removed and the target untouched
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(std::string_view bytes);
    void Commit();

private:
    [[noreturn]] void Fail(const std::string& reason);

    std::string mPath;
    std::string mTempPath; // empty when writing directly
    std::FILE* mFile = nullptr;
    bool mCommitted = false;
};

} // namespace vellorin::cli
