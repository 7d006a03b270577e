// The main window's work: reading a workbook and converting a worksheet on worker
// threads, showing the code, saving and copying it, and asking before edits are lost.

#include "Main.h"

#include "BackgroundTask.h"
#include "CodeDocumentLayout.h"
#include "CodeLoader.h"
#include "CodeMimeData.h"
#include "CodeView.h"
#include "FindBar.h"
#include "InfoBar.h"
#include "KxUtils.h"
#include "LossSummary.h"
#include "MenuBar1.h"
#include "MsgBox.h"
#include "NameText.h"
#include "OpenFailure.h"
#include "ProgWheel.h"
#include "SourceConversion.h"
#include "UserSettings.h"
#include "kxExtendsOther.h"

#include <OpenPassword.h>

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
    // Work under way goes on while the dialog is open; opening the chosen file ends it.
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

// While a workbook is read or a worksheet converted, the list waits; Cancel, the code
// page, opening another workbook and the window itself answer.
void Main::SetWorking(bool working) {
    if (!working) {
        CloseProgress();
        ShowProgress({});
    }
    lbWorksheets->setEnabled(!working || mStreamShown);
    UpdateWorkingControls();
    if (working) {
        btnCancel->setFocus();
    }
    UpdateCommands();
}

void Main::UpdateWorkingControls() {
    const bool working = mJob != nullptr || mLoader->Running();
    ProgWheel->setVisible(working);
    btnCancel->setVisible(working);
}

void Main::OpenWorkbook(const QString& path) {
    // A workbook asked for (a second start of the program hands one over) is never
    // dropped: the work under way gives way to it.
    if (Busy()) {
        CancelWork();
    }
    if (!ConfirmLosingEdits(true)) {
        return;
    }
    mFocusBefore = QApplication::focusWidget();
    ReadWorkbook(path, std::nullopt);
}

void Main::ReadWorkbook(const QString& path, std::optional<std::string> password) {
    // The open dialog is on the workbook page, so every open leads there.
    PP1->setCurrentIndex(0);
    const int row = SelectedRow();
    // Reading the same workbook again keeps the worksheet the user had chosen.
    mReselect = QFileInfo(path).absoluteFilePath() == mWorkbookPath && row >= 0
                    ? lbWorksheets->topLevelItem(row)->text(0)
                    : QString();
    mListBefore = ListState{fldFileName->text(), lbWorksheets->invisibleRootItem()->takeChildren(),
                            row, btnProcess->isEnabled()};
    kxExtendsOther::CenterMe(ProgWheel, lbWorksheets);
    fldFileName->setText(QFileInfo(path).fileName());
    ShowProgress(QStringLiteral("Reading"));
    mJob = RunInBackground<LoadedWorkbook>(
        this,
        [path, reading = OpenProgress().Stage(QStringLiteral("Reading")), password] {
            // A password the user typed opens what this thread reads, and nothing else.
            std::optional<OpenPassword> given;
            if (password) {
                given.emplace(*password);
            }
            return LoadWorkbook(path, reading);
        },
        [this, path, asked = password.has_value()](LoadedWorkbook&& workbook,
                                                   const QString& failure) {
            WorkbookLoaded(path, std::move(workbook), failure, asked);
        });
    SetWorking(true);
}

void Main::WorkbookLoaded(const QString& path, LoadedWorkbook&& workbook, const QString& failure,
                          bool askedPassword) {
    mJob = nullptr;
    SetWorking(false);
    if (!failure.isEmpty() || workbook.Sheets.empty()) {
        RestoreList();
        if (OpenPassword::IsRefusal(failure.toStdString())) {
            // Encrypted with a password other than the built-in one: the user is asked,
            // again while the one given does not open it, until they cancel.
            const QString shown = QDir::toNativeSeparators(path);
            const std::optional<QString> password = MsgBox::AskPassword(
                this,
                askedPassword
                    ? QStringLiteral("That password does not open \"%1\". Password:").arg(shown)
                    : QStringLiteral("\"%1\" is protected with a password. Password:").arg(shown));
            if (password) {
                ReadWorkbook(path, password->toStdString());
                return;
            }
        }
        ReportOpenFailure(path, failure);
        return;
    }
    ++mGeneration;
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
    // The first worksheet is selected, so Return converts it at once; a workbook read
    // again keeps its selection.
    QTreeWidgetItem* selected = lbWorksheets->topLevelItem(0);
    for (QTreeWidgetItem* item : rows) {
        if (!mReselect.isNull() && item->text(0) == mReselect) {
            selected = item;
            break;
        }
    }
    lbWorksheets->setCurrentItem(selected);
    lbWorksheets->setFocus();
    UpdateCommands();

    const QFileInfo file(path);
    mWorkbookPath = file.absoluteFilePath();
    fldFileName->setToolTip(QDir::toNativeSeparators(mWorkbookPath));
    WatchWorkbook();
    UpdateTitle();
    ReleaseMemoryLater();
    UserSettings::AddRecentFile(file.absoluteFilePath());
    UserSettings::SetLastFolder(UserSettings::Folder::Open, file.absolutePath());
    RefreshRecentMenu();
}

void Main::ReportOpenFailure(const QString& path, const QString& failure) {
    // The focus goes back where it was, as after a cancelled dialog, so that the keys
    // work on the list again.
    if (mFocusBefore && mFocusBefore->isVisible() && mFocusBefore->isEnabled()) {
        mFocusBefore->setFocus();
    } else {
        lbWorksheets->setFocus();
    }
    const OpenFailure what = DescribeOpenFailure(path, failure);
    Fail(what.Text, what.Reason);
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
        // dropped with the watcher. Saving every worksheet stops after the current one.
        if (mStopSaving) {
            *mStopSaving = true;
            mStopSaving.reset();
        }
        mStreamWatch->stop();
        mStream.reset();
        mStreamShown = false;
        delete mJob;
        mJob = nullptr;
        RestoreList();
        SetWorking(false);
        if (PP1->currentIndex() == 0) {
            lbWorksheets->setFocus();
        }
    }
    if (mLoader->Running()) {
        mLoader->Cancel();
        // The code that comes back brings its names, its report and its place with it.
        if (mBefore) {
            mSource = std::move(mBefore->Source);
            mShownWorkbook = std::move(mBefore->Workbook);
            mShownSheet = std::move(mBefore->Sheet);
            mShownRow = mBefore->Row;
            mShownGeneration = mBefore->Generation;
            mLossSummary->SetReport(std::move(mBefore->Losses));
            mBefore.reset();
        }
        LoadFinished();
        UpdateTitle();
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
    int row = SelectedRow();
    if ((mJob && !mStreamShown) || row < 0 ||
        static_cast<std::size_t>(row) >= mWorkbook->Sheets.size()) {
        return;
    }
    if (Busy()) {
        // The worksheet whose code is loading is shown as it is; another takes its place.
        if (row == mShownRow && mShownGeneration == mGeneration) {
            PP1->setCurrentIndex(1);
            txtSource->setFocus();
            return;
        }
        CancelWork();
        row = SelectedRow();
    }
    if (!ConfirmLosingEdits(false)) {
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
    // The code is written into a stream the window watches, so that its first screen shows
    // while the rest is still being written.
    auto stream = std::make_shared<CodeStream>();
    mStream = stream;
    mStreamRow = row;
    mStreamShown = false;
    mJob = RunInBackground<ConvertedSource>(
        this,
        [workbook, index, stages = std::move(stages), stream] {
            return ConvertWorksheet(*workbook, index, stages, stream.get());
        },
        [this, row, stream](ConvertedSource&& source, const QString& failure) {
            SourceConverted(row, std::move(source), failure, stream);
        });
    mStreamWatch->start();
    SetWorking(true);
}

void Main::WatchStream() {
    if (!mStream || !mJob) {
        mStreamWatch->stop();
        return;
    }
    const std::string_view bytes = mStream->Published();
    if (mStreamShown) {
        mLoader->Grow(bytes, false);
        return;
    }
    // Enough lines for a first screen of any window, or all there will be.
    constexpr long kFirstLines = 4L * 64;
    long lines = 0;
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos && lines < kFirstLines;
         at = bytes.find('\n', at + 1)) {
        ++lines;
    }
    if (lines < kFirstLines) {
        return;
    }
    mStreamShown = true;
    BeginShowing(QFileInfo(mWorkbookPath).fileName(),
                 NameText::Decoded(lbWorksheets->topLevelItem(mStreamRow)->text(0)), mStreamRow);
    // Shown as UTF-8 while it is written; code that turns out not to be is shown again.
    mSource = ShownSource{};
    mLoader->Start(bytes, SourceEncoding(), false);
    txtSource->SetExpectedLineCount(mStream->LineBound());
    btnStopLoading->show();
    lbWorksheets->setEnabled(true);
    PP1->setCurrentIndex(1);
    txtSource->setFocus();
    UpdateWorkingControls();
    UpdateCommands();
    UpdateTitle();
    UpdateStatusBar();
}

void Main::SourceConverted(int row, ConvertedSource&& source, const QString& failure,
                           const std::shared_ptr<CodeStream>& stream) {
    mJob = nullptr;
    mStreamWatch->stop();
    const bool streamed = mStreamShown && stream == mStream;
    mStream.reset();
    mStreamShown = false;
    SetWorking(false);
    if (!failure.isEmpty() && streamed) {
        CancelWork(); // the code shown so far goes, the code before comes back
    }
    if (!failure.isEmpty()) {
        Fail(QStringLiteral("The worksheet \"%1\" could not be converted.")
                 .arg(lbWorksheets->topLevelItem(row)->text(0)),
             failure);
        lbWorksheets->setFocus();
        return;
    }
    ConvertedSource whole = SourceFromBytes(stream->Take());
    whole.Losses = std::move(source.Losses);
    if (streamed && mLoader->Running()) {
        // The loader goes on with the whole code where the stream left it.
        mLossSummary->SetReport(std::move(whole.Losses));
        mSource = ShownSource{std::make_shared<const std::string>(std::move(whole.Bytes)),
                              whole.Encoding, whole.LineEnd, false};
        if (mSource.Encoding.IsUtf8()) {
            mLoader->Grow(*mSource.Bytes, true);
        } else {
            mLoader->Start(*mSource.Bytes, mSource.Encoding);
        }
        UpdateStatusBar();
        return;
    }
    // The list keeps the name as the file stores it; what describes the code decodes it.
    ShowSource(std::move(whole), QFileInfo(mWorkbookPath).fileName(),
               NameText::Decoded(lbWorksheets->topLevelItem(row)->text(0)), row);
    PP1->setCurrentIndex(1);
    txtSource->setFocus();
    UpdateTitle();
    UpdateStatusBar();
}

void Main::BeginShowing(const QString& workbook, const QString& sheet, int row) {
    if (!mLoader->Running()) {
        mBefore = ShownBefore{std::move(mSource),     mShownWorkbook, mShownSheet,
                              mLossSummary->Report(), mShownRow,      mShownGeneration};
    }
    mLossSummary->SetReport({});
    mShownWorkbook = workbook;
    mShownSheet = sheet;
    mShownRow = row;
    mShownGeneration = mGeneration;
}

void Main::ShowSource(ConvertedSource&& source, const QString& workbook, const QString& sheet,
                      int row) {
    BeginShowing(workbook, sheet, row);
    mLossSummary->SetReport(std::move(source.Losses));
    // Kept rather than copied: a copy of a huge text costs time in fresh memory alone.
    mSource = ShownSource{std::make_shared<const std::string>(std::move(source.Bytes)),
                          source.Encoding, source.LineEnd, false};
    mLoader->Start(*mSource.Bytes, mSource.Encoding);
    if (mLoader->Running()) {
        btnStopLoading->show();
        UpdateWorkingControls();
    }
}

void Main::LoadFinished() {
    mBefore.reset();
    btnStopLoading->hide();
    UpdateWorkingControls();
    if (!mJob) {
        ShowProgress({});
    }
    mFindBar->Recount();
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
        return mSource.Encoding.Decode(*mSource.Bytes);
    }
    return CodeDocumentLayout::PlainText(txtSource->document(), mSource.LineEnd);
}

QByteArray Main::SourceBytes() const {
    if (!mSource.Edited) {
        return QByteArray::fromStdString(*mSource.Bytes);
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
            ConvertedSource again = SourceFromBytes(*mSource.Bytes);
            again.Losses = mLossSummary->Report();
            ShowSource(std::move(again), mShownWorkbook, mShownSheet, mShownRow);
            mBefore.reset();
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
    return NameText::FileNameSafe(QFileInfo(mShownWorkbook).completeBaseName() + QLatin1Char('-') +
                                  mShownSheet);
}

QMimeData* Main::CodeForClipboard() const {
    if (mSource.Edited || mLoader->Running()) {
        return nullptr;
    }
    return new CodeMimeData(mSource.Bytes, mSource.Encoding);
}

void Main::btnCopy_Action() {
    // Unedited code is shared with the clipboard, not copied: the window answers at once
    // however long it is.
    if (QMimeData* code = CodeForClipboard()) {
        QApplication::clipboard()->setMimeData(code);
    } else {
        QApplication::clipboard()->setText(SourceText());
    }
    MsgBox::Confirm(this, QStringLiteral("Source Code placed on Clipboard."),
                    QStringLiteral("Copied"));
}

} // namespace vellorin
