#include "PrefsChecks.h"

#include "CheckThat.h"

#include "ConvertChecks.h"
#include "DorvatPrefs.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace vellorin::fuzz {

namespace {

const QString kExecutable = QStringLiteral("Vellorin.exe");

void WriteFile(const QString& path, std::string_view bytes) {
    QFile file(path);
    CheckThat(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input file is written");
    CheckThat(file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()),
              "the input file is written whole");
}

// A header and a key taken from the input, so assignments meet what the file holds. Bytes
// that are not printable ASCII become letters: names that are not valid UTF-8 are saved
// with replacement characters and would not read back under the same name.
std::string Piece(std::string_view bytes, std::size_t at, std::size_t length) {
    if (at >= bytes.size()) {
        return "MainWindow";
    }
    std::string piece(bytes.substr(at, length));
    for (char& c : piece) {
        if (c < ' ' || c > '~') {
            c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
        }
    }
    return piece;
}

} // namespace

void LoadAssignAndSavePrefs(std::string_view bytes, const std::string& dataFolder) {
    const QString data = QString::fromStdString(dataFolder);
    const QString folder = QDir(data).filePath(QStringLiteral("Vellorin"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    WriteFile(QDir(folder).filePath(QStringLiteral("Vellorin.prefs")), bytes);

    DorvatPrefs prefs(data, kExecutable);
    // Reads of any kind never fail, whatever the document holds.
    const std::int64_t top = prefs.IntegerValue("MainWindow", "Top", 7);
    prefs.StringValue("MainWindow", "Left", "");
    prefs.DoubleValue("MainWindow", "Height", 0.5);
    prefs.BooleanValue("MainWindow", "Width", true);

    const std::string header = Piece(bytes, 0, 8);
    const std::string key = Piece(bytes, 8, 8);
    prefs.SetIntegerValue("MainWindow", "Top", top);
    CheckThat(prefs.IntegerValue("MainWindow", "Top", 0) == top, "an assigned number reads back");
    prefs.SetStringValue(header, key, std::string(bytes.substr(0, 16)));
    prefs.SetDoubleValue(header, key + "d", 2.5);
    prefs.SetBooleanValue("MainWindow", key, true);
    CheckThat(prefs.DoubleValue(header, key + "d", 0) == 2.5, "an assigned value reads back");
    CheckThat(prefs.BooleanValue("MainWindow", key, false), "an assigned flag reads back");
    prefs.RemoveItem(header, key);
    CheckThat(prefs.StringValue(header, key, "gone") == "gone", "a removed item is gone");
    prefs.RemoveHeader("Nothing here");

    try {
        prefs.SaveData();
    } catch (const std::runtime_error&) {
        CheckThat(false, "a save into a writable folder succeeds");
    }
    const DorvatPrefs reloaded(data, kExecutable);
    CheckThat(reloaded.LoadError().isEmpty(), "the saved file loads again");
    CheckThat(reloaded.FormattedText() == prefs.FormattedText(), "a save and a load round-trip");
    CheckThat(reloaded.DoubleValue(header, key + "d", 0) == 2.5, "saved values read back");
}

} // namespace vellorin::fuzz
