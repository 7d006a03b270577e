#pragma once
// The program's menu bar: File (open, recent workbooks, save, exit), the standard Edit
// commands, which act on the focused text control and are enabled only while that control
// can carry them out, and View (line wrapping, find). The main window carries out the File
// and View commands.

#include "TextEditCommands.h"

#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>

#include <vector>

class QAction;
class QMenu;

namespace vellorin {

class MenuBar1 : public QMenuBar {
    Q_OBJECT

public:
    explicit MenuBar1(QWidget* parent = nullptr);

    // The one menu bar of the process, made on first use. The window that takes it owns
    // it; once that window is gone, the next call makes a new one.
    static MenuBar1* Shared();

    QMenu* FileMenu = nullptr;
    QAction* FileOpen = nullptr;
    QMenu* FileOpenRecent = nullptr;
    QAction* FileSave = nullptr;
    QAction* FileSaveAll = nullptr;
    QAction* FileReload = nullptr;
    QAction* FileQuit = nullptr;
    QMenu* EditMenu = nullptr;
    QAction* EditUndo = nullptr;
    QAction* EditRedo = nullptr;
    QAction* UntitledMenu1 = nullptr;
    QAction* EditCut = nullptr;
    QAction* EditCopy = nullptr;
    QAction* EditPaste = nullptr;
    QAction* EditClear = nullptr;
    QAction* UntitledMenu0 = nullptr;
    QAction* EditSelectAll = nullptr;
    QMenu* ViewMenu = nullptr;
    QAction* ViewWrap = nullptr;
    QAction* ViewFind = nullptr;
    QAction* ViewFindNext = nullptr;
    QAction* ViewFindPrevious = nullptr;
    QAction* ViewGoToLine = nullptr;
    QAction* ViewZoomIn = nullptr;
    QAction* ViewZoomOut = nullptr;
    QAction* ViewZoomReset = nullptr;
    QAction* ViewBack = nullptr;
    QAction* ViewForward = nullptr;

    // The text control the Edit commands act on, or null when the focus is elsewhere.
    QWidget* EditTarget() const;
    // Enables each Edit command exactly when the focused text control can carry it out.
    void RefreshEditCommands();

private:
    QAction* AddEditCommand(const QString& name, const QString& caption, const QString& shortcut,
                            TextEditCommands::Command command);
    void FollowFocus();
    bool IsMenuFocus(const QWidget* widget) const;
    void GiveFocusBack();

    QPointer<QWidget> mFollowed;
    // The last control outside the menus that had the focus.
    QPointer<QWidget> mFocusBefore;
    std::vector<QMetaObject::Connection> mFollowedSignals;
};

} // namespace vellorin
