#include "MsgBox.h"

#include <QMessageBox>

namespace vellorin {

namespace {

bool recording = false;
std::vector<MsgBox::Message> recorded;

std::optional<MsgBox::Answer> nextAnswer;

const QString Title = QStringLiteral("Vellorin");

} // namespace

void MsgBox::Inform(QWidget* parent, const QString& text) {
    if (recording) {
        recorded.push_back({false, text, {}});
        return;
    }
    QMessageBox::information(parent, Title, text);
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

void MsgBox::SetNextAnswer(Answer answer) {
    nextAnswer = answer;
}

void MsgBox::SetRecording(bool on) {
    recording = on;
    recorded.clear();
}

std::vector<MsgBox::Message> MsgBox::TakeRecorded() {
    std::vector<Message> taken;
    taken.swap(recorded);
    return taken;
}

} // namespace vellorin
