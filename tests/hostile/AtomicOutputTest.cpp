// vellorin-convert -o where the write cannot complete: the error is one line, the exit
// status 1, and the file that was there stays byte for byte, with nothing left beside it.

#include "HostileSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

namespace vellorin::hostile {
namespace {

// The immutable attribute, which stops even root; taken off again on destruction.
class Immutable {
public:
    explicit Immutable(const fs::path& path) : mPath(path) {
        mSet = std::system(("chattr +i '" + mPath.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~Immutable() {
        if (mSet) {
            std::system(("chattr -i '" + mPath.string() + "'").c_str());
        }
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool Set() const { return mSet; }

private:
    fs::path mPath;
    bool mSet = false;
};

// A workbook whose source runs to about 100 KB, more than any of the limits below allow.
std::string LargeWorkbook() {
    std::string rows;
    for (int i = 0; i < 500; ++i) {
        rows += "   <Row>";
        for (int j = 0; j < 5; ++j) {
            rows += "<Cell><Data ss:Type=\"String\">value " + std::to_string(i * 5 + j) +
                    "</Data></Cell>";
        }
        rows += "</Row>\r\n";
    }
    return Workbook("  <Style ss:ID=\"Default\"/>\r\n",
                    {Worksheet("Big", {"  <Table>\r\n", rows, "  </Table>\r\n"})});
}

TEST(AtomicOutput, AFailedWriteLeavesThePreviousFileAndReportsWhy) {
    TempFolder folder;
    const fs::path workbook = folder.Write("book.xml", LargeWorkbook());
    const std::string previous = "previous content\n";
    struct Case {
        const char* name;
        // Prepares the situation; returns the -o path, or an empty path to skip the case.
        std::function<fs::path(const fs::path& dir, std::vector<std::unique_ptr<Immutable>>& locks,
                               std::unique_ptr<TinyFilesystem>& tiny)>
            prepare;
        std::string reason;
        std::string shellPrefix;
    };
    const auto existing = [&](const fs::path& dir) {
        return folder.Write((dir / "out.txt").lexically_relative(folder.Path()).string(), previous);
    };
    const Case cases[] = {
        {"the disk is full",
         [&](const fs::path& dir, auto&, auto& tiny) {
             tiny = std::make_unique<TinyFilesystem>(dir, 64 << 10);
             if (!tiny->Mounted()) {
                 return fs::path();
             }
             const fs::path out = existing(dir);
             tiny->Fill();
             return out;
         },
         "No space left on device", ""},
        {"the folder is read-only",
         [&](const fs::path& dir, auto&, auto& tiny) {
             tiny = std::make_unique<TinyFilesystem>(dir, 64 << 10);
             if (!tiny->Mounted()) {
                 return fs::path();
             }
             const fs::path out = existing(dir);
             return tiny->MakeReadOnly() ? out : fs::path();
         },
         "Read-only file system", ""},
        {"a file size limit stops the write midway",
         [&](const fs::path& dir, auto&, auto&) { return existing(dir); }, "File too large",
         "trap '' XFSZ; ulimit -f 8;"},
        {"the folder cannot take new files",
         [&](const fs::path& dir, auto& locks, auto&) {
             const fs::path out = existing(dir);
             locks.push_back(std::make_unique<Immutable>(dir));
             return locks.back()->Set() ? out : fs::path();
         },
         "Operation not permitted", ""},
        {"the file cannot be replaced",
         [&](const fs::path& dir, auto& locks, auto&) {
             const fs::path out = existing(dir);
             locks.push_back(std::make_unique<Immutable>(out));
             return locks.back()->Set() ? out : fs::path();
         },
         "Operation not permitted", ""},
        {"a folder on the path is a file",
         [&](const fs::path& dir, auto&, auto&) {
             existing(dir);
             return dir / "out.txt" / "inner.txt";
         },
         "Not a directory", ""},
        {"the path is a directory",
         [&](const fs::path& dir, auto&, auto&) {
             existing(dir);
             fs::create_directory(dir / "out.dir");
             return dir / "out.dir";
         },
         "it is a directory", ""},
        {"a device that is full",
         [&](const fs::path& dir, auto&, auto&) {
             existing(dir);
             return fs::path("/dev/full");
         },
         "No space left on device", ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = folder.Path() / ("case" + std::to_string(index++));
        fs::create_directory(dir);
        std::vector<std::unique_ptr<Immutable>> locks;
        std::unique_ptr<TinyFilesystem> tiny;
        const fs::path out = c.prepare(dir, locks, tiny);
        if (out.empty()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": not possible on this system\n";
            continue;
        }
        const std::vector<std::string> before = Entries(dir);
        const Outcome run =
            RunConvert({workbook.string(), "-o", out.string()}, folder.Path(), {}, c.shellPrefix);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "vellorin-convert: cannot write \"" + out.string() + "\": " + c.reason + "\n");
        EXPECT_EQ(ReadBytes(dir / "out.txt"), previous);
        EXPECT_EQ(Entries(dir), before);
    }
}

TEST(AtomicOutput, ASuccessfulWriteAfterAFailedOneReplacesTheFile) {
    TempFolder folder;
    const fs::path workbook = folder.Write("book.xml", LargeWorkbook());
    const fs::path out = folder.Write("out.txt", "previous content\n");
    const Outcome failed = RunConvert({workbook.string(), "-o", out.string()}, folder.Path(), {},
                                      "trap '' XFSZ; ulimit -f 8;");
    ASSERT_EQ(failed.status, 1);
    const Outcome done = RunConvert({workbook.string(), "-o", out.string()}, folder.Path());
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(ReadBytes(out), ConvertWorkbook(LargeWorkbook()).source);
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"book.xml", "out.txt"}));
}

} // namespace
} // namespace vellorin::hostile
