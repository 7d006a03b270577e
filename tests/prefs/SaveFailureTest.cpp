// A save that cannot complete raises and leaves the previous file as it was.

#include "PrefsFolder.h"

#include <QFileInfo>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

namespace {

// Hidden entries are listed too, so a leftover temporary file with a leading dot would still make
// the comparison fail.
QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Lets no file in this process grow past `bytes` while it lives; writes beyond fail
// with EFBIG instead of raising SIGXFSZ. Works for root, unlike permissions.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mOld);
        // Only the soft limit is lowered; the old limit and signal handler are kept so the
        // destructor can put both back.
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        // False when the new limit is refused, in which case the test stops at its ASSERT rather
        // than running without a limit.
        mOk = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    bool Ok() const { return mOk; }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
    bool mOk = false;
};

} // namespace

using PrefsSave = PrefsFolder;

TEST_F(PrefsSave, AWriteThatFailsMidwayLeavesThePreviousFileByteForByte) {
    auto prefs = Store();
    prefs.SetIntegerValue("MainWindow", "Top", 1);
    prefs.SaveData();
    const std::string previous = ReadFile(PrefsFile());

    // Fifty 40-byte strings make the text at least 2000 bytes, far past the 256-byte limit set
    // below, so this save must fail partway.
    for (int i = 0; i < 50; ++i)
        prefs.SetStringValue("Padding", "key" + std::to_string(i), std::string(40, 'x'));
    {
        // The block scope lifts the limit and restores the signal handler before the file is read
        // and saved again.
        FileSizeLimit limit(256);
        ASSERT_TRUE(limit.Ok());
        EXPECT_THROW(prefs.SaveData(), std::runtime_error);
    }
    EXPECT_EQ(ReadFile(PrefsFile()), previous);
    // No half-written temporary file is left beside it, and memory keeps the changes.
    EXPECT_EQ(FilesIn(Data() + QStringLiteral("/Vellorin")),
              QStringList{QStringLiteral("Vellorin.prefs")});
    EXPECT_EQ(prefs.StringValue("Padding", "key49", ""), std::string(40, 'x'));

    // With the limit gone, the same store saves successfully, and a fresh store reads the padding
    // back from disk.
    prefs.SaveData();
    EXPECT_EQ(Store().StringValue("Padding", "key49", ""), std::string(40, 'x'));
}

// Each case builds the store first, because construction makes the folder, and only then blocks
// the path so that the failure falls on SaveData.
TEST_F(PrefsSave, APathThatCannotHoldTheFileRaises) {
    struct Case {
        const char* name;
        void (*block)(const QString& data, const QString& file);
    };
    const Case cases[] = {
        {"a folder stands where the file belongs",
         [](const QString&, const QString& file) { QDir().mkpath(file); }},
        {"the application folder cannot be made",
         [](const QString& data, const QString&) {
             // A plain file put at the folder's name means the folder cannot be made again when
             // SaveData runs.
             QDir(data + QStringLiteral("/Vellorin")).removeRecursively();
             WriteFile(data + QStringLiteral("/Vellorin"), "a plain file");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with no data folder at all, so the previous case's blocking entry is
        // gone.
        QDir(Data()).removeRecursively();
        auto prefs = Store();
        prefs.SetIntegerValue("MainWindow", "Top", 1);
        c.block(Data(), PrefsFile());
        EXPECT_THROW(prefs.SaveData(), std::runtime_error);
        EXPECT_EQ(prefs.IntegerValue("MainWindow", "Top", 0), 1);
    }
}

TEST_F(PrefsSave, AFolderRemovedWhileRunningIsMadeAgain) {
    auto prefs = Store();
    prefs.SetIntegerValue("MainWindow", "Top", 1);
    // The folder is removed after construction made it; SaveData has to make it again before
    // writing.
    QDir(Data()).removeRecursively();
    prefs.SaveData();
    EXPECT_EQ(Store().IntegerValue("MainWindow", "Top", 0), 1);
}

TEST_F(PrefsSave, TextThatIsNotUtf8IsSavedWithReplacementCharacters) {
    auto prefs = Store();
    prefs.SetStringValue("H", "k", "ok\xff");
    prefs.SaveData();
    // The lone 0xFF byte is not valid UTF-8, so it comes back as the three bytes of U+FFFD after
    // "ok".
    EXPECT_EQ(Store().StringValue("H", "k", ""), "ok\xef\xbf\xbd");
}
