#include "MsgBox.h"

#include <QMessageBox>

namespace vellorin {

namespace {

bool recording = false;
std::vector<MsgBox::Message> recorded;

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
