/*
 * Builds the main window as two pages in the stacked widget PP1. Index 0 is the workbook page: the
 * file name, the worksheet list, Process and the progress controls. Index 1 is the code page: the
 * CodeView, the loss summary, the find and go-to bars, and Back, Cancel, Copy and Save.
 * AnchorLayouts place each control at a designed rectangle in a 500×500 content area and let it
 * follow the edges it is anchored to. UpdateCommands, UpdateTitle and UpdateStatusBar are
 * recomputed from shared state (the current page, mJob, mStreamShown, mWorkbookPath and
 * mShownSheet) whenever that state may have changed. A single local file dropped on the window or
 * on the code area opens as a workbook.
 */
#include "Main.h"

#include "AnchorLayout.h"
#include "AppIcon.h"
#include "CodeLoader.h"
#include "CodeView.h"
#include "Common.h"
#include "FindBar.h"
#include "GetFileIconPng.h"
#include "GoToLineBar.h"
#include "InfoBar.h"
#include "KxUtils.h"
#include "LossSummary.h"
#include "MenuBar1.h"
#include "MsgBox.h"
#include "ProgWheel.h"
#include "UpdateChecker.h"
#include "UserSettings.h"

#include <cstdio>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <stdexcept>

namespace vellorin {

namespace {

using Edge = AnchorLayout::Edge;
// Anchored on all four edges, a control grows in both directions with its parent.
constexpr AnchorLayout::Edges AllEdges = Edge::Left | Edge::Top | Edge::Right | Edge::Bottom;

const QSize ContentSize(500, 500);
constexpr int DesignedPointSize = 12;
// PP1 is placed at {0, 0, 500, 485}, leaving the bottom strip of the content for the status bar.
const QSize PageSize(500, 485);

template <typename Control> Control* Make(QWidget* parent, const char* name) {
    auto* control = new Control(parent);
    // Each control is named so that findChild can look it up.
    control->setObjectName(QLatin1String(name));
    return control;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = Make<QPushButton>(parent, name);
    button->setText(caption);
    // With auto-default off, Enter in a field or list does not press the button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

Main::Main(Startup startup, QWidget* parent)
    : QMainWindow(parent), mWorkbook(std::make_shared<const LoadedWorkbook>()) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Vellorin"));
    setWindowIcon(AppIcon());
    // A title bar with a system menu, minimise and close buttons, but no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMenuBar(MenuBar1::Shared());
    setAcceptDrops(true);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->setMinimumSize(64, 64);
    content->setMaximumSize(32000, 32000);
    content->resize(ContentSize);
    setCentralWidget(content);
    // The menu bar height is added so the central content gets its full designed 500×500.
    resize(ContentSize + QSize(0, menuBar()->sizeHint().height()));

    PP1 = Make<QStackedWidget>(content, "PP1");
    auto* contentAnchors = new AnchorLayout(content, ContentSize);
    contentAnchors->Place(PP1, {0, 0, 500, 485}, AllEdges);
    auto* workbookPage = new QWidget;
    auto* codePage = new QWidget;
    PP1->addWidget(workbookPage);
    PP1->addWidget(codePage);
    // Each page starts at the designed size its own AnchorLayout is given.
    workbookPage->resize(PageSize);
    codePage->resize(PageSize);
    BuildWorkbookPage(workbookPage);
    BuildCodePage(codePage);
    BuildStatusBar(content);
    // Built last of the content widgets; it sits across the top of the content, over the pages,
    // while it is shown.
    BuildReloadBar(content, *contentAnchors);

    // These steps need the buttons, menus and pages built above to exist already.
    btnGetFile_Open();
    ConnectMenus();
    Event_Open(startup);
}

Main::~Main() {
    CloseProgress();
}

void Main::closeEvent(QCloseEvent* event) {
    // ConfirmLosingEdits returning false ignores the event, so the window stays open.
    if (!ConfirmLosingEdits(false)) {
        event->ignore();
        return;
    }
    try {
        // Any std::exception while saving is reported and the close still goes ahead.
        Common::SetControls(*this);
    } catch (const std::exception& e) {
        // The program ends all the same; the previous preferences file is still intact.
        std::fprintf(stderr, "Vellorin: the window position was not saved: %s\n", e.what());
    }
    QMainWindow::closeEvent(event);
}

void Main::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The flag is cleared at once, so the refit runs only on the first show after an Application
    // startup.
    if (mRefitWhenFramed) {
        mRefitWhenFramed = false;
        // The window manager frames the window a moment after it is shown; only then is
        // the frame's true size known.
        QTimer::singleShot(300, this, [this] {
            // A maximised or full-screen window is left alone; it gets no refit.
            if (!isMaximized() && !isFullScreen()) {
                Common::FitOnScreen(*this);
            }
        });
    }
}

void Main::BuildWorkbookPage(QWidget* page) {
    auto* anchors = new AnchorLayout(page, PageSize);
    // Controls anchored only at the top left keep both their position and their size.
    const auto topLeft = Edge::Top | Edge::Left;

    Label1 = Make<QLabel>(page, "Label1");
    Label1->setText(QStringLiteral("Excel File"));
    anchors->Place(Label1, {20, 24, 71, 20}, topLeft);

    fldFileName = Make<QLineEdit>(page, "fldFileName");
    fldFileName->setReadOnly(true);
    fldFileName->setFrame(true);
    // Anchored at the right too, so the field widens with the window.
    anchors->Place(fldFileName, {100, 23, 359, 22}, topLeft | Edge::Right);

    btnGetFile = MakeButton(page, "btnGetFile", {});
    btnGetFile->setToolTip(QStringLiteral("Open Excel Spreadsheet"));
    // Anchored top and right, so the button moves with the right edge and keeps its size.
    anchors->Place(btnGetFile, {458, 23, 22, 22}, Edge::Top | Edge::Right);
    connect(btnGetFile, &QPushButton::clicked, this, &Main::btnGetFile_Action);

    lbWorksheets = Make<QTreeWidget>(page, "lbWorksheets");
    lbWorksheets->setColumnCount(1);
    lbWorksheets->setHeaderLabels({QStringLiteral("Worksheets")});
    lbWorksheets->setHeaderHidden(false);
    lbWorksheets->header()->setSectionsMovable(false);
    lbWorksheets->header()->setStretchLastSection(true);
    lbWorksheets->setRootIsDecorated(false);
    lbWorksheets->setItemsExpandable(false);
    lbWorksheets->setUniformRowHeights(true);
    lbWorksheets->setAllColumnsShowFocus(true);
    lbWorksheets->setSortingEnabled(false);
    lbWorksheets->setSelectionMode(QAbstractItemView::SingleSelection);
    lbWorksheets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbWorksheets->setDragEnabled(false);
    lbWorksheets->setDragDropMode(QAbstractItemView::NoDragDrop);
    lbWorksheets->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbWorksheets->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    anchors->Place(lbWorksheets, {20, 57, 460, 372}, AllEdges);
    // The process button follows the selection, whether made by mouse or keyboard, and
    // Return or Enter on the selected row converts it.
    connect(lbWorksheets, &QTreeWidget::pressed, this, &Main::lbWorksheets_CellClick);
    connect(lbWorksheets, &QTreeWidget::itemSelectionChanged, this, &Main::UpdateCommands);
    // The list's filter handles Return and Enter (see eventFilter).
    lbWorksheets->installEventFilter(this);
    connect(lbWorksheets, &QTreeWidget::doubleClicked, this, &Main::lbWorksheets_DoubleClick);
    // A double click below the rows counts too; the view reports only those on a row.
    lbWorksheets->viewport()->installEventFilter(this);

    btnProcess = MakeButton(page, "btnProcess", QStringLiteral("&Process Worksheet"));
    // Disabled until a row is selected; UpdateCommands keeps it in step from then on.
    btnProcess->setEnabled(false);
    anchors->Place(btnProcess, {341, 441, 139, 22}, Edge::Bottom | Edge::Right);
    connect(btnProcess, &QPushButton::clicked, this, &Main::btnProcess_Action);

    ProgWheel = Make<vellorin::ProgWheel>(page, "ProgWheel");
    anchors->Place(ProgWheel, {20, 441, 22, 22}, Edge::Bottom | Edge::Left);
    // The wheel, Cancel and the progress label stay hidden until work is under way.
    ProgWheel->hide();

    btnCancel = MakeButton(page, "btnCancel", QStringLiteral("&Cancel"));
    anchors->Place(btnCancel, {50, 441, 80, 22}, Edge::Bottom | Edge::Left);
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, &Main::CancelWork);

    mProgress = Make<QLabel>(page, "Progress");
    anchors->Place(mProgress, {140, 441, 190, 22}, Edge::Bottom | Edge::Left);
    mProgress->hide();
}

void Main::BuildCodePage(QWidget* page) {
    auto* anchors = new AnchorLayout(page, PageSize);

    Label2 = Make<QLabel>(page, "Label2");
    Label2->setText(QStringLiteral("Source Code:"));
    anchors->Place(Label2, {20, 14, 100, 20}, Edge::Top | Edge::Left);

    // What the source does not rebuild, beside "Source Code:" in the room above the code.
    mLossSummary = new LossSummary(page);
    connect(mLossSummary, &LossSummary::PlaceChosen, this, &Main::JumpToPlace);
    anchors->Place(mLossSummary, {130, 12, 350, 26}, Edge::Top | Edge::Left | Edge::Right);

    // A plain-text editor: generated code can run to millions of lines, which a
    // rich-text document would lay out far too slowly. There is no spell checking;
    // source code is not prose.
    txtSource = Make<CodeView>(page, "txtSource");
    QFont font(QStringLiteral("Courier New"), DesignedPointSize);
    // The TypeWriter hint lets the system fall back to a monospaced font when Courier New is
    // missing.
    font.setStyleHint(QFont::TypeWriter);
    txtSource->setFont(font);
    txtSource->document()->setDefaultFont(font);
    QPalette colours = txtSource->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The same colours in all three groups, so a disabled or unfocused editor looks the same
        // as an active one.
        colours.setColor(group, QPalette::Text, QColor(0, 0, 255));
        colours.setColor(group, QPalette::Base, QColor(255, 255, 210));
    }
    // The text area paints its selection with the inactive colours while it lacks the
    // focus; making those the plain colours hides the selection then.
    colours.setColor(QPalette::Inactive, QPalette::Highlight, QColor(255, 255, 210));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0, 0, 255));
    txtSource->setPalette(colours);
    txtSource->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    anchors->Place(txtSource, {17, 45, 463, 397}, AllEdges);
    // Watches drags over the code area; see eventFilter.
    txtSource->viewport()->installEventFilter(this);
    connect(txtSource, &CodeView::textChanged, this, [this] {
        // Text written by the loader while it runs is not counted as a user edit.
        if (!mLoader->Running()) {
            mSource.Edited = true;
            UpdateTitle();
        }
    });
    mFindBar = new FindBar(txtSource);
    // The bars are children of txtSource, so they would otherwise inherit its yellow background
    // and blue text.
    mFindBar->setPalette(QApplication::palette());
    mGoToLine = new GoToLineBar(txtSource);
    mGoToLine->setPalette(QApplication::palette());
    connect(txtSource, &CodeView::cursorPositionChanged, this, &Main::UpdateStatusBar);
    connect(txtSource, &CodeView::modificationChanged, this, &Main::UpdateTitle);
    txtSource->SetWholeCopy([this] { return CodeForClipboard(); });
    connect(txtSource, &CodeView::Zoomed, this,
            [](int points) { UserSettings::SetCodePointSize(points); });
    mLoader = new CodeLoader(txtSource);
    mStreamWatch = new QTimer(this);
    mStreamWatch->setInterval(15);
    // Polls WatchStream every 15 ms while the timer runs.
    connect(mStreamWatch, &QTimer::timeout, this, &Main::WatchStream);
    connect(mLoader, &CodeLoader::Finished, this, &Main::LoadFinished);
    connect(mLoader, &CodeLoader::Progress, this, [this](int percent) {
        const QString text = QStringLiteral("Loading code %1%").arg(percent);
        IBar->SetPanelText(1, text, 0);
        // The workbook page shows it too, with Cancel, when the user went back meanwhile.
        if (!mJob) {
            ShowProgress(text);
        }
        UpdateStatusBar();
    });
    // Escape stops the work under way, as Cancel does; otherwise it closes the find bar.
    // One shortcut for both: two for the same key would cancel each other out.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // While work is under way, Escape cancels it even if the find bar is open.
        if (Busy()) {
            CancelWork();
        } else if (mFindBar->isVisible()) {
            mFindBar->Close();
        }
    });

    btnBack = MakeButton(page, "btnBack", QStringLiteral("&Back"));
    anchors->Place(btnBack, {17, 454, 60, 22}, Edge::Bottom | Edge::Left);
    connect(btnBack, &QPushButton::clicked, this, &Main::btnBack_Action);

    btnStopLoading = MakeButton(page, "btnStopLoading", QStringLiteral("&Cancel"));
    anchors->Place(btnStopLoading, {89, 454, 80, 22}, Edge::Bottom | Edge::Left);
    btnStopLoading->hide();
    connect(btnStopLoading, &QPushButton::clicked, this, &Main::CancelWork);

    // Alt+C belongs to Cancel beside it while code loads.
    btnCopy = MakeButton(page, "btnCopy", QStringLiteral("C&opy"));
    // Copy and Save are anchored bottom right and stay beside the right edge.
    anchors->Place(btnCopy, {303, 454, 62, 22}, Edge::Bottom | Edge::Right);
    connect(btnCopy, &QPushButton::clicked, this, &Main::btnCopy_Action);

    btnSave = MakeButton(page, "btnSave", QStringLiteral("&Save as Text"));
    anchors->Place(btnSave, {377, 454, 103, 22}, Edge::Bottom | Edge::Right);
    connect(btnSave, &QPushButton::clicked, this, &Main::btnSave_Action);
}

void Main::BuildReloadBar(QWidget* content, AnchorLayout& anchors) {
    mReloadBar = Make<QFrame>(content, "ReloadBar");
    mReloadBar->setFrameShape(QFrame::StyledPanel);
    mReloadBar->setAutoFillBackground(true);
    QPalette colours = mReloadBar->palette();
    colours.setColor(QPalette::Window, QColor(255, 244, 206));
    mReloadBar->setPalette(colours);
    auto* row = new QHBoxLayout(mReloadBar);
    row->setContentsMargins(8, 0, 2, 0);
    auto* text = new QLabel(QStringLiteral("The workbook has changed on disk."), mReloadBar);
    auto* reload = MakeButton(mReloadBar, "btnReload", QStringLiteral("&Reload"));
    // A plain cross glyph. Dismiss only hides the bar; the watcher keeps watching.
    auto* dismiss = MakeButton(mReloadBar, "btnDismissReload", QStringLiteral("\u2715"));
    dismiss->setFlat(true);
    dismiss->setToolTip(QStringLiteral("Keep what is shown"));
    row->addWidget(text, 1);
    row->addWidget(reload);
    row->addWidget(dismiss);
    anchors.Place(mReloadBar, {0, 0, 500, 24}, Edge::Left | Edge::Top | Edge::Right);
    mReloadBar->hide();
    connect(reload, &QPushButton::clicked, this, &Main::ReloadWorkbook);
    connect(dismiss, &QPushButton::clicked, mReloadBar, &QWidget::hide);
    mWatcher = new QFileSystemWatcher(this);
    // Each change the watcher reports for a watched path reaches WorkbookChangedOnDisk.
    connect(mWatcher, &QFileSystemWatcher::fileChanged, this, &Main::WorkbookChangedOnDisk);
}

void Main::BuildStatusBar(QWidget* content) {
    IBar = Make<InfoBar>(content, "IBar");
    IBar->SetNumberPanels(3);
    IBar->SetOrientation(QStringLiteral("l,c,r"));
    IBar->SetText(QStringLiteral("Tambrin,Version 1.0,by the Vellorin team"));
    IBar->OutlineColor = QColor(230, 230, 230);
    IBar->BackgroundColor = QColor(255, 255, 255);
    IBar->TextColor = QColor(102, 102, 102);
    // Where the bar will dock when it opens, so that it is in place before the window
    // is first shown.
    IBar->setGeometry(0, ContentSize.height() - 16, ContentSize.width(), 16);
}

// The window's open handler: in the running program the update check and the remembered
// geometry; then the version text, the remembered wrap setting and recent files, page 1.
void Main::Event_Open(Startup startup) {
    // Other startups skip the update check, the saved geometry and the refit.
    if (startup == Startup::Application) {
        UpdateCheck(QStringLiteral("Vellorin"));
        Common::GetControls(*this);
        mRefitWhenFramed = true;
    }
    IBar->SetPanelText(2, Common::LVersion, 2);
    SetWrap(UserSettings::WrapLongLines());
    // A saved size of zero or less keeps the designed point size.
    if (const int points = UserSettings::CodePointSize(); points > 0) {
        txtSource->SetPointSize(points);
    }
    RefreshRecentMenu();
    // Every start shows the workbook page first.
    PP1->setCurrentIndex(0);
    UpdateCommands();
}

void Main::btnGetFile_Open() {
    QPixmap icon;
    // The button icon is PNG data decoded from the base64 text in GetFileIconPng.
    icon.loadFromData(QByteArray::fromBase64(QByteArray(GetFileIconPng)), "PNG");
    btnGetFile->setIcon(icon);
    btnGetFile->setIconSize(QSize(16, 16));
}

void Main::Fail(const QString& text, const QString& reason) {
    MsgBox::Fail(this, text, reason);
}

// The one local file of a drag, or empty text when the drag holds anything else.
QString Main::DroppedWorkbook(const QMimeData* data) {
    // Exactly one URL, and a local one. Two files or a web link give empty text, so the drag is
    // refused.
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().first().isLocalFile()) {
        return {};
    }
    return data->urls().first().toLocalFile();
}

void Main::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedWorkbook(event->mimeData()).isEmpty()) {
        // Accepting on enter and on move is what lets the drop event arrive at all.
        event->acceptProposedAction();
    }
}

void Main::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedWorkbook(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void Main::dropEvent(QDropEvent* event) {
    const QString path = DroppedWorkbook(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // A drop arrives inside the drag's own event loop; the open, which may ask a
    // question first, waits until that has ended.
    QTimer::singleShot(0, this, [this, path] { OpenWorkbook(path); });
}

bool Main::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbWorksheets && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only with a row selected; otherwise the key goes on to the list as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && SelectedRow() >= 0) {
            ProcessAction();
            return true;
        }
    }
    // An invalid index at the click position means the double click landed below the rows.
    if (watched == lbWorksheets->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        !lbWorksheets->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
        // Not consumed, so the viewport still gets the event.
        lbWorksheets_DoubleClick();
    }
    // A file dropped on the code area opens it as a workbook instead of pasting its name.
    if (watched == txtSource->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // In Qt, DragEnter and DragMove events derive from QDropEvent, so this cast holds for
            // all three types.
            auto* drop = static_cast<QDropEvent*>(event);
            if (DroppedWorkbook(drop->mimeData()).isEmpty()) {
                break;
            }
            if (event->type() == QEvent::Drop) {
                dropEvent(drop);
            } else {
                drop->acceptProposedAction();
            }
            // Consuming the event keeps the CodeView from inserting the file name as text.
            return true;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vellorin

namespace vellorin {

void Main::ConnectMenus() {
    MenuBar1* bar = MenuBar1::Shared();
    connect(bar->FileOpen, &QAction::triggered, this, &Main::btnGetFile_Action);
    connect(bar->FileSave, &QAction::triggered, this, &Main::btnSave_Action);
    // Fired only by the user, since SetWrap blocks this action's signals while it sets the check
    // mark.
    connect(bar->ViewWrap, &QAction::toggled, this, [this](bool on) {
        SetWrap(on);
        UserSettings::SetWrapLongLines(on);
    });
    connect(bar->ViewFind, &QAction::triggered, this, [this] { mFindBar->Open(); });
    connect(bar->ViewFindNext, &QAction::triggered, mFindBar, &FindBar::FindNext);
    connect(bar->ViewFindPrevious, &QAction::triggered, mFindBar, &FindBar::FindPrevious);
    connect(bar->ViewGoToLine, &QAction::triggered, mGoToLine, &GoToLineBar::Open);
    connect(bar->ViewZoomIn, &QAction::triggered, this, [this] { txtSource->ZoomBy(1); });
    connect(bar->ViewZoomOut, &QAction::triggered, this, [this] { txtSource->ZoomBy(-1); });
    connect(bar->ViewZoomReset, &QAction::triggered, this, [this] {
        // Resets to the designed size and saves that size too.
        txtSource->SetPointSize(DesignedPointSize);
        UserSettings::SetCodePointSize(DesignedPointSize);
    });
    // Whenever the page changes, the commands, title and status bar are recomputed.
    connect(PP1, &QStackedWidget::currentChanged, this, [this] {
        UpdateCommands();
        UpdateTitle();
        UpdateStatusBar();
    });
    connect(bar->ViewBack, &QAction::triggered, this, [this] {
        // Acts only on the code page, since Back from the workbook page has nowhere to go.
        if (PP1->currentIndex() == 1) {
            btnBack_Action();
        }
    });
    connect(bar->ViewForward, &QAction::triggered, this, &Main::GoForward);
    connect(bar->FileReload, &QAction::triggered, this, &Main::ReloadWorkbook);
    connect(bar->FileSaveAll, &QAction::triggered, this, &Main::SaveAllWorksheets);
}

void Main::SetWrap(bool on) {
    txtSource->SetWrapLongLines(on);
    QAction* toggle = MenuBar1::Shared()->ViewWrap;
    // Without the blocker, setChecked would fire toggled, and the lambda in ConnectMenus would
    // write the setting back while it is being read.
    const QSignalBlocker quiet(toggle);
    toggle->setChecked(on);
}

// Commands that need the code page, or no work under way, are enabled only then.
void Main::UpdateCommands() {
    MenuBar1* bar = MenuBar1::Shared();
    const bool working = mJob != nullptr;
    const bool codePage = PP1->currentIndex() == 1;
    // Opening a workbook or converting a worksheet is never refused: the reading or
    // loading under way gives way to it.
    btnProcess->setEnabled((!working || mStreamShown) && SelectedRow() >= 0);
    btnGetFile->setEnabled(true);
    bar->FileOpen->setEnabled(true);
    bar->FileOpenRecent->setEnabled(!bar->FileOpenRecent->isEmpty());
    // Code still being written is saved or copied once it is all there.
    bar->FileSave->setEnabled(codePage && !mStreamShown);
    btnSave->setEnabled(!mStreamShown);
    btnCopy->setEnabled(!mStreamShown);
    bar->FileReload->setEnabled(!mWorkbookPath.isEmpty());
    // Saving all worksheets needs no job running and at least one sheet.
    bar->FileSaveAll->setEnabled(!working && !mWorkbook->SheetNames.empty());
    bar->ViewBack->setEnabled(codePage);
    bar->ViewForward->setEnabled(!codePage && CanGoForward());
    bar->ViewFind->setEnabled(codePage);
    bar->ViewFindNext->setEnabled(codePage);
    bar->ViewFindPrevious->setEnabled(codePage);
    for (QAction* action :
         {bar->ViewGoToLine, bar->ViewZoomIn, bar->ViewZoomOut, bar->ViewZoomReset}) {
        action->setEnabled(codePage);
    }
}

void Main::UpdateTitle() {
    const QString app = QStringLiteral("Vellorin");
    const QString dash = QStringLiteral(" \u2014 ");
    if (PP1->currentIndex() == 1 && !mShownSheet.isNull()) {
        // A mark before the name while the code holds edits not saved.
        const QString edited = HasUnsavedEdits() ? QStringLiteral("*") : QString();
        setWindowTitle(edited + mShownWorkbook + dash + mShownSheet + dash + app);
    } else if (!mWorkbookPath.isEmpty()) {
        setWindowTitle(QFileInfo(mWorkbookPath).fileName() + dash + app);
    } else {
        setWindowTitle(app);
    }
}

void Main::UpdateStatusBar() {
    if (PP1->currentIndex() != 1) {
        // The workbook page keeps the designed texts.
        IBar->SetPanelText(1, mIdleStatus.isEmpty() ? QStringLiteral("Tambrin") : mIdleStatus, 0);
        IBar->SetPanelText(2, Common::LVersion, 2);
        IBar->SetPanelText(3, QStringLiteral("by the Vellorin team"), 1);
        return;
    }
    // While the loader runs, the left panel keeps the "Loading code n%" text set by the Progress
    // handler.
    if (!mLoader->Running()) {
        IBar->SetPanelText(1, mShownSheet, 0);
    }
    const QPoint at = txtSource->CursorLineColumn();
    IBar->SetPanelText(2, QStringLiteral("Line %1, Col %2").arg(at.y()).arg(at.x()), 2);
    const int lines = txtSource->LineCount();
    IBar->SetPanelText(
        3, lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lines), 1);
}

void Main::RefreshRecentMenu() {
    QMenu* menu = MenuBar1::Shared()->FileOpenRecent;
    menu->clear();
    const QStringList files = UserSettings::RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        // "&1 B&C.xlsx" becomes "&1 B&&C.xlsx": the leading &n makes the digit the shortcut, and
        // the doubled & shows as a plain ampersand.
        QAction* entry = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(
            QDir::toNativeSeparators(files[i]).replace(QLatin1Char('&'), QStringLiteral("&&"))));
        // The stored path is captured as it is, without the native separators or doubled
        // ampersands used in the label.
        const QString path = files[i];
        connect(entry, &QAction::triggered, this, [this, path] { OpenWorkbook(path); });
    }
    UpdateCommands();
}

void Main::ComeToFront() {
    if (isMinimized()) {
        // Clears only the minimised bit, so a window that was maximised comes back maximised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    raise();
    activateWindow();
}

void Main::ShowPreferencesProblem(const QString& reason) {
    // Short enough for the left panel at the designed width; the reason is in the tip.
    mIdleStatus = QStringLiteral("Preferences not saved");
    IBar->SetPanelText(1, mIdleStatus, 0);
    // The tooltip goes on the whole bar and carries the full reason.
    IBar->setToolTip(reason);
}

} // namespace vellorin
