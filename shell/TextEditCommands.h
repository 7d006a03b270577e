#pragma once
// The standard edit commands on whichever text control has the focus: a one-line field
// (QLineEdit) or a text area (QPlainTextEdit).

class QWidget;

namespace vellorin {

class TextEditCommands {
public:
    enum class Command { Undo, Redo, Cut, Copy, Paste, Clear, SelectAll };

    static bool IsTextControl(const QWidget* widget);
    // True when the control can carry the command out right now.
    static bool CanRun(const QWidget* widget, Command command);
    // Carries the command out; does nothing when CanRun is false.
    static void Run(QWidget* widget, Command command);
};

} // namespace vellorin
