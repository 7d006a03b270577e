#include "TextEditCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace vellorin {

namespace {

bool ClipboardHasText() {
    // Asked of the format only: the clipboard may hold huge code made into text on request.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

bool CanRunLine(const QLineEdit& field, TextEditCommands::Command command) {
    using C = TextEditCommands::Command;
    // Password fields never give their text away.
    const bool canReveal = field.echoMode() == QLineEdit::Normal;
    const bool writable = !field.isReadOnly();
    switch (command) {
    case C::Undo:
        return writable && field.isUndoAvailable();
    case C::Redo:
        return writable && field.isRedoAvailable();
    case C::Cut:
        return writable && canReveal && field.hasSelectedText();
    case C::Copy:
        return canReveal && field.hasSelectedText();
    case C::Paste:
        return writable && ClipboardHasText();
    case C::Clear:
        return writable && field.hasSelectedText();
    case C::SelectAll:
        return !field.text().isEmpty();
    }
    return false;
}

bool CanRunArea(const QPlainTextEdit& area, TextEditCommands::Command command) {
    using C = TextEditCommands::Command;
    const bool writable = !area.isReadOnly();
    const bool selection = area.textCursor().hasSelection();
    switch (command) {
    case C::Undo:
        return writable && area.isUndoRedoEnabled() && area.document()->isUndoAvailable();
    case C::Redo:
        return writable && area.isUndoRedoEnabled() && area.document()->isRedoAvailable();
    case C::Cut:
        return writable && selection;
    case C::Copy:
        return selection;
    case C::Paste:
        // Not area.canPaste(), which makes the clipboard's whole text to see it is not empty.
        return writable && ClipboardHasText();
    case C::Clear:
        return writable && selection;
    case C::SelectAll:
        return !area.document()->isEmpty();
    }
    return false;
}

void RunLine(QLineEdit& field, TextEditCommands::Command command) {
    using C = TextEditCommands::Command;
    switch (command) {
    case C::Undo:
        field.undo();
        break;
    case C::Redo:
        field.redo();
        break;
    case C::Cut:
        field.cut();
        break;
    case C::Copy:
        field.copy();
        break;
    case C::Paste:
        field.paste();
        break;
    case C::Clear:
        field.del();
        break;
    case C::SelectAll:
        field.selectAll();
        break;
    }
}

void RunArea(QPlainTextEdit& area, TextEditCommands::Command command) {
    using C = TextEditCommands::Command;
    switch (command) {
    case C::Undo:
        area.undo();
        break;
    case C::Redo:
        area.redo();
        break;
    case C::Cut:
        area.cut();
        break;
    case C::Copy:
        area.copy();
        break;
    case C::Paste:
        area.paste();
        break;
    case C::Clear: {
        QTextCursor cursor = area.textCursor();
        cursor.removeSelectedText();
        area.setTextCursor(cursor);
        break;
    }
    case C::SelectAll:
        area.selectAll();
        break;
    }
}

} // namespace

bool TextEditCommands::IsTextControl(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

bool TextEditCommands::CanRun(const QWidget* widget, Command command) {
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        return field->isEnabled() && CanRunLine(*field, command);
    }
    if (const auto* area = qobject_cast<const QPlainTextEdit*>(widget)) {
        return area->isEnabled() && CanRunArea(*area, command);
    }
    return false;
}

void TextEditCommands::Run(QWidget* widget, Command command) {
    if (!CanRun(widget, command)) {
        return;
    }
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        RunLine(*field, command);
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(widget)) {
        RunArea(*area, command);
    }
}

} // namespace vellorin
