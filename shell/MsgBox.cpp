#include "MsgBox.h"

#include "UserSettings.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace vellorin {

namespace {

bool recording = false;
std::vector<MsgBox::Message> recorded;

std::optional<MsgBox::Answer> nextAnswer;
bool nextDontShowAgain = false;
std::optional<QString> nextPassword;

const QString Title = QStringLiteral("Vellorin");

} // namespace

void MsgBox::Inform(QWidget* parent, const QString& text) {
    if (recording) {
        recorded.push_back({false, text, {}});
        return;
    }
    QMessageBox::information(parent, Title, text);
}

void MsgBox::Confirm(QWidget* parent, const QString& text, const QString& key) {
    if (!UserSettings::ShowConfirmation(key)) {
        return;
    }
    bool dontShowAgain = false;
    if (recording) {
        recorded.push_back({false, text, {}});
        dontShowAgain = std::exchange(nextDontShowAgain, false);
    } else {
        QMessageBox box(QMessageBox::Information, Title, text, QMessageBox::Ok, parent);
        auto* check = new QCheckBox(QStringLiteral("Don't show this again"));
        box.setCheckBox(check);
        box.exec();
        dontShowAgain = check->isChecked();
    }
    if (dontShowAgain) {
        UserSettings::SetShowConfirmation(key, false);
    }
}

void MsgBox::SetNextDontShowAgain(bool on) {
    nextDontShowAgain = on;
}

void MsgBox::Fail(QWidget* parent, const QString& text, const QString& reason) {
    if (recording) {
        recorded.push_back({true, text, reason});
        return;
    }
    QMessageBox box(QMessageBox::Warning, Title, text, QMessageBox::Ok, parent);
    box.setInformativeText(reason);
    box.exec();
}

MsgBox::Answer MsgBox::AskUnsaved(QWidget* parent, const QString& text) {
    if (recording) {
        recorded.push_back({false, text, {}});
        const Answer answer = nextAnswer.value_or(Answer::Cancel);
        nextAnswer.reset();
        return answer;
    }
    QMessageBox box(QMessageBox::Question, Title, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setInformativeText(QStringLiteral("The source code has been edited."));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return Answer::Save;
    case QMessageBox::Discard:
        return Answer::Discard;
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> MsgBox::AskPassword(QWidget* parent, const QString& text) {
    if (recording) {
        recorded.push_back({false, text, {}});
        return std::exchange(nextPassword, std::nullopt);
    }
    bool ok = false;
    const QString password =
        QInputDialog::getText(parent, Title, text, QLineEdit::Password, QString(), &ok);
    return ok ? std::optional<QString>(password) : std::nullopt;
}

void MsgBox::SetNextPassword(std::optional<QString> answer) {
    nextPassword = std::move(answer);
}

void MsgBox::SetNextAnswer(Answer answer) {
    nextAnswer = answer;
}

void MsgBox::SetRecording(bool on) {
    recording = on;
    recorded.clear();
    nextDontShowAgain = false;
    nextPassword.reset();
}

std::vector<MsgBox::Message> MsgBox::TakeRecorded() {
    std::vector<Message> taken;
    taken.swap(recorded);
    return taken;
}

} // namespace vellorin
