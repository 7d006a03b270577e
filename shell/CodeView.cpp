/*
 * Shows documents whose blocks each hold several logical lines joined by line separators, with
 * each block's user state as its line count. Painting drives the work: paintEvent first colours
 * the visible blocks, remembering per block the revision and marks generation it was coloured for,
 * and the gutter numbers the visible rows that begin a line. Line numbers come from mLinesBefore,
 * a running count that FirstLineOf fills on demand and each content change cuts back. Documents
 * must be swapped through SetCodeDocument, which resets that count, the expected total and the
 * change connection.
 */
#include "CodeView.h"

#include "CodeColouring.h"
#include "CodeDocumentLayout.h"

#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>

namespace vellorin {

namespace {

const QColor GutterBackground(242, 242, 225);
const QColor GutterText(140, 140, 120);
const QColor MatchBackground(255, 200, 60);

// What a block was last coloured for: its text's revision and the marks in force.
class ColouredState : public QTextBlockUserData {
public:
    ColouredState(int revision, int generation) : Revision(revision), Generation(generation) {}
    int Revision;
    int Generation;
};

// PaintGutter numbers only rows that begin this way, so continuation rows of a wrapped line stay
// blank.
bool StartsLine(const QString& text, int position) {
    return position == 0 || text.at(position - 1) == QChar::LineSeparator;
}

} // namespace

class CodeView::Gutter : public QWidget {
public:
    explicit Gutter(CodeView* view) : QWidget(view), mView(view) {}
    QSize sizeHint() const override { return {mView->GutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { mView->PaintGutter(event); }

private:
    CodeView* mView;
};

CodeView::CodeView(QWidget* parent) : QPlainTextEdit(parent), mGutter(new Gutter(this)) {
    SetCodeDocument(NewCodeDocument(this));
    // A scroll moves the gutter by the same dy; any other update repaints only the gutter strip
    // beside the changed rectangle.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0) {
            mGutter->scroll(0, dy);
        } else {
            mGutter->update(0, rect.y(), mGutter->width(), rect.height());
        }
    });
    // More blocks can raise the bound on line numbers and so widen the gutter.
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CodeView::UpdateMargins);
    SetWrapLongLines(false);
    UpdateMargins();
}

QTextDocument* CodeView::NewCodeDocument(QObject* parent) const {
    auto* document = new QTextDocument(parent);
    document->setDocumentLayout(new CodeDocumentLayout(document));
    document->setDefaultFont(font());
    return document;
}

void CodeView::SetCodeDocument(QTextDocument* document) {
    // The old document's edits must no longer cut this view's counts, and those counts belong to
    // it, so both go before the new document is shown.
    disconnect(mContentsChange);
    setDocument(document);
    document->setDefaultFont(font());
    mLinesBefore.clear();
    mExpectedLines = 0;
    mContentsChange = connect(document, &QTextDocument::contentsChange, this,
                              [this](int position, int, int) { ForgetLineCounts(position); });
    UpdateMargins();
    emit DocumentReplaced();
}

void CodeView::SetWrapLongLines(bool on) {
    mWrap = on;
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Between words where the line has room for whole words; a run with no break in it
    // (an argument list without spaces) is cut where it must, since with wrapping on there
    // is no horizontal scroll bar to reach its end.
    setWordWrapMode(on ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void CodeView::SetHighlightTerm(const QString& term, QTextDocument::FindFlags flags) {
    if (term == mTerm && flags == mTermFlags) {
        return;
    }
    mTerm = term;
    mTermFlags = flags;
    // Every ColouredState now mismatches, so each block is coloured again when next painted.
    ++mGeneration;
    viewport()->update();
}

bool CodeView::Find(const QString& term, QTextDocument::FindFlags flags, bool incremental,
                    bool* wrapped) {
    if (wrapped) {
        *wrapped = false;
    }
    if (term.isEmpty()) {
        return false;
    }
    const QTextCursor current = textCursor();
    const bool backward = flags.testFlag(QTextDocument::FindBackward);
    QTextCursor from = current;
    // QTextDocument::find begins after a cursor's selection. Collapsing to its start lets an
    // incremental search match where it stands: a selected "ab" at 10 still matches "abc" at 10.
    // It also lets a backward search look before the selection.
    if (incremental) {
        from.setPosition(current.selectionStart());
    } else if (backward) {
        from.setPosition(current.selectionStart());
    }
    QTextCursor found = document()->find(term, from, flags);
    // A second search from the start, or from the end going backward; a miss there means the term
    // is nowhere.
    if (found.isNull()) {
        QTextCursor edge(document());
        edge.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        found = document()->find(term, edge, flags);
        if (found.isNull()) {
            return false;
        }
        if (wrapped) {
            *wrapped = true;
        }
    }
    setTextCursor(found);
    centerCursor();
    return true;
}

void CodeView::ShowFromStart() {
    setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void CodeView::GoToLine(int line) {
    line = std::clamp(line, 1, LineCount());
    // The block whose first line is the last one at or before `line`.
    QTextBlock block = document()->firstBlock();
    for (QTextBlock next = block.next(); next.isValid() && FirstLineOf(next) <= line;
         next = next.next()) {
        block = next;
    }
    const QString text = block.text();
    int offset = 0;
    for (int skip = line - FirstLineOf(block); skip > 0; --skip) {
        offset = static_cast<int>(text.indexOf(QChar::LineSeparator, offset)) + 1;
    }
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + offset);
    setTextCursor(cursor);
    centerCursor();
}

QPoint CodeView::CursorLineColumn() {
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const int inBlock = cursor.positionInBlock();
    // (lastIndexOf would search from the end for a start of -1.)
    const auto lineStart =
        inBlock == 0 ? 0 : text.lastIndexOf(QChar::LineSeparator, inBlock - 1) + 1;
    const auto linesBefore = text.left(inBlock).count(QChar::LineSeparator);
    // x is the column and y the line. In a block "ab", separator, "cd" with the cursor at 4, the
    // line starts at 3, so the column is 4 - 3 + 1 = 2 and the line is one past the block's first.
    return {inBlock - static_cast<int>(lineStart) + 1,
            FirstLineOf(block) + static_cast<int>(linesBefore)};
}

int CodeView::LineCount() {
    const QTextBlock last = document()->lastBlock();
    // A user state below 1, such as Qt's default of -1, counts as one line.
    return FirstLineOf(last) + std::max(1, last.userState()) - 1;
}

void CodeView::SetPointSize(int points) {
    points = std::clamp(points, MinPointSize, MaxPointSize);
    if (points == PointSize()) {
        return;
    }
    // The new font reaches the document and the gutter through the FontChange handled in
    // changeEvent.
    QFont larger = font();
    larger.setPointSize(points);
    setFont(larger);
}

void CodeView::ZoomBy(int steps) {
    const int before = PointSize();
    SetPointSize(before + steps);
    if (PointSize() != before) {
        emit Zoomed(PointSize());
    }
}

void CodeView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        // A notch is 120; a touchpad sends smaller steps, summed until they make one.
        mWheelSteps += event->angleDelta().y();
        // Deltas of 40, 40 and 50 sum to 130, giving one step with 10 kept; division toward zero
        // makes -130 one step down with -10 kept.
        const int steps = mWheelSteps / 120;
        mWheelSteps -= steps * 120;
        if (steps != 0) {
            ZoomBy(steps);
        }
        // Accepted so that Ctrl with the wheel zooms without also scrolling.
        event->accept();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

void CodeView::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        document()->setDefaultFont(font());
        // The gutter's width depends on a digit's width in this font.
        UpdateMargins();
        mGutter->update();
    }
}

void CodeView::ForgetLineCounts(int position) {
    // Counts for blocks before the changed one stay right; that block's entry and all later ones
    // are dropped and counted again on demand. A position in no block gives -1 and changes
    // nothing.
    const int block = document()->findBlock(position).blockNumber();
    if (block >= 0 && static_cast<std::size_t>(block) < mLinesBefore.size()) {
        mLinesBefore.resize(static_cast<std::size_t>(block));
    }
}

int CodeView::FirstLineOf(const QTextBlock& target) {
    // Counted in logical lines, not wrapped ones; each block knows its own count.
    const auto wanted = static_cast<std::size_t>(target.blockNumber());
    if (mLinesBefore.size() <= wanted) {
        QTextBlock block;
        int lines = 0;
        if (mLinesBefore.empty()) {
            block = document()->firstBlock();
        } else {
            block = document()->findBlockByNumber(static_cast<int>(mLinesBefore.size()) - 1);
            lines = mLinesBefore.back() + std::max(1, block.userState());
            block = block.next();
        }
        mLinesBefore.reserve(wanted + 1);
        for (; block.isValid() && mLinesBefore.size() <= wanted; block = block.next()) {
            mLinesBefore.push_back(lines);
            lines += std::max(1, block.userState());
        }
    }
    return wanted < mLinesBefore.size() ? mLinesBefore[wanted] + 1 : 1;
}

int CodeView::GutterWidth() const {
    // Blocks hold at most LinesPerBlock lines, so this bounds the last line number.
    const qint64 lines = std::max(mExpectedLines, static_cast<qint64>(document()->blockCount()) *
                                                      CodeDocumentLayout::LinesPerBlock);
    // Three digits at least, one more per power of ten from 1000: a bound of 12345 lines gives
    // five digits, plus ten pixels.
    int digits = 3;
    for (qint64 n = lines; n >= 1000; n /= 10) {
        ++digits;
    }
    return 10 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void CodeView::SetTopMargin(int pixels) {
    mTopMargin = pixels;
    UpdateMargins();
}

QMimeData* CodeView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    // characterCount includes the final paragraph separator, so characterCount() - 1 is the end of
    // the text. A null from mWholeCopy falls back to copying the selection.
    if (mWholeCopy && cursor.selectionStart() == 0 &&
        cursor.selectionEnd() >= document()->characterCount() - 1) {
        if (QMimeData* whole = mWholeCopy()) {
            return whole;
        }
    }
    return QPlainTextEdit::createMimeDataFromSelection();
}

bool CodeView::canInsertFromMimeData(const QMimeData* source) const {
    // Told by the format alone: the clipboard may hold huge code whose text is made only
    // when it is pasted.
    return source->hasText() || QPlainTextEdit::canInsertFromMimeData(source);
}

void CodeView::SetExpectedLineCount(qint64 lines) {
    // Rounded up to whole blocks, as the bound of a complete document is.
    constexpr qint64 perBlock = CodeDocumentLayout::LinesPerBlock;
    // With 100 lines per block, 250 lines give 300, and 200 lines give 300 too.
    mExpectedLines = (lines / perBlock + 1) * perBlock;
    UpdateMargins();
}

void CodeView::UpdateMargins() {
    // The left margin makes room for the gutter and the top one for the find bar; the gutter is
    // then placed into that space.
    setViewportMargins(GutterWidth(), mTopMargin, 0, 0);
    PlaceGutter();
}

void CodeView::PlaceGutter() {
    const QRect area = contentsRect();
    mGutter->setGeometry(area.left(), area.top() + mTopMargin, GutterWidth(),
                         area.height() - mTopMargin);
}

void CodeView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    PlaceGutter();
}

void CodeView::paintEvent(QPaintEvent* event) {
    // Formats are set before the base class paints, so a block is drawn with its colours the first
    // time it is shown.
    ColourVisibleBlocks();
    QPlainTextEdit::paintEvent(event);
}

void CodeView::ColourVisibleBlocks() {
    // Stops a nested call from starting a second pass over the same blocks.
    if (mColouring) {
        return;
    }
    mColouring = true;
    const int bottom = viewport()->height();
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (!block.isVisible()) {
            continue;
        }
        // The walk ends at the first block whose top is below the viewport.
        if (blockBoundingGeometry(block).translated(offset).top() > bottom) {
            break;
        }
        ColourBlock(block);
    }
    mColouring = false;
}

void CodeView::ColourBlock(const QTextBlock& block) {
    const auto* state = static_cast<const ColouredState*>(block.userData());
    if (state && state->Revision == block.revision() && state->Generation == mGeneration) {
        return;
    }
    const QString text = block.text();
    QList<QTextLayout::FormatRange> formats = CodeColouring::Formats(text);
    if (!mTerm.isEmpty()) {
        const Qt::CaseSensitivity cs = mTermFlags.testFlag(QTextDocument::FindCaseSensitively)
                                           ? Qt::CaseSensitive
                                           : Qt::CaseInsensitive;
        QTextCharFormat mark;
        mark.setBackground(MatchBackground);
        // Each search resumes after the previous match, so matches never overlap: "aa" in "aaa" is
        // marked once.
        for (qsizetype at = text.indexOf(mTerm, 0, cs); at >= 0;
             at = text.indexOf(mTerm, at + mTerm.size(), cs)) {
            formats.append({static_cast<int>(at), static_cast<int>(mTerm.size()), mark});
        }
    }
    // A copy is needed because setUserData is not const; the block owns the new state and deletes
    // the old one.
    QTextBlock writable = block;
    writable.setUserData(new ColouredState(block.revision(), mGeneration));
    writable.layout()->setFormats(formats);
    // Lays the one block out again with its colours; nothing else is touched.
    document()->markContentsDirty(block.position(), block.length());
    ++mColouredBlocks;
}

void CodeView::PaintGutter(QPaintEvent* event) {
    QPainter painter(mGutter);
    painter.fillRect(event->rect(), GutterBackground);
    painter.setPen(GutterText);
    painter.setFont(font());
    const int width = mGutter->width() - 5;
    const int lineHeight = fontMetrics().height();
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (!block.isVisible()) {
            continue;
        }
        const qreal top = blockBoundingGeometry(block).translated(offset).top();
        if (top > event->rect().bottom()) {
            break;
        }
        const QTextLayout* layout = block.layout();
        const QString text = block.text();
        int line = FirstLineOf(block);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine row = layout->lineAt(i);
            // Continuation rows neither get a number nor advance it.
            if (!StartsLine(text, row.textStart())) {
                continue;
            }
            const int y = static_cast<int>(top + row.y());
            // Rows above the area being repainted are counted but not drawn.
            if (y + lineHeight >= event->rect().top()) {
                painter.drawText(0, y, width, lineHeight, Qt::AlignRight | Qt::AlignVCenter,
                                 QString::number(line));
            }
            ++line;
        }
    }
}

} // namespace vellorin
