#pragma once
// The window's modal message boxes, behind one seam so that tests never block.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace vellorin {

class MsgBox {
public:
    // A confirmation, such as "Source Code saved.".
    static void Inform(QWidget* parent, const QString& text);
    // A confirmation the user may turn off: shown with a "Don't show this again" check
    // box, and not at all once that was ticked (remembered under `key`).
    static void Confirm(QWidget* parent, const QString& text, const QString& key);
    // Test seam: the next recorded confirmation is answered with the box ticked.
    static void SetNextDontShowAgain(bool on);
    // A failure: what could not be done, and why.
    static void Fail(QWidget* parent, const QString& text, const QString& reason);

    enum class Answer { Save, Discard, Cancel };
    // Asks what to do with unsaved edits before they would be replaced.
    static Answer AskUnsaved(QWidget* parent, const QString& text);
    // Test seam, with recording on: the next question gets `answer`. A recorded question
    // with no answer set gets Cancel, which loses nothing. With recording off every
    // question is shown and this answer waits.
    static void SetNextAnswer(Answer answer);

    // Asks for the password of an encrypted workbook; nullopt when the user cancels. The
    // field hides what is typed, and nothing keeps it.
    static std::optional<QString> AskPassword(QWidget* parent, const QString& text);
    // Test seam, with recording on: the next password question gets `answer` (nullopt:
    // cancelled, as any question with no answer set).
    static void SetNextPassword(std::optional<QString> answer);

    struct Message {
        bool Failure = false;
        QString Text;
        QString Reason;
    };
    // Test seam: while recording, messages are kept instead of shown.
    static void SetRecording(bool on);
    static std::vector<Message> TakeRecorded();
};

} // namespace vellorin
