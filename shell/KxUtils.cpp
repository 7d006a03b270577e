/*
 * Turns semicolon-separated extension lists into file-dialog filters and runs the open, save and
 * folder dialogs. Each dialog function first records its request and returns an answer preset by
 * SetNextFileName when there is one; only otherwise is a real QFileDialog shown. AppRunning tries
 * the folders from LockFolders in order and keeps its InstanceLock in pMutex for the rest of the
 * process. It stops at the first folder where the lock file could be set up.
 */
#include "KxUtils.h"

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

namespace vellorin::KxUtils {

namespace {

// Filled by SetNextFileName and emptied by the next dialog call. An engaged but empty text still
// counts as an answer and reads as cancelled.
std::optional<QString> nextFileName;
// Kept whether the latest dialog was shown or answered from nextFileName.
std::optional<FileDialogRequest> lastRequest;

QStringList ExtensionList(const QString& extensions) {
    // SkipEmptyParts drops empty pieces, so "xlsx;;xml;" gives exactly "xlsx" and "xml".
    return extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Returns the seam's answer when a test set one.
std::optional<QString> Answer(const FileDialogRequest& request) {
    // The request is recorded before the answer is looked at, so a preset answer still leaves a
    // request to inspect.
    lastRequest = request;
    std::optional<QString> answer;
    // The swap leaves nextFileName empty, so one preset answer serves exactly one dialog.
    answer.swap(nextFileName);
    return answer;
}

QString RunDialog(QFileDialog& dialog) {
    // Cancelling or closing the dialog gives empty text, the same result as a preset empty answer.
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace

// "xlsx;xml" becomes "*.xlsx *.xml"; an empty list gives empty text.
static QString Patterns(const QString& extensions) {
    QStringList patterns;
    for (const QString& extension : ExtensionList(extensions)) {
        patterns << QStringLiteral("*.") + extension;
    }
    return patterns.join(QLatin1Char(' '));
}

QStringList OpenFilters(const QString& extensions) {
    return {QStringLiteral("Excel workbooks (%1)").arg(Patterns(extensions)),
            QStringLiteral("All files (*)")};
}

QString SaveFilter(const QString& extensions) {
    return QStringLiteral("Text (%1)").arg(Patterns(extensions));
}

QString GetOpenTextDialog(const QString& extensions, const QString& title, const QString& prompt,
                          const QString& startFolder) {
    const QStringList filters = OpenFilters(extensions);
    // Fields in declaration order: not a save, the title, the prompt, the filters joined by ";;",
    // no proposed name, then the start folder.
    const FileDialogRequest request{false, title,      prompt, filters.join(QStringLiteral(";;")),
                                    {},    startFolder};
    if (auto answer = Answer(request)) {
        return *answer;
    }
    QFileDialog dialog(QApplication::activeWindow(), title, startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    dialog.setLabelText(QFileDialog::FileName, prompt);
    return RunDialog(dialog);
}

QString GetSaveText(const QString& extensions, const QString& defaultBaseName,
                    const QString& startFolder) {
    // section(';', 0, 0) is the text before the first ';', so "txt;log" gives "txt".
    const QString first = extensions.section(QLatin1Char(';'), 0, 0);
    const FileDialogRequest request{
        true,       {}, {}, SaveFilter(extensions), defaultBaseName + QLatin1Char('.') + first,
        startFolder};
    if (auto answer = Answer(request)) {
        return *answer;
    }
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.Filter);
    // The first extension is appended when the user types a name without one.
    dialog.setDefaultSuffix(first);
    // An empty start folder leaves the dialog's own default directory in place.
    if (!startFolder.isEmpty()) {
        dialog.setDirectory(startFolder);
    }
    dialog.selectFile(request.ProposedName);
    return RunDialog(dialog);
}

QString GetFolder(const QString& title, const QString& startFolder) {
    // Only the title and start folder are filled in; there is no filter or proposed name.
    const FileDialogRequest request{true, title, {}, {}, {}, startFolder};
    if (auto answer = Answer(request)) {
        return *answer;
    }
    QFileDialog dialog(QApplication::activeWindow(), title, startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    // Directory mode together with ShowDirsOnly lists folders alone, so the result is a folder
    // path.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return RunDialog(dialog);
}

std::string ASCII(std::string text) {
    return text;
}

void SetNextFileName(const QString& answer) {
    nextFileName = answer;
}

std::optional<FileDialogRequest> LastFileDialogRequest() {
    return lastRequest;
}

// Holds the guard for the rest of the process; the system releases the lock when the process ends.
std::unique_ptr<InstanceLock> pMutex;

QStringList LockFolders(const QString& name) {
    // The data folder first, where every version before looked; when it cannot be made
    // (a read-only or full home) the per-user runtime folder, then the temporary folder
    // under a name of this user's own.
    QStringList folders;
    if (const QString data = InstanceLock::DefaultFolder(name); !data.isEmpty()) {
        folders << data;
    }
    if (const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        !runtime.isEmpty()) {
        folders << QDir(runtime).filePath(name);
    }
    // Always appended, so the list is never empty. For name "Vellorin" and uid 1000 the folder is
    // "<temp>/Vellorin-1000", which keeps users sharing the temporary folder apart.
    folders << QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2").arg(name).arg(::getuid()));
    return folders;
}

bool AppRunning(const QString& name) {
    QString errors;
    for (const QString& folder : LockFolders(name)) {
        // Each new attempt replaces the previous InstanceLock object.
        pMutex = std::make_unique<InstanceLock>(name, folder);
        // Only Unavailable moves on to the next folder. Held and HeldByAnotherProcess both end the
        // search, so a lock found taken in the data folder is never also looked for elsewhere.
        if (pMutex->State() != InstanceLock::Status::Unavailable) {
            return pMutex->HeldByAnotherProcess();
        }
        // One indented "folder: reason" line per failed folder, printed together below.
        errors += QStringLiteral("\n  %1: %2").arg(folder, pMutex->ErrorString());
    }
    // Without a usable guard the program still starts.
    std::fprintf(stderr, "%s: no single-instance guard:%s\n", qPrintable(name), qPrintable(errors));
    // When every folder fails, pMutex keeps the last Unavailable lock and the caller is told that
    // no other instance runs.
    return false;
}

} // namespace vellorin::KxUtils
