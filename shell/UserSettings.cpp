#include "UserSettings.h"

#include "Common.h"

#include <QFileInfo>

#include <stdexcept>

namespace vellorin::UserSettings {

namespace {

const std::string RecentHeader = "RecentFiles";
const std::string FolderHeader = "Folders";
const std::string ViewHeader = "View";
const std::string ConfirmationHeader = "Confirmations";

QString lastSaveProblem;

void Save() {
    try {
        Common::Ini->SaveData();
        lastSaveProblem.clear();
    } catch (const std::exception& error) {
        // The value stays in memory for this run; the status bar says why it will not last.
        lastSaveProblem = QString::fromUtf8(error.what());
    }
}

std::string Key(int index) {
    return std::to_string(index + 1);
}

} // namespace

QStringList RecentFiles() {
    QStringList paths;
    if (!Common::Ini) {
        return paths;
    }
    for (int i = 0; i < MaxRecentFiles; ++i) {
        const QString path =
            QString::fromStdString(Common::Ini->StringValue(RecentHeader, Key(i), {}));
        if (!path.isEmpty() && QFileInfo(path).isFile() && !paths.contains(path)) {
            paths << path;
        }
    }
    return paths;
}

void SetRecentFiles(const QStringList& paths) {
    if (!Common::Ini) {
        return;
    }
    Common::Ini->RemoveHeader(RecentHeader);
    for (int i = 0; i < paths.size() && i < MaxRecentFiles; ++i) {
        Common::Ini->SetStringValue(RecentHeader, Key(i), paths[i].toStdString());
    }
    Save();
}

void AddRecentFile(const QString& path) {
    QStringList paths = RecentFiles();
    paths.removeAll(path);
    paths.prepend(path);
    SetRecentFiles(paths.mid(0, MaxRecentFiles));
}

QString LastFolder(Folder kind) {
    if (!Common::Ini) {
        return {};
    }
    const QString folder = QString::fromStdString(
        Common::Ini->StringValue(FolderHeader, kind == Folder::Open ? "Open" : "Save", {}));
    return QFileInfo(folder).isDir() ? folder : QString();
}

void SetLastFolder(Folder kind, const QString& folder) {
    if (!Common::Ini || folder.isEmpty() || folder == LastFolder(kind)) {
        return;
    }
    Common::Ini->SetStringValue(FolderHeader, kind == Folder::Open ? "Open" : "Save",
                                folder.toStdString());
    Save();
}

bool WrapLongLines() {
    return Common::Ini && Common::Ini->BooleanValue(ViewHeader, "WrapLongLines", false);
}

void SetWrapLongLines(bool on) {
    if (!Common::Ini) {
        return;
    }
    Common::Ini->SetBooleanValue(ViewHeader, "WrapLongLines", on);
    Save();
}

int CodePointSize() {
    if (!Common::Ini) {
        return 0;
    }
    const auto points = Common::Ini->IntegerValue(ViewHeader, "CodePointSize", 0);
    return points > 0 && points <= 400 ? static_cast<int>(points) : 0;
}

void SetCodePointSize(int points) {
    if (!Common::Ini || points == CodePointSize()) {
        return;
    }
    Common::Ini->SetIntegerValue(ViewHeader, "CodePointSize", points);
    Save();
}

bool ShowConfirmation(const QString& key) {
    return !Common::Ini || Common::Ini->BooleanValue(ConfirmationHeader, key.toStdString(), true);
}

void SetShowConfirmation(const QString& key, bool show) {
    if (!Common::Ini) {
        return;
    }
    Common::Ini->SetBooleanValue(ConfirmationHeader, key.toStdString(), show);
    Save();
}

QString SaveProblem() {
    return lastSaveProblem;
}

} // namespace vellorin::UserSettings
