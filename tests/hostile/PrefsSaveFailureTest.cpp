// DorvatPrefs::SaveData where the file cannot be written: it raises, the file that was
// there stays byte for byte, nothing is left beside it, and memory keeps the new values.

#include "DorvatPrefs.h"
#include "HostileSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace vellorin::hostile {
namespace {

bool Chattr(const std::string& flag, const fs::path& path) {
    return std::system(("chattr " + flag + " '" + path.string() + "' 2>/dev/null").c_str()) == 0;
}

TEST(PrefsSaveFailure, AFailedSaveLeavesThePreviousFile) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::function<bool(TinyFilesystem& tiny, const fs::path& prefsFolder)> block;
        std::function<void(const fs::path& prefsFolder)> unblock;
    };
    const auto nothing = [](const fs::path&) {};
    const Case cases[] = {
        {"the disk is full",
         [](TinyFilesystem& tiny, const fs::path&) {
             tiny.Fill();
             return true;
         },
         nothing},
        {"the folder is read-only",
         [](TinyFilesystem& tiny, const fs::path&) { return tiny.MakeReadOnly(); }, nothing},
        {"the folder cannot take new files",
         [](TinyFilesystem&, const fs::path& prefs) { return Chattr("+i", prefs); },
         [](const fs::path& prefs) { Chattr("-i", prefs); }},
        {"the file cannot be replaced",
         [](TinyFilesystem&, const fs::path& prefs) {
             return Chattr("+i", prefs / "Vellorin.prefs");
         },
         [](const fs::path& prefs) { Chattr("-i", prefs / "Vellorin.prefs"); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = folder.Path() / ("case" + std::to_string(index++));
        TinyFilesystem tiny(data, 64 << 10);
        if (!tiny.Mounted()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": no tmpfs on this system\n";
            continue;
        }
        const fs::path prefsFolder = data / "Vellorin";
        DorvatPrefs prefs(QString::fromStdString(data.string()), QStringLiteral("Vellorin.exe"));
        prefs.SetIntegerValue("MainWindow", "Top", 10);
        prefs.SaveData();
        const std::string previous = ReadBytes(prefsFolder / "Vellorin.prefs");
        for (int i = 0; i < 100; ++i) {
            prefs.SetStringValue("Padding", "key" + std::to_string(i), std::string(100, 'p'));
        }
        prefs.SetIntegerValue("MainWindow", "Top", 20);
        const std::vector<std::string> before = Entries(prefsFolder);
        if (!c.block(tiny, prefsFolder)) {
            std::cout << "[ SKIPPED  ] " << c.name << ": not possible on this system\n";
            c.unblock(prefsFolder);
            continue;
        }
        EXPECT_THROW(prefs.SaveData(), std::runtime_error);
        c.unblock(prefsFolder);
        EXPECT_EQ(ReadBytes(prefsFolder / "Vellorin.prefs"), previous);
        EXPECT_EQ(Entries(prefsFolder), before);
        EXPECT_EQ(prefs.IntegerValue("MainWindow", "Top", 0), 20);
    }
}

// A preferences file nested a million arrays deep (2 MB) is refused like any file that is
// not a preferences document: the store starts empty, and the save at the window's close
// writes a valid file instead of overflowing the stack in the JSON writer.
TEST(PrefsSaveFailure, ADeeplyNestedFileNeitherCrashesTheLoadNorTheSave) {
    TempFolder folder;
    const std::size_t depth = 1000000;
    folder.Write("Vellorin/Vellorin.prefs",
                 "{\"Vellorin\":{\"Deep\":{\"Item\":" + std::string(depth, '[') +
                     std::string(depth, ']') + "}}}");
    const QString data = QString::fromStdString(folder.Path().string());
    DorvatPrefs prefs(data, QStringLiteral("Vellorin.exe"));
    prefs.SetIntegerValue("MainWindow", "Top", 5);
    prefs.SaveData();
    EXPECT_EQ(
        DorvatPrefs(data, QStringLiteral("Vellorin.exe")).IntegerValue("MainWindow", "Top", 0), 5);
}

} // namespace
} // namespace vellorin::hostile
