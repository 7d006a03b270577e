#include "KxUtils.h"

#include <cstdio>

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace vellorin::KxUtils {

namespace {

std::optional<QString> nextFileName;
std::optional<FileDialogRequest> lastRequest;

QStringList ExtensionList(const QString& extensions) {
    return extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Returns the seam's answer when a test set one.
std::optional<QString> Answer(const FileDialogRequest& request) {
    lastRequest = request;
    std::optional<QString> answer;
    answer.swap(nextFileName);
    return answer;
}

QString RunDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace

QString TextFileFilter(const QString& extensions) {
    QStringList patterns;
    for (const QString& extension : ExtensionList(extensions)) {
        patterns << QStringLiteral("*.") + extension;
    }
    return QStringLiteral("text/%1 (%2)").arg(extensions, patterns.join(QLatin1Char(' ')));
}

QString GetOpenTextDialog(const QString& extensions, const QString& title, const QString& prompt,
                          const QString& startFolder) {
    const FileDialogRequest request{false, title,      prompt, TextFileFilter(extensions),
                                    {},    startFolder};
    if (auto answer = Answer(request)) {
        return *answer;
    }
    QFileDialog dialog(QApplication::activeWindow(), title, startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(request.Filter);
    dialog.setLabelText(QFileDialog::FileName, prompt);
    return RunDialog(dialog);
}

QString GetSaveText(const QString& extensions, const QString& defaultBaseName) {
    const QString first = extensions.section(QLatin1Char(';'), 0, 0);
    const FileDialogRequest request{
        true, {}, {}, TextFileFilter(extensions), defaultBaseName + QLatin1Char('.') + first, {}};
    if (auto answer = Answer(request)) {
        return *answer;
    }
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.Filter);
    dialog.setDefaultSuffix(first);
    dialog.selectFile(request.ProposedName);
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

std::unique_ptr<InstanceLock> pMutex;

bool AppRunning(const QString& name) {
    pMutex = std::make_unique<InstanceLock>(name);
    if (pMutex->State() == InstanceLock::Status::Unavailable) {
        // Without a usable guard the program still starts.
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(pMutex->ErrorString()));
    }
    return pMutex->HeldByAnotherProcess();
}

} // namespace vellorin::KxUtils
