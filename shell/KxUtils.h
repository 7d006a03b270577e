#pragma once
// Shared shell utilities: the open and save dialogs for text files, the single-instance
// guard, and the hand-over of generated text to the code area.

#include <QString>
#include <QStringList>

#include "InstanceLock.h"

#include <memory>
#include <optional>
#include <string>

namespace vellorin::KxUtils {

// The filters of the open dialog for an extension list such as "xlsx;xml": the workbooks
// the program reads under a readable label, then every file.
QStringList OpenFilters(const QString& extensions);
// The save dialog's one type, "Text (*.txt)" for the extension list "txt".
QString SaveFilter(const QString& extensions);

// The chosen file, or an empty text when the user cancels.
QString GetOpenTextDialog(const QString& extensions, const QString& title, const QString& prompt,
                          const QString& startFolder = {});

// Proposes the base name with the first extension of the list ("SourceCode.txt").
// The chosen file, or an empty text when the user cancels.
QString GetSaveText(const QString& extensions, const QString& defaultBaseName,
                    const QString& startFolder = {});

// The chosen folder, or an empty text when the user cancels.
QString GetFolder(const QString& title, const QString& startFolder = {});

// True when another process of this user already holds the single-instance guard named
// `name`. The guard taken here is kept in pMutex for the rest of the process; the system
// releases it when the process ends, however it ends. False, with a line on standard
// error, when no folder can hold the guard: the program then starts unguarded.
bool AppRunning(const QString& name);
extern std::unique_ptr<InstanceLock> pMutex;

// Generated text on its way to the code area. The bytes pass unchanged: they are UTF-8
// (a cell's "Größe" stays as it is) and are decoded only when shown, so nothing here
// narrows them to ASCII.
std::string ASCII(std::string text);

// What a dialog was asked to show.
struct FileDialogRequest {
    bool Save = false;
    QString Title;
    QString Prompt;
    QString Filter; // the filters, separated by ";;"
    QString ProposedName;
    QString StartFolder;
};

// Test seam: the next dialog is not shown; it returns `answer` (empty means cancelled).
void SetNextFileName(const QString& answer);
// Test seam: the request of the last dialog asked for, shown or answered by the seam.
std::optional<FileDialogRequest> LastFileDialogRequest();

} // namespace vellorin::KxUtils
