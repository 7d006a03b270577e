#include "CodeLoader.h"

#include "CodeDocumentLayout.h"
#include "CodeView.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>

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

std::size_t CodeLoader::SliceEnd(std::size_t from, int blocks) const {
    // Slices end after a line feed, so none cuts a CR LF pair or a UTF-8 sequence, and
    // each holds whole blocks, so its lines group as they would in the whole text. Of code
    // still being written only whole blocks are taken; the rest waits for more.
    const char* const data = mBytes.data();
    const std::size_t size = mBytes.size();
    constexpr long perBlock = CodeDocumentLayout::LinesPerBlock;
    std::size_t at = from;
    std::size_t wholeBlocks = from;
    for (long lines = 1; lines <= long{blocks} * perBlock; ++lines) {
        const void* found = std::memchr(data + at, '\n', size - at);
        if (found == nullptr) {
            return mComplete ? size : wholeBlocks;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1;
        if (lines % perBlock == 0) {
            wholeBlocks = at;
        }
    }
    return at;
}

QString CodeLoader::Slice(std::size_t from, std::size_t to) const {
    return CodeDocumentLayout::GroupLines(mEncoding.Decode(mBytes.substr(from, to - from)));
}

void CodeLoader::Start(std::string_view bytes, SourceEncoding encoding, bool complete) {
    if (Running()) {
        // A newer load replaces an unfinished one; the document before both stays.
        mTimer.stop();
        QTextDocument* unfinished = mLoading;
        mLoading = nullptr;
        unfinished->deleteLater();
    } else {
        mPrevious = mView->document();
    }
    mBytes = bytes;
    mComplete = complete;
    mEncoding = encoding;
    mLoading = mView->NewCodeDocument(mView);
    mLoading->setUndoRedoEnabled(false);
    mDone = SliceEnd(0, FirstBlocks);
    mLoading->setPlainText(Slice(0, mDone));
    mView->SetCodeDocument(mLoading);
    if (mComplete) {
        mView->SetExpectedLineCount(std::count(mBytes.begin(), mBytes.end(), '\n') + 1);
    }
    // The view keeps its scroll position across documents; new code starts at the top.
    mView->ShowFromStart();
    // Read-only while it grows, but the keys still move about in it (Ctrl+End included).
    mView->setReadOnly(true);
    mView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (mComplete && mDone >= mBytes.size()) {
        FillSome();
    } else {
        mTimer.start();
    }
}

void CodeLoader::Grow(std::string_view bytes, bool complete) {
    if (!Running()) {
        return;
    }
    mBytes = bytes;
    mComplete = complete;
    if (!mTimer.isActive()) {
        mTimer.start();
    }
}

void CodeLoader::FillSome() {
    QElapsedTimer clock;
    clock.start();
    QTextCursor end(mLoading);
    end.movePosition(QTextCursor::End);
    // A reader who went to the end (Ctrl+End) stays at the end as the code grows.
    const bool followEnd = mView->textCursor().atEnd() && !mView->textCursor().hasSelection() &&
                           mView->textCursor().position() > 0;
    while (mDone < mBytes.size() && clock.elapsed() < SliceMilliseconds) {
        const std::size_t sliceEnd = SliceEnd(mDone, SliceBlocks);
        if (sliceEnd == mDone) {
            break; // the rest of the line is still being written
        }
        end.insertText(Slice(mDone, sliceEnd));
        mDone = sliceEnd;
    }
    if (followEnd) {
        mView->moveCursor(QTextCursor::End);
        mView->ensureCursorVisible();
    }
    if (!mComplete) {
        // Caught up with the writer: the next Grow starts the timer again.
        if (SliceEnd(mDone, 1) == mDone) {
            mTimer.stop();
        }
        return;
    }
    if (mDone < mBytes.size()) {
        emit Progress(static_cast<int>(mDone * 100 / mBytes.size()));
        return;
    }
    mTimer.stop();
    mBytes = {};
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
    mBytes = {};
    if (mPrevious) {
        mView->SetCodeDocument(mPrevious);
    }
    mLoading->deleteLater();
    mLoading = nullptr;
    mPrevious = nullptr;
    mView->setReadOnly(false);
}

} // namespace vellorin
