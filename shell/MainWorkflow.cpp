// The main window's work: reading a workbook and converting a worksheet on worker
// threads, showing the code, saving and copying it, and asking before edits are lost.

#include "Main.h"

#include "BackgroundTask.h"
#include "CodeDocumentLayout.h"
#include "CodeLoader.h"
#include "CodeView.h"
#include "InfoBar.h"
#include "KxUtils.h"
#include "LossSummary.h"
#include "MenuBar1.h"
#include "MsgBox.h"
#include "ProgWheel.h"
#include "SourceConversion.h"
#include "UserSettings.h"
#include "kxExtendsOther.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <malloc.h>

namespace vellorin {

void Main::btnGetFile_Action() {
    if (Busy()) {
        return;
    }
    const QString path = KxUtils::GetOpenTextDialog(
        WorkbookExtensions, QStringLiteral("Open Excel Spreadsheet"),
        QStringLiteral("Open File Name"), UserSettings::LastFolder(UserSettings::Folder::Open));
    if (!path.isEmpty()) {
        OpenWorkbook(path);
    }
}

bool Main::Busy() const {
    return mJob != nullptr || mLoader->Running();
}

// While work runs, only Cancel, the code page and the window itself answer.
void Main::SetWorking(bool working) {
    ProgWheel->setVisible(working);
    btnCancel->setVisible(working);
    if (!working) {
        CloseProgress();
        ShowProgress({});
    }
    lbWorksheets->setEnabled(!working);
    if (working) {
        btnCancel->setFocus();
    }
    UpdateCommands();
}

void Main::OpenWorkbook(const QString& path) {
    if (Busy() || !ConfirmLosingEdits(true)) {
        return;
    }
    // The open dialog is on the workbook page, so every open leads there.
    PP1->setCurrentIndex(0);
    const int row = SelectedRow();
    mListBefore = ListState{fldFileName->text(), lbWorksheets->invisibleRootItem()->takeChildren(),
                            row, btnProcess->isEnabled()};
    kxExtendsOther::CenterMe(ProgWheel, lbWorksheets);
    fldFileName->setText(QFileInfo(path).fileName());
    ShowProgress(QStringLiteral("Reading"));
    mJob = RunInBackground<LoadedWorkbook>(
        this,
        [path, reading = OpenProgress().Stage(QStringLiteral("Reading"))] {
            return LoadWorkbook(path, reading);
        },
        [this, path](LoadedWorkbook&& workbook, const QString& failure) {
            WorkbookLoaded(path, std::move(workbook), failure);
        });
    SetWorking(true);
}

void Main::WorkbookLoaded(const QString& path, LoadedWorkbook&& workbook, const QString& failure) {
    mJob = nullptr;
    SetWorking(false);
    const QString shownPath = QDir::toNativeSeparators(path);
    if (!failure.isEmpty() || workbook.Sheets.empty()) {
        RestoreList();
        if (!failure.isEmpty()) {
            Fail(QStringLiteral("The workbook \"%1\" could not be opened.").arg(shownPath),
                 failure);
        } else {
            // The command-line converter's words for the same case.
            Fail(QStringLiteral("%1: no worksheets found").arg(shownPath),
                 QStringLiteral(
                     "The file is not an Excel workbook (.xlsx or XML Spreadsheet 2003), or it "
                     "holds no worksheets."));
        }
        return;
    }
    qDeleteAll(mListBefore->Rows);
    mListBefore.reset();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(workbook.SheetNames.size()));
    for (const std::string& name : workbook.SheetNames) {
        QString shown;
        SourceEncoding::DecodeInto(name, shown);
        rows.append(new QTreeWidgetItem(QStringList{shown}));
    }
    lbWorksheets->addTopLevelItems(rows);
    mWorkbook = std::make_shared<const LoadedWorkbook>(std::move(workbook));
    // The first worksheet is selected, so Return converts it at once.
    lbWorksheets->setCurrentItem(lbWorksheets->topLevelItem(0));
    lbWorksheets->setFocus();
    UpdateCommands();

    const QFileInfo file(path);
    mWorkbookPath = file.absoluteFilePath();
    fldFileName->setToolTip(QDir::toNativeSeparators(mWorkbookPath));
    UpdateTitle();
    ReleaseMemoryLater();
    UserSettings::AddRecentFile(file.absoluteFilePath());
    UserSettings::SetLastFolder(UserSettings::Folder::Open, file.absolutePath());
    RefreshRecentMenu();
}

void Main::RestoreList() {
    if (!mListBefore) {
        return;
    }
    fldFileName->setText(mListBefore->Name);
    lbWorksheets->clear();
    lbWorksheets->addTopLevelItems(mListBefore->Rows);
    if (mListBefore->Row >= 0) {
        lbWorksheets->setCurrentItem(lbWorksheets->topLevelItem(mListBefore->Row));
    }
    mListBefore.reset();
    UpdateCommands();
}

void Main::CancelWork() {
    if (mJob) {
        // The worker runs on to its end with its own copy of the data; its result is
        // dropped with the watcher.
        delete mJob;
        mJob = nullptr;
        RestoreList();
        SetWorking(false);
        lbWorksheets->setFocus();
    }
    if (mLoader->Running()) {
        mLoader->Cancel();
        if (mSourceBefore) {
            mSource = std::move(*mSourceBefore);
            mSourceBefore.reset();
        }
        LoadFinished();
    }
}

void Main::lbWorksheets_CellClick() {
    UpdateCommands();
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
    if (Busy() || row < 0 || static_cast<std::size_t>(row) >= mWorkbook->Sheets.size() ||
        !ConfirmLosingEdits(false)) {
        return;
    }
    // The worker copies what it needs from the shared workbook; the window may replace
    // its own reference meanwhile.
    std::shared_ptr<const LoadedWorkbook> workbook = mWorkbook;
    const auto index = static_cast<std::size_t>(row);
    // A translated workbook's worksheet is read first, as the conversion starts.
    ShowProgress(workbook->Source ? QStringLiteral("Reading") : QStringLiteral("Converting"));
    WorkProgress& progress = OpenProgress();
    ConversionProgress stages{workbook->Source ? progress.Stage(QStringLiteral("Reading"))
                                               : Progress(),
                              progress.Stage(QStringLiteral("Converting"))};
    mJob = RunInBackground<ConvertedSource>(
        this,
        [workbook, index, stages = std::move(stages)] {
            return ConvertWorksheet(*workbook, index, stages);
        },
        [this, row](ConvertedSource&& source, const QString& failure) {
            SourceConverted(row, std::move(source), failure);
        });
    SetWorking(true);
}

void Main::SourceConverted(int row, ConvertedSource&& source, const QString& failure) {
    mJob = nullptr;
    SetWorking(false);
    if (!failure.isEmpty()) {
        Fail(QStringLiteral("The worksheet \"%1\" could not be converted.")
                 .arg(lbWorksheets->topLevelItem(row)->text(0)),
             failure);
        lbWorksheets->setFocus();
        return;
    }
    mLossSummary->SetReport(std::move(source.Losses));
    mShownWorkbook = QFileInfo(mWorkbookPath).fileName();
    mShownSheet = lbWorksheets->topLevelItem(row)->text(0);
    ShowSource(std::move(source));
    PP1->setCurrentIndex(1);
    txtSource->setFocus();
    UpdateTitle();
    UpdateStatusBar();
}

void Main::ShowSource(ConvertedSource&& source) {
    if (!mLoader->Running()) {
        mSourceBefore = std::move(mSource);
    }
    // Kept rather than copied: a copy of a huge text costs time in fresh memory alone.
    mSource = ShownSource{std::move(source.Bytes), source.Encoding, source.LineEnd, false};
    mLoader->Start(mSource.Bytes, mSource.Encoding);
    if (mLoader->Running()) {
        btnStopLoading->show();
    }
}

void Main::LoadFinished() {
    mSourceBefore.reset();
    btnStopLoading->hide();
    UpdateStatusBar();
    UpdateCommands();
    ReleaseMemoryLater();
}

void Main::ShowProgress(const QString& text) {
    if (text == mProgress->text()) {
        return;
    }
    mProgress->setText(text);
    mProgress->setVisible(!text.isEmpty());
    emit ProgressShown(text);
}

WorkProgress& Main::OpenProgress() {
    CloseProgress();
    mWorkProgress = WorkProgress::Open(this, [this](const QString& text) { ShowProgress(text); });
    return *mWorkProgress;
}

void Main::CloseProgress() {
    if (mWorkProgress) {
        mWorkProgress->Close();
        mWorkProgress.reset();
    }
}

void Main::ReleaseMemoryLater() {
    // The documents and workbooks let go are deleted by the event loop; the heap they
    // leave is handed back after that, or the window would keep the peak of its largest
    // conversion for the rest of the run.
    QTimer::singleShot(0, this, [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
    });
}

QString Main::SourceText() const {
    if (!mSource.Edited) {
        return mSource.Encoding.Decode(mSource.Bytes);
    }
    return CodeDocumentLayout::PlainText(txtSource->document(), mSource.LineEnd);
}

QByteArray Main::SourceBytes() const {
    if (!mSource.Edited) {
        return QByteArray::fromStdString(mSource.Bytes);
    }
    return mSource.Encoding.Encode(SourceText());
}

bool Main::HasUnsavedEdits() const {
    return mSource.Edited && txtSource->document()->isModified();
}

bool Main::ConfirmLosingEdits(bool revertOnDiscard) {
    if (!HasUnsavedEdits()) {
        return true;
    }
    switch (MsgBox::AskUnsaved(this, QStringLiteral("Save the changes to the source code?"))) {
    case MsgBox::Answer::Save:
        return SaveSource();
    case MsgBox::Answer::Discard:
        if (revertOnDiscard) {
            // The generated code comes back, so no later step asks about the same edits.
            ShowSource(SourceFromBytes(mSource.Bytes));
            mSourceBefore.reset();
        }
        return true;
    case MsgBox::Answer::Cancel:
        break;
    }
    return false;
}

void Main::btnBack_Action() {
    PP1->setCurrentIndex(0);
    lbWorksheets->setFocus();
}

void Main::btnSave_Action() {
    SaveSource();
}

bool Main::SaveSource() {
    const QString path = KxUtils::GetSaveText(QStringLiteral("txt"), SuggestedSaveName(),
                                              UserSettings::LastFolder(UserSettings::Folder::Save));
    if (path.isEmpty()) {
        return false;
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
        return false;
    }
    txtSource->document()->setModified(false);
    UserSettings::SetLastFolder(UserSettings::Folder::Save, QFileInfo(path).absolutePath());
    MsgBox::Confirm(this, QStringLiteral("Source Code saved."), QStringLiteral("Saved"));
    return true;
}

// "<workbook>-<worksheet>", with the characters no file name may hold replaced.
QString Main::SuggestedSaveName() const {
    if (mShownSheet.isNull()) {
        return QStringLiteral("SourceCode");
    }
    QString name = QFileInfo(mShownWorkbook).completeBaseName() + QLatin1Char('-') + mShownSheet;
    for (QChar& c : name) {
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20) {
            c = QLatin1Char('_');
        }
    }
    return name;
}

void Main::btnCopy_Action() {
    QApplication::clipboard()->setText(SourceText());
    MsgBox::Confirm(this, QStringLiteral("Source Code placed on Clipboard."),
                    QStringLiteral("Copied"));
}

} // namespace vellorin
