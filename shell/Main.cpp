#include "Main.h"

#include "AnchorLayout.h"
#include "CodeDocumentLayout.h"
#include "Common.h"
#include "GetFileIconPng.h"
#include "InfoBar.h"
#include "KxUtils.h"
#include "MenuBar1.h"
#include "MsgBox.h"
#include "ProgWheel.h"
#include "UpdateChecker.h"
#include "kxExtendsOther.h"

#include <cstdio>

#include <FileText.h>
#include <TWorksheet.h>
#include <WorkbookScan.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTreeWidget>

#include <new>
#include <stdexcept>

namespace vellorin {

namespace {

using Edge = AnchorLayout::Edge;
constexpr AnchorLayout::Edges AllEdges = Edge::Left | Edge::Top | Edge::Right | Edge::Bottom;

const QSize ContentSize(500, 500);
const QSize PageSize(500, 485);

template <typename Control> Control* Make(QWidget* parent, const char* name) {
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = Make<QPushButton>(parent, name);
    button->setText(caption);
    button->setAutoDefault(false);
    return button;
}

} // namespace

Main::Main(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Vellorin"));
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
    resize(ContentSize + QSize(0, menuBar()->sizeHint().height()));

    PP1 = Make<QStackedWidget>(content, "PP1");
    auto* contentAnchors = new AnchorLayout(content, ContentSize);
    contentAnchors->Place(PP1, {0, 0, 500, 485}, AllEdges);
    auto* workbookPage = new QWidget;
    auto* codePage = new QWidget;
    PP1->addWidget(workbookPage);
    PP1->addWidget(codePage);
    workbookPage->resize(PageSize);
    codePage->resize(PageSize);
    BuildWorkbookPage(workbookPage);
    BuildCodePage(codePage);
    BuildStatusBar(content);

    btnGetFile_Open();
    Event_Open();
}

Main::~Main() = default;

void Main::closeEvent(QCloseEvent* event) {
    try {
        Common::SetControls(*this);
    } catch (const std::exception& e) {
        // The program ends all the same; the previous preferences file is still intact.
        std::fprintf(stderr, "Vellorin: the window position was not saved: %s\n", e.what());
    }
    QMainWindow::closeEvent(event);
}

void Main::BuildWorkbookPage(QWidget* page) {
    auto* anchors = new AnchorLayout(page, PageSize);
    const auto topLeft = Edge::Top | Edge::Left;

    Label1 = Make<QLabel>(page, "Label1");
    Label1->setText(QStringLiteral("Excel File"));
    anchors->Place(Label1, {20, 24, 71, 20}, topLeft);

    fldFileName = Make<QLineEdit>(page, "fldFileName");
    fldFileName->setReadOnly(true);
    fldFileName->setFrame(true);
    anchors->Place(fldFileName, {100, 23, 359, 22}, topLeft | Edge::Right);

    btnGetFile = MakeButton(page, "btnGetFile", {});
    btnGetFile->setToolTip(QStringLiteral("Open Excel Spreadsheet"));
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
    // Only a mouse press on a row enables processing; keyboard selection does not.
    connect(lbWorksheets, &QTreeWidget::pressed, this, &Main::lbWorksheets_CellClick);
    connect(lbWorksheets, &QTreeWidget::doubleClicked, this, &Main::lbWorksheets_DoubleClick);
    // A double click below the rows counts too; the view reports only those on a row.
    lbWorksheets->viewport()->installEventFilter(this);

    btnProcess = MakeButton(page, "btnProcess", QStringLiteral("Process Worksheet"));
    btnProcess->setEnabled(false);
    anchors->Place(btnProcess, {341, 441, 139, 22}, Edge::Bottom | Edge::Right);
    connect(btnProcess, &QPushButton::clicked, this, &Main::btnProcess_Action);

    ProgWheel = Make<vellorin::ProgWheel>(page, "ProgWheel");
    anchors->Place(ProgWheel, {20, 441, 22, 22}, Edge::Bottom | Edge::Left);
    ProgWheel->hide();
}

void Main::BuildCodePage(QWidget* page) {
    auto* anchors = new AnchorLayout(page, PageSize);

    Label2 = Make<QLabel>(page, "Label2");
    Label2->setText(QStringLiteral("Source Code:"));
    anchors->Place(Label2, {20, 14, 100, 20}, Edge::Top | Edge::Left);

    // A plain-text editor: generated code can run to millions of lines, which a
    // rich-text document would lay out far too slowly. There is no spell checking;
    // source code is not prose.
    txtSource = Make<QPlainTextEdit>(page, "txtSource");
    auto* document = new QTextDocument(txtSource);
    document->setDocumentLayout(new CodeDocumentLayout(document));
    txtSource->setDocument(document);
    QFont font(QStringLiteral("Courier New"), 12);
    font.setStyleHint(QFont::TypeWriter);
    txtSource->setFont(font);
    QPalette colours = txtSource->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Text, QColor(0, 0, 255));
        colours.setColor(group, QPalette::Base, QColor(255, 255, 210));
    }
    // The text area paints its selection with the inactive colours while it lacks the
    // focus; making those the plain colours hides the selection then.
    colours.setColor(QPalette::Inactive, QPalette::Highlight, QColor(255, 255, 210));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0, 0, 255));
    txtSource->setPalette(colours);
    txtSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtSource->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtSource->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtSource->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    anchors->Place(txtSource, {17, 45, 463, 397}, AllEdges);
    txtSource->viewport()->installEventFilter(this);

    btnBack = MakeButton(page, "btnBack", QStringLiteral("Back"));
    anchors->Place(btnBack, {17, 454, 60, 22}, Edge::Bottom | Edge::Left);
    connect(btnBack, &QPushButton::clicked, this, &Main::btnBack_Action);

    btnCopy = MakeButton(page, "btnCopy", QStringLiteral("Copy"));
    anchors->Place(btnCopy, {303, 454, 62, 22}, Edge::Bottom | Edge::Right);
    connect(btnCopy, &QPushButton::clicked, this, &Main::btnCopy_Action);

    btnSave = MakeButton(page, "btnSave", QStringLiteral("Save as Text"));
    anchors->Place(btnSave, {377, 454, 103, 22}, Edge::Bottom | Edge::Right);
    connect(btnSave, &QPushButton::clicked, this, &Main::btnSave_Action);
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

// The window's open handler: update check, geometry, version text, converter, page 1.
void Main::Event_Open() {
    // The start-up steps belong to a running application; a window made on its own (as
    // the tests make it) leaves the user's folders alone.
    if (Common::Ini) {
        UpdateCheck(QStringLiteral("Vellorin"));
        Common::GetControls(*this);
    }
    IBar->SetPanelText(2, Common::LVersion, 2);
    mWSheet = std::make_unique<TWorksheet>();
    PP1->setCurrentIndex(0);
}

void Main::btnGetFile_Open() {
    QPixmap icon;
    icon.loadFromData(QByteArray::fromBase64(QByteArray(GetFileIconPng)), "PNG");
    btnGetFile->setIcon(icon);
    btnGetFile->setIconSize(QSize(16, 16));
}

void Main::btnGetFile_Action() {
    const QString path = KxUtils::GetOpenTextDialog(QStringLiteral("xls;xml"),
                                                    QStringLiteral("Open Excel Spreadsheet"),
                                                    QStringLiteral("Open File Name"));
    if (!path.isEmpty()) {
        OpenWorkbook(path);
    }
}

void Main::OpenWorkbook(const QString& path) {
    // What the window showed before, to put back if the file cannot be read.
    const QString previousName = fldFileName->text();
    const int previousRow = SelectedRow();
    const bool previousProcess = btnProcess->isEnabled();
    QList<QTreeWidgetItem*> previousRows = lbWorksheets->invisibleRootItem()->takeChildren();

    kxExtendsOther::CenterMe(ProgWheel, lbWorksheets);
    ProgWheel->show();
    fldFileName->setText(QFileInfo(path).fileName());
    fldFileName->repaint();
    lbWorksheets->repaint();
    btnGetFile->repaint();
    // The open dialog may still be on the screen until the window system hears of its
    // closing; without this the long read would leave its picture over the window.
    // Input waits until the workbook is read.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QString failure;
    try {
        WorkbookScan scan = ScanWorkbook(
            WorkbookTextFromBytes(ReadWholeFile(QFile::encodeName(path).toStdString())));
        mRawFileText = std::move(scan.RawFileText);
        mSheets = std::move(scan.Sheets);
        mRawStyles = std::move(scan.RawStyles);
        QList<QTreeWidgetItem*> rows;
        rows.reserve(static_cast<qsizetype>(scan.SheetNames.size()));
        for (const std::string& name : scan.SheetNames) {
            QString shown;
            SourceEncoding::DecodeInto(name, shown);
            rows.append(new QTreeWidgetItem(QStringList{shown}));
        }
        lbWorksheets->addTopLevelItems(rows);
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("There is not enough memory to read it.");
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }

    if (failure.isEmpty()) {
        qDeleteAll(previousRows);
        lbWorksheets->clearSelection();
        lbWorksheets->setCurrentIndex({});
        btnProcess->setEnabled(false);
        ProgWheel->hide();
        return;
    }
    fldFileName->setText(previousName);
    lbWorksheets->addTopLevelItems(previousRows);
    if (previousRow >= 0) {
        lbWorksheets->setCurrentItem(lbWorksheets->topLevelItem(previousRow));
    }
    btnProcess->setEnabled(previousProcess);
    ProgWheel->hide();
    Fail(QStringLiteral("The workbook \"%1\" could not be opened.")
             .arg(QDir::toNativeSeparators(path)),
         failure);
}

void Main::lbWorksheets_CellClick() {
    btnProcess->setEnabled(true);
}

void Main::lbWorksheets_DoubleClick() {
    ProcessAction();
}

void Main::btnProcess_Action() {
    ProcessAction();
}

int Main::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = lbWorksheets->selectedItems();
    return selected.isEmpty() ? -1 : lbWorksheets->indexOfTopLevelItem(selected.first());
}

void Main::ProcessAction() {
    const int row = SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= mSheets.size()) {
        return;
    }
    ProgWheel->show();
    ProgWheel->repaint();
    QString failure;
    try {
        mWSheet->Reset();
        mWSheet->SetStyleSheet(mRawStyles);
        mWSheet->SetSheet(mSheets[static_cast<std::size_t>(row)]);
        ShowSource(KxUtils::ASCII(mWSheet->SourceCode()));
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("There is not enough memory to convert it.");
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    ProgWheel->hide();
    if (!failure.isEmpty()) {
        // Free what a half-finished conversion holds; the code page keeps the last code.
        mWSheet->Reset();
        Fail(QStringLiteral("The worksheet \"%1\" could not be converted.")
                 .arg(lbWorksheets->topLevelItem(row)->text(0)),
             failure);
        return;
    }
    PP1->setCurrentIndex(1);
}

void Main::ShowSource(std::string bytes) {
    QString text;
    const SourceEncoding encoding = SourceEncoding::DecodeInto(bytes, text);
    txtSource->setPlainText(CodeDocumentLayout::GroupLines(std::move(text)));
    mSourceEncoding = encoding;
    mSourceLineEnd =
        bytes.find("\r\n") != std::string::npos ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Kept rather than copied: a copy of a huge text costs time in fresh memory alone.
    mSourceBytes = std::move(bytes);
}

QString Main::SourceText() const {
    if (!txtSource->document()->isModified()) {
        return mSourceEncoding.Decode(mSourceBytes);
    }
    return CodeDocumentLayout::PlainText(txtSource->document(), mSourceLineEnd);
}

QByteArray Main::SourceBytes() const {
    if (!txtSource->document()->isModified()) {
        return QByteArray::fromStdString(mSourceBytes);
    }
    return mSourceEncoding.Encode(SourceText());
}

void Main::btnBack_Action() {
    PP1->setCurrentIndex(0);
}

void Main::btnSave_Action() {
    const QString path = KxUtils::GetSaveText(QStringLiteral("txt"), QStringLiteral("SourceCode"));
    if (path.isEmpty()) {
        return;
    }
    // Written beside the destination and renamed over it only when complete, so a failed
    // save never damages an existing file.
    const QByteArray bytes = SourceBytes();
    QSaveFile file(path);
    // The explicit flush matters: commit() does not report a buffered write that fails
    // while the file is being closed.
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
                       file.flush() && file.commit();
    if (!saved) {
        Fail(QStringLiteral("The source code could not be saved to \"%1\".")
                 .arg(QDir::toNativeSeparators(path)),
             file.errorString());
        return;
    }
    MsgBox::Inform(this, QStringLiteral("Source Code saved."));
}

void Main::btnCopy_Action() {
    QApplication::clipboard()->setText(SourceText());
    MsgBox::Inform(this, QStringLiteral("Source Code placed on Clipboard."));
}

void Main::Fail(const QString& text, const QString& reason) {
    MsgBox::Fail(this, text, reason);
}

// The one local file of a drag, or empty text when the drag holds anything else.
QString Main::DroppedWorkbook(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().first().isLocalFile()) {
        return {};
    }
    return data->urls().first().toLocalFile();
}

void Main::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedWorkbook(event->mimeData()).isEmpty()) {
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
    // The open dialog is on the workbook page, so a drop leads there too.
    PP1->setCurrentIndex(0);
    OpenWorkbook(path);
}

bool Main::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbWorksheets->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        !lbWorksheets->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
        lbWorksheets_DoubleClick();
    }
    // A file dropped on the code area opens it as a workbook instead of pasting its name.
    if (watched == txtSource->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (DroppedWorkbook(drop->mimeData()).isEmpty()) {
                break;
            }
            if (event->type() == QEvent::Drop) {
                dropEvent(drop);
            } else {
                drop->acceptProposedAction();
            }
            return true;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vellorin
