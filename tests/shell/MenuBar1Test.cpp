// The menu bar's items and the Edit commands on the focused text control.

#include "MenuBar1.h"
#include "MainHarness.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace vellorin;

namespace {

// Checks the MenuBar1 menus of the harness window: the File and Edit items in order with their
// captions and shortcuts, and the Edit commands acting on whichever text control has the focus.
// Bar casts the window's menu bar to MenuBar1. Enabled asks the bar to refresh its Edit commands
// before it reads which ones are on, so each check sees the state for the current focus and
// selection. Most tests first call ShowCode so the code area holds converted code, and several
// read and write the system clipboard.
MenuBar1* Bar(MainHarness& h) {
    return qobject_cast<MenuBar1*>(h.Window().menuBar());
}

// The Edit commands that are enabled right now, by name.
QStringList Enabled(MenuBar1* bar) {
    // Refreshing before reading makes the list reflect the current focus and selection rather than
    // an earlier state.
    bar->RefreshEditCommands();
    QStringList names;
    for (QAction* action : bar->EditMenu->actions()) {
        // Separators are skipped, so the result holds only the names of real commands, in menu
        // order.
        if (!action->isSeparator() && action->isEnabled()) {
            names << action->objectName();
        }
    }
    return names;
}

} // namespace

class MenuBar1Test : public QObject {
    Q_OBJECT

private slots:
    void HasEveryItemInMenuOrder() {
        MainHarness h;
        MenuBar1* bar = Bar(h);
        QVERIFY(bar);
        // The bar on the window must be the very object that MenuBar1::Shared() returns.
        QCOMPARE(bar, MenuBar1::Shared());
        QCOMPARE(bar->FileMenu->title(), QStringLiteral("&File"));
        QCOMPARE(bar->EditMenu->title(), QStringLiteral("&Edit"));
        const QList<QAction*> file = bar->FileMenu->actions();
        // Seven entries: five commands, the recent-files submenu's action in slot 1, and a
        // separator before Exit.
        QCOMPARE(file.size(), 7);
        QCOMPARE(file[0], bar->FileOpen);
        QCOMPARE(file[1], bar->FileOpenRecent->menuAction());
        QCOMPARE(file[2], bar->FileReload);
        QCOMPARE(file[3], bar->FileSave);
        QCOMPARE(file[4], bar->FileSaveAll);
        QVERIFY(file[5]->isSeparator());
        QCOMPARE(file[6], bar->FileQuit);
        QCOMPARE(bar->FileReload->shortcut(), QKeySequence(QStringLiteral("F5")));
        QCOMPARE(bar->ViewBack->shortcut(), QKeySequence(QStringLiteral("Alt+Left")));
        QCOMPARE(bar->ViewForward->shortcut(), QKeySequence(QStringLiteral("Alt+Right")));
        QCOMPARE(bar->FileOpen->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(bar->FileSave->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(bar->FileQuit->text(), QStringLiteral("E&xit"));
        QCOMPARE(bar->FileQuit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(bar->ViewWrap->text(), QStringLiteral("&Wrap Long Lines"));
        QVERIFY(bar->ViewWrap->isCheckable());
        QCOMPARE(bar->ViewFind->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
        QCOMPARE(bar->ViewFindNext->shortcut(), QKeySequence(QStringLiteral("F3")));
        QCOMPARE(bar->ViewFindPrevious->shortcut(), QKeySequence(QStringLiteral("Shift+F3")));

        // Each row gives an object name, a caption and a shortcut. An empty caption marks a
        // separator, and an empty shortcut string gives an empty QKeySequence.
        struct Item {
            const char* name;
            const char* caption;
            const char* shortcut;
        };
        const Item expected[] = {
            {"EditUndo", "&Undo", "Ctrl+Z"},
            {"EditRedo", "&Redo", "Ctrl+Shift+Z"},
            {"UntitledMenu1", "", ""},
            {"EditCut", "Cu&t", "Ctrl+X"},
            {"EditCopy", "&Copy", "Ctrl+C"},
            {"EditPaste", "&Paste", "Ctrl+V"},
            {"EditClear", "&Delete", ""},
            {"UntitledMenu0", "", ""},
            {"EditSelectAll", "Select &All", "Ctrl+A"},
        };
        const QList<QAction*> actions = bar->EditMenu->actions();
        // Nine entries: seven commands and two separators named UntitledMenu1 and UntitledMenu0.
        QCOMPARE(actions.size(), 9);
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i]->objectName(), QLatin1String(expected[i].name));
            QCOMPARE(actions[i]->isSeparator(), expected[i].caption[0] == '\0');
            if (!actions[i]->isSeparator()) {
                QCOMPARE(actions[i]->text(), QLatin1String(expected[i].caption));
                QCOMPARE(actions[i]->shortcut(), QKeySequence(QLatin1String(expected[i].shortcut)));
            }
        }
    }

    void EditCommandsActOnTheCodeArea() {
        MainHarness h;
        h.ShowCode(0);
        MenuBar1* bar = Bar(h);
        QPlainTextEdit* code = h.txtSource();
        const QString generated = code->toPlainText();
        code->setFocus();
        // EditTarget follows the focus, so it names the code area once the code area has it.
        QCOMPARE(bar->EditTarget(), code);

        // Select All and Copy give the whole code, without the Copy button's message.
        bar->EditSelectAll->trigger();
        bar->EditCopy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), generated);
        QVERIFY(h.Messages().empty());

        // Delete, Undo and Redo go back and forth between empty text and the whole generated code;
        // the last Undo restores it for the cut test.
        bar->EditClear->trigger();
        QCOMPARE(code->toPlainText(), QString());
        bar->EditUndo->trigger();
        QCOMPARE(code->toPlainText(), generated);
        QVERIFY(bar->EditRedo->isEnabled());
        bar->EditRedo->trigger();
        QCOMPARE(code->toPlainText(), QString());
        bar->EditUndo->trigger();

        bar->EditSelectAll->trigger();
        // Clearing the clipboard first shows that Cut itself put the text there.
        QApplication::clipboard()->clear();
        bar->EditCut->trigger();
        QCOMPARE(code->toPlainText(), QString());
        QCOMPARE(QApplication::clipboard()->text(), generated);
        bar->EditPaste->trigger();
        QCOMPARE(code->toPlainText(), generated);
    }

    void EditCommandsAreEnabledOnlyWhenTheyCanAct() {
        MainHarness h;
        h.ShowCode(0);
        MenuBar1* bar = Bar(h);
        QPlainTextEdit* code = h.txtSource();
        code->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("x"));
        // Freshly shown code: nothing to undo and no selection.
        QCOMPARE(Enabled(bar), (QStringList{"EditPaste", "EditSelectAll"}));
        code->selectAll();
        QCOMPARE(Enabled(bar),
                 (QStringList{"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}));
        bar->EditClear->trigger();
        // After Delete, Undo is on, and nothing is left to select, cut or copy.
        QCOMPARE(Enabled(bar), (QStringList{"EditUndo", "EditPaste"}));

        // The read-only file-name field only copies and selects.
        h.Press("btnBack");
        h.fldFileName()->setFocus();
        // The file-name field is read-only, so only Select All is on until text is selected; then
        // Copy is on too.
        QCOMPARE(Enabled(bar), QStringList{"EditSelectAll"});
        bar->EditSelectAll->trigger();
        QCOMPARE(Enabled(bar), (QStringList{"EditCopy", "EditSelectAll"}));
        bar->EditCopy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Book.xml"));

        // Without a text control in focus every command is off.
        h.lbWorksheets()->setFocus();
        QCOMPARE(Enabled(bar), QStringList());
    }

    // Alt+E gives the same menu as a click, and Escape hands the keys back to the code.
    void TheKeyboardMenuActsOnTheCodeAndEscapeGivesItBack() {
        MainHarness h;
        h.ShowCode(0);
        MenuBar1* bar = Bar(h);
        QPlainTextEdit* code = h.txtSource();
        code->setFocus();
        code->selectAll();
        const QStringList byMouse = Enabled(bar);
        QVERIFY(byMouse.contains(QStringLiteral("EditCopy")));

        // Alt+E is sent to the window, and QTRY_VERIFY waits for the popup, which opens through
        // the event loop.
        QTest::keyClick(&h.Window(), Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(bar->EditMenu->isVisible());
        QStringList byKeyboard;
        for (QAction* action : bar->EditMenu->actions()) {
            if (!action->isSeparator() && action->isEnabled()) {
                byKeyboard << action->objectName();
            }
        }
        // The menu opened by keyboard must show the same enabled set that Enabled computed,
        // without another refresh here.
        QCOMPARE(byKeyboard, byMouse);

        QTest::keyClick(bar->EditMenu, Qt::Key_Escape);
        QTRY_VERIFY(!bar->EditMenu->isVisible());
        QTRY_COMPARE(h.Window().focusWidget(), static_cast<QWidget*>(code));
        // The code takes its keys again: Ctrl+A selects all of it.
        QTextCursor start(code->document());
        code->setTextCursor(start);
        QTest::keyClick(h.Window().focusWidget(), Qt::Key_A, Qt::ControlModifier);
        // characterCount includes the document's final paragraph separator, so a selection of the
        // whole text is one character shorter.
        QCOMPARE(code->textCursor().selectedText().size(), code->document()->characterCount() - 1);
    }

    void ExitClosesTheWindow() {
        MainHarness h;
        QVERIFY(h.Window().isVisible());
        Bar(h)->FileQuit->trigger();
        QVERIFY(!h.Window().isVisible());
    }
};

QTEST_MAIN(MenuBar1Test)
#include "MenuBar1Test.moc"
