/*
 * Checks how the preferences store turns an executable name into its application name, and where
 * that name puts the folder and file under the data home.
 */
#include "PrefsFolder.h"

#include <QFileInfo>

using vellorin::DorvatPrefs;

namespace {

struct NameCase {
    const char* executable;
    const char* appName;
};

} // namespace

// The cases drop .exe, .debug and .App in any letter case, and only the last one. An ending such
// as .bak or .exec, or a bare trailing dot, keeps the name whole.
TEST(AppNameFor, DropsOneRecognisedExtensionIgnoringCase) {
    const NameCase cases[] = {
        {"Vellorin.exe", "Vellorin"},
        {"Vellorin", "Vellorin"},
        {"VELLORIN.EXE", "VELLORIN"},
        {"Vellorin.test.exe", "Vellorin.test"},
        {"Vellorin.debug", "Vellorin"},
        {"Vellorin.App", "Vellorin"},
        {"vellorin", "vellorin"},
        {"Vellorin.debug.exe", "Vellorin.debug"}, // only the last part goes
        {"Vellorin.exe.bak", "Vellorin.exe.bak"},
        {"Vellorin.exec", "Vellorin.exec"},
        {"exe", "exe"}, // no dot: used whole
        {"Vellorin.", "Vellorin."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DorvatPrefs::AppNameFor(c.executable), c.appName) << c.executable;
}

using PrefsPlace = PrefsFolder;

TEST_F(PrefsPlace, FolderIsMadeAtOnceAndFileOnlyAtSave) {
    DorvatPrefs prefs(Data(), QStringLiteral("VELLORIN.EXE"));
    EXPECT_EQ(prefs.AppName(), "VELLORIN");
    EXPECT_EQ(prefs.FilePath(), Data() + QStringLiteral("/VELLORIN/VELLORIN.prefs"));
    EXPECT_TRUE(QFileInfo(Data() + QStringLiteral("/VELLORIN")).isDir());
    EXPECT_FALSE(QFileInfo::exists(prefs.FilePath()));

    prefs.SaveData();
    // An empty store still writes one member, named after the application, and that member holds
    // an empty object.
    EXPECT_EQ(ReadFile(prefs.FilePath()), "{\n  \"VELLORIN\": {}\n}\n");
}

TEST_F(PrefsPlace, DefaultStoreUsesTheDataHomeAndTheRunningExecutable) {
    // With no arguments, the name comes from the running test executable and the folder from
    // XDG_DATA_HOME, which the fixture points at Data().
    DorvatPrefs prefs;
    EXPECT_EQ(prefs.AppName(), "vellorin_prefs_tests");
    EXPECT_EQ(prefs.FilePath(),
              Data() + QStringLiteral("/vellorin_prefs_tests/vellorin_prefs_tests.prefs"));
}
