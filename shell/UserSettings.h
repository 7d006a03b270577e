#pragma once
// The window's remembered choices besides its geometry: recent workbooks, the folders the
// dialogs last used, and whether long lines wrap. All live in the one preferences store
// (Common::Ini) and are written at once, so a crash later loses none of them. Without a
// store every read gives the default and every write is dropped.

#include <QString>
#include <QStringList>

namespace vellorin::UserSettings {

constexpr int MaxRecentFiles = 8;

// Most recent first, only files that still exist.
QStringList RecentFiles();
// Puts `path` first, dropping an earlier entry for it and the oldest beyond the limit.
void AddRecentFile(const QString& path);
void SetRecentFiles(const QStringList& paths);

enum class Folder { Open, Save };
// The folder a dialog last used, or empty text.
QString LastFolder(Folder kind);
void SetLastFolder(Folder kind, const QString& folder);

bool WrapLongLines();
void SetWrapLongLines(bool on);

// The code's font size in points; 0 when the user never changed it.
int CodePointSize();
void SetCodePointSize(int points);

// Whether the confirmation named `key` ("Saved", "Copied") is still to be shown.
bool ShowConfirmation(const QString& key);
void SetShowConfirmation(const QString& key, bool show);

// Why the preferences cannot be stored, or empty text when they can.
QString SaveProblem();

} // namespace vellorin::UserSettings
