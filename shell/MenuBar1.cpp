/*
 * Builds a menu bar with File, Edit and View menus whose Edit commands act on the text control
 * that has, or last had, the focus. The constructor creates named actions with shortcuts, and
 * AddEditCommand ties each Edit action to TextEditCommands::Run on the target chosen at the moment
 * it fires. FollowFocus runs on every application focus change: it records the last focused widget
 * outside the menus in mFocusBefore and connects to the current target's signals, so
 * RefreshEditCommands updates the enabled states as its selection, text or undo state changes.
 * After any menu hides, GiveFocusBack runs on a later event-loop turn to hand the focus from the
 * bar back to mFocusBefore. Shared builds one bar on first use and returns the same bar for as
 * long as it exists.
 */
#include "MenuBar1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

namespace vellorin {

namespace {

using Command = TextEditCommands::Command;

// A QPointer turns null when the bar is deleted, so Shared then builds a fresh one instead of
// returning a dangling pointer.
QPointer<MenuBar1> sharedBar;

// Gives the action an object name and a shortcut. An empty key sequence, as passed for ViewWrap,
// leaves the action without a shortcut.
QAction* AddAction(QMenu* menu, const char* name, const QString& caption,
                   const QKeySequence& shortcut) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return action;
}

// Returns the separator's own QAction so that the bar can keep it as a named member, as it does
// with UntitledMenu0 and UntitledMenu1.
QAction* AddSeparator(QMenu* menu, const QString& name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(name);
    return separator;
}

} // namespace

MenuBar1::MenuBar1(QWidget* parent) : QMenuBar(parent) {
    setObjectName(QStringLiteral("MenuBar1"));

    FileMenu = addMenu(QStringLiteral("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    FileOpen =
        AddAction(FileMenu, "FileOpen", QStringLiteral("&Open Workbook..."), QKeySequence::Open);
    FileOpenRecent = FileMenu->addMenu(QStringLiteral("Open &Recent"));
    FileOpenRecent->setObjectName(QStringLiteral("FileOpenRecent"));
    FileReload = AddAction(FileMenu, "FileReload", QStringLiteral("Re&load Workbook"),
                           QKeySequence(Qt::Key_F5));
    FileSave = AddAction(FileMenu, "FileSave", QStringLiteral("&Save as Text..."),
                         QKeySequence(QStringLiteral("Ctrl+S")));
    FileSaveAll = AddAction(FileMenu, "FileSaveAll", QStringLiteral("Save &All Worksheets..."),
                            QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    FileMenu->addSeparator();
    FileQuit = AddAction(FileMenu, "FileQuit", QStringLiteral("E&xit"),
                         QKeySequence(QStringLiteral("Ctrl+Q")));
    // QuitRole lets Qt move Exit into the application menu on macOS.
    FileQuit->setMenuRole(QAction::QuitRole);
    // Quitting closes every window, so each runs its close handler as when the user
    // closes it; the application ends with its last window. A window that refuses to
    // close keeps the program running.
    connect(FileQuit, &QAction::triggered, this, [] { QApplication::closeAllWindows(); });

    EditMenu = addMenu(QStringLiteral("&Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    EditUndo = AddEditCommand(QStringLiteral("EditUndo"), QStringLiteral("&Undo"),
                              QStringLiteral("Ctrl+Z"), Command::Undo);
    EditRedo = AddEditCommand(QStringLiteral("EditRedo"), QStringLiteral("&Redo"),
                              QStringLiteral("Ctrl+Shift+Z"), Command::Redo);
    // Ctrl+Y is Redo on many desktops too.
    EditRedo->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    UntitledMenu1 = AddSeparator(EditMenu, QStringLiteral("UntitledMenu1"));
    EditCut = AddEditCommand(QStringLiteral("EditCut"), QStringLiteral("Cu&t"),
                             QStringLiteral("Ctrl+X"), Command::Cut);
    EditCopy = AddEditCommand(QStringLiteral("EditCopy"), QStringLiteral("&Copy"),
                              QStringLiteral("Ctrl+C"), Command::Copy);
    EditPaste = AddEditCommand(QStringLiteral("EditPaste"), QStringLiteral("&Paste"),
                               QStringLiteral("Ctrl+V"), Command::Paste);
    // No shortcut is given, and AddEditCommand skips setShortcut for an empty string, so Delete is
    // reached only through the menu.
    EditClear =
        AddEditCommand(QStringLiteral("EditClear"), QStringLiteral("&Delete"), {}, Command::Clear);
    UntitledMenu0 = AddSeparator(EditMenu, QStringLiteral("UntitledMenu0"));
    EditSelectAll = AddEditCommand(QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"),
                                   QStringLiteral("Ctrl+A"), Command::SelectAll);

    ViewMenu = addMenu(QStringLiteral("&View"));
    ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    ViewWrap = AddAction(ViewMenu, "ViewWrap", QStringLiteral("&Wrap Long Lines"), {});
    ViewWrap->setCheckable(true);
    ViewMenu->addSeparator();
    ViewFind = AddAction(ViewMenu, "ViewFind", QStringLiteral("&Find..."), QKeySequence::Find);
    ViewFindNext =
        AddAction(ViewMenu, "ViewFindNext", QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3));
    ViewFindPrevious = AddAction(ViewMenu, "ViewFindPrevious", QStringLiteral("Find &Previous"),
                                 QKeySequence(Qt::SHIFT | Qt::Key_F3));
    ViewGoToLine = AddAction(ViewMenu, "ViewGoToLine", QStringLiteral("&Go to Line..."),
                             QKeySequence(Qt::CTRL | Qt::Key_G));
    ViewMenu->addSeparator();
    ViewZoomIn = AddAction(ViewMenu, "ViewZoomIn", QStringLiteral("Zoom &In"),
                           QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Ctrl+= is the same key without Shift on most layouts.
    ViewZoomIn->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ViewZoomOut = AddAction(ViewMenu, "ViewZoomOut", QStringLiteral("Zoom &Out"),
                            QKeySequence(Qt::CTRL | Qt::Key_Minus));
    ViewZoomReset = AddAction(ViewMenu, "ViewZoomReset", QStringLiteral("&Reset Zoom"),
                              QKeySequence(Qt::CTRL | Qt::Key_0));
    ViewMenu->addSeparator();
    ViewBack = AddAction(ViewMenu, "ViewBack", QStringLiteral("&Back to Worksheets"),
                         QKeySequence(Qt::ALT | Qt::Key_Left));
    ViewForward = AddAction(ViewMenu, "ViewForward", QStringLiteral("F&orward to Code"),
                            QKeySequence(Qt::ALT | Qt::Key_Right));

    // Enabled states are checked again just before the Edit menu opens, so they match the target
    // at that moment even if no followed signal fired.
    connect(EditMenu, &QMenu::aboutToShow, this, &MenuBar1::RefreshEditCommands);
    for (QMenu* menu : {FileMenu, EditMenu, ViewMenu}) {
        // Checked once the menu has gone and any other it led to has opened.
        connect(menu, &QMenu::aboutToHide, this,
                [this] { QTimer::singleShot(0, this, &MenuBar1::GiveFocusBack); });
    }
    connect(qApp, &QApplication::focusChanged, this, &MenuBar1::FollowFocus);
    // A clipboard change refreshes the commands, so Paste enables as soon as anything is copied,
    // including from another program.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &MenuBar1::RefreshEditCommands);
    // Sets the enabled states before the first focus change has chosen any target.
    RefreshEditCommands();
}

// Every caller gets the same bar while it exists. Once it has been deleted, the next call creates
// a new one.
MenuBar1* MenuBar1::Shared() {
    if (!sharedBar) {
        sharedBar = new MenuBar1();
    }
    return sharedBar;
}

// The target is looked up when the action fires, not when it is created. The commands are
// refreshed afterwards because a command such as Cut changes whether Undo and Paste can run.
QAction* MenuBar1::AddEditCommand(const QString& name, const QString& caption,
                                  const QString& shortcut, Command command) {
    QAction* action = EditMenu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(shortcut));
    }
    connect(action, &QAction::triggered, this, [this, command] {
        TextEditCommands::Run(EditTarget(), command);
        RefreshEditCommands();
    });
    return action;
}

// True for the bar itself or for any QMenu. A null widget gives false.
bool MenuBar1::IsMenuFocus(const QWidget* widget) const {
    return widget && (widget == this || qobject_cast<const QMenu*>(widget));
}

QWidget* MenuBar1::EditTarget() const {
    // The window's own focus widget stays put while one of its menus is open, unless the
    // menu was opened from the keyboard: then the bar holds the focus meanwhile, and the
    // commands act on the control that had it before.
    QWidget* focused = parentWidget() ? window()->focusWidget() : QApplication::focusWidget();
    if (IsMenuFocus(focused)) {
        focused = mFocusBefore;
    }
    // Any widget that is not a text control, such as a button or the worksheet list, gives
    // nullptr, so the commands have no target.
    return TextEditCommands::IsTextControl(focused) ? focused : nullptr;
}

void MenuBar1::GiveFocusBack() {
    // A menu closed with Escape leaves the bar holding the focus, its title lit, waiting
    // for arrow keys; the user meant to go back to the text.
    const QWidget* focused = parentWidget() ? window()->focusWidget() : QApplication::focusWidget();
    // Nothing is done if another popup is still open (for example a menu the user moved on to), if
    // the focus has already left the bar, or if the former control is gone, hidden or disabled.
    if (QApplication::activePopupWidget() || focused != this || !mFocusBefore ||
        !mFocusBefore->isVisible() || !mFocusBefore->isEnabled()) {
        return;
    }
    mFocusBefore->setFocus(Qt::MenuBarFocusReason);
}

void MenuBar1::RefreshEditCommands() {
    QWidget* target = EditTarget();
    // Each Edit action is paired with its command, so one loop sets every enabled state from
    // CanRun on the same target.
    const std::pair<QAction*, Command> commands[] = {
        {EditUndo, Command::Undo},
        {EditRedo, Command::Redo},
        {EditCut, Command::Cut},
        {EditCopy, Command::Copy},
        {EditPaste, Command::Paste},
        {EditClear, Command::Clear},
        {EditSelectAll, Command::SelectAll},
    };
    for (const auto& [action, command] : commands) {
        action->setEnabled(TextEditCommands::CanRun(target, command));
    }
}

// Watches the focused text control so that the commands follow its selection and edits.
void MenuBar1::FollowFocus() {
    // The bar and its menus never overwrite mFocusBefore, so it keeps the control the user left
    // when they entered the menus.
    if (QWidget* focused = QApplication::focusWidget(); focused && !IsMenuFocus(focused)) {
        mFocusBefore = focused;
    }
    QWidget* target = EditTarget();
    // Connections are replaced only when the target changes. The old ones are cut first, so a
    // control that has lost the focus no longer triggers refreshes.
    if (target != mFollowed) {
        for (const auto& connection : mFollowedSignals) {
            disconnect(connection);
        }
        mFollowedSignals.clear();
        mFollowed = target;
        const auto refresh = [this] { RefreshEditCommands(); };
        // QLineEdit has no undoAvailable signal, so a line edit is followed only through its
        // selection and its text.
        if (auto* field = qobject_cast<QLineEdit*>(target)) {
            mFollowedSignals.push_back(connect(field, &QLineEdit::selectionChanged, this, refresh));
            mFollowedSignals.push_back(connect(field, &QLineEdit::textChanged, this, refresh));
        } else if (auto* area = qobject_cast<QPlainTextEdit*>(target)) {
            mFollowedSignals.push_back(
                connect(area, &QPlainTextEdit::selectionChanged, this, refresh));
            // undoAvailable can change the Undo state without any text change, for example right
            // after an undo.
            mFollowedSignals.push_back(
                connect(area, &QPlainTextEdit::undoAvailable, this, refresh));
            mFollowedSignals.push_back(connect(area, &QPlainTextEdit::textChanged, this, refresh));
        }
    }
    // The states are refreshed even when the target is unchanged, because a focus change can move
    // between the bar and the control without changing the target.
    RefreshEditCommands();
}

} // namespace vellorin
