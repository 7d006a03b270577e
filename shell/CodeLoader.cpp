#include "CodeLoader.h"

#include "CodeView.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>

namespace vellorin {

namespace {

// Enough blocks for the first screen of any window (LinesPerBlock lines each).
constexpr int FirstBlocks = 4;
// Blocks added at a time, and how long one slice may keep the window busy.
constexpr int SliceBlocks = 16;
constexpr qint64 SliceMilliseconds = 25;

} // namespace

CodeLoader::CodeLoader(CodeView* view) : QObject(view), mView(view) {
    mTimer.setInterval(0);
    connect(&mTimer, &QTimer::timeout, this, &CodeLoader::FillSome);
}

qsizetype CodeLoader::SliceEnd(qsizetype searchFrom, int blocks) const {
    qsizetype at = searchFrom - 1;
    for (int i = 0; i < blocks; ++i) {
        at = mText.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0) {
            return mText.size();
        }
    }
    return at;
}

void CodeLoader::Start(QString grouped) {
    if (Running()) {
        // A newer load replaces an unfinished one; the document before both stays.
        mTimer.stop();
        QTextDocument* unfinished = mLoading;
        mLoading = nullptr;
        unfinished->deleteLater();
    } else {
        mPrevious = mView->document();
    }
    mText = std::move(grouped);
    mLoading = mView->NewCodeDocument(mView);
    mLoading->setUndoRedoEnabled(false);
    // Every slice ends just before a block end, which the next slice begins with.
    mDone = SliceEnd(0, FirstBlocks);
    mLoading->setPlainText(mText.left(mDone));
    mView->SetCodeDocument(mLoading);
    // The view keeps its scroll position across documents; new code starts at the top.
    mView->ShowFromStart();
    mView->setReadOnly(true);
    if (mDone >= mText.size()) {
        FillSome();
    } else {
        mTimer.start();
    }
}

void CodeLoader::FillSome() {
    QElapsedTimer clock;
    clock.start();
    QTextCursor end(mLoading);
    end.movePosition(QTextCursor::End);
    while (mDone < mText.size() && clock.elapsed() < SliceMilliseconds) {
        const qsizetype sliceEnd = SliceEnd(mDone + 1, SliceBlocks);
        end.insertText(mText.mid(mDone, sliceEnd - mDone));
        mDone = sliceEnd;
    }
    if (mDone < mText.size()) {
        emit Progress(static_cast<int>(mDone * 100 / mText.size()));
        return;
    }
    mTimer.stop();
    mText.clear();
    mLoading->setUndoRedoEnabled(true);
    mLoading->setModified(false);
    mLoading = nullptr;
    mView->setReadOnly(false);
    if (mPrevious && mPrevious != mView->document()) {
        mPrevious->deleteLater();
    }
    mPrevious = nullptr;
    emit Finished();
}

void CodeLoader::Cancel() {
    if (!Running()) {
        return;
    }
    mTimer.stop();
    mText.clear();
    if (mPrevious) {
        mView->SetCodeDocument(mPrevious);
    }
    mLoading->deleteLater();
    mLoading = nullptr;
    mPrevious = nullptr;
    mView->setReadOnly(false);
}

} // namespace vellorin
