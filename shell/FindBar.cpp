/*
 * Searches the code view from a bar laid over its top edge and reports the result in a label
 * inside the search field. Typing, Return, the arrow buttons and the check boxes all go through
 * Search, which asks CodeView::Find for the match and then starts a count of every match. A
 * zero-interval timer spreads that count over several CountSome calls. Open lends the view a
 * palette and Close gives it back, while highlight marks go to the view through SetHighlightTerm.
 * StopCount runs before each new search, on Close and when the document is replaced, so an old
 * count never writes the status.
 */
#include "FindBar.h"

#include "CodeView.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include <functional>

namespace vellorin {

namespace {

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text,
                            const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// Calls `place` whenever the watched widget is resized.
class PlaceOnResize : public QObject {
public:
    // The filter is a child of the watched widget, so it is deleted along with that widget.
    PlaceOnResize(QWidget* watched, std::function<void()> place)
        : QObject(watched), mPlace(std::move(place)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            mPlace();
        }
        // Returning false lets the resize still reach the watched widget.
        return false;
    }

private:
    std::function<void()> mPlace;
};

} // namespace

FindBar::FindBar(CodeView* view) : QWidget(view), mView(view) {
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);
    // The bar belongs to the window, not to the code: the code's large fixed-pitch font
    // would leave the search field a few letters wide and cut the check boxes short. A
    // font with every property marked as set is not merged with the code view's.
    QFont windowFont = QApplication::font();
    windowFont.setResolveMask(QFont::AllPropertiesResolved);
    setFont(windowFont);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("Find:"), this);
    mTerm = new QLineEdit(this);
    mTerm->setObjectName(QStringLiteral("FindTerm"));
    label->setBuddy(mTerm);
    mPrevious = MakeToolButton(this, "FindPrevious", QStringLiteral("\u25B2"),
                               QStringLiteral("Find Previous (Shift+F3)"));
    mNext = MakeToolButton(this, "FindNext", QStringLiteral("\u25BC"),
                           QStringLiteral("Find Next (F3)"));
    mMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    mMatchCase->setObjectName(QStringLiteral("MatchCase"));
    mHighlightAll = new QCheckBox(QStringLiteral("&Highlight all"), this);
    mHighlightAll->setObjectName(QStringLiteral("HighlightAll"));
    mHighlightAll->setChecked(true);
    // The status sits inside the search field, at its right end: showing it takes no room
    // from the check boxes, which the designed width of the code area leaves little of.
    mStatus = new QLabel(mTerm);
    mStatus->setObjectName(QStringLiteral("FindStatus"));
    mStatus->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette dim = mStatus->palette();
    dim.setColor(QPalette::WindowText, dim.color(QPalette::Disabled, QPalette::Text));
    mStatus->setPalette(dim);
    QFont small = windowFont;
    small.setPointSizeF(windowFont.pointSizeF() * 0.85);
    mStatus->setFont(small);
    mStatus->hide();
    mClose = MakeToolButton(this, "FindClose", QStringLiteral("\u2715"),
                            QStringLiteral("Close (Escape)"));
    row->addWidget(label);
    row->addWidget(mTerm, 1);
    row->addWidget(mPrevious);
    row->addWidget(mNext);
    row->addWidget(mMatchCase);
    row->addWidget(mHighlightAll);
    row->addWidget(mClose);

    // textEdited fires only for the user's own edits, not for setText, so Open filling in the
    // selection does not start a search.
    connect(mTerm, &QLineEdit::textEdited, this, [this] { Search(false, true); });
    connect(mTerm, &QLineEdit::returnPressed, this, &FindBar::FindNext);
    connect(mNext, &QToolButton::clicked, this, &FindBar::FindNext);
    connect(mPrevious, &QToolButton::clicked, this, &FindBar::FindPrevious);
    connect(mClose, &QToolButton::clicked, this, &FindBar::Close);
    connect(mMatchCase, &QCheckBox::toggled, this, [this] { Search(false, true); });
    connect(mHighlightAll, &QCheckBox::toggled, this, &FindBar::UpdateMarks);
    // Marks and a count that belong to other code are dropped as soon as it goes.
    connect(view, &CodeView::DocumentReplaced, this, [this] {
        StopCount();
        SetStatus({});
    });
    // Resizing the view keeps the bar across its top. Resizing the field moves the status label,
    // whose x depends on the field's width.
    new PlaceOnResize(view, [this] { Place(); });
    new PlaceOnResize(mTerm, [this] { SetStatus(mStatus->text()); });
    // With a zero interval the timer fires whenever the event loop is idle, so counting runs
    // between the user's events.
    mCountTimer.setInterval(0);
    connect(&mCountTimer, &QTimer::timeout, this, &FindBar::CountSome);
    hide();
}

void FindBar::Place() {
    const QRect area = mView->contentsRect();
    setGeometry(area.left(), area.top(), area.width(), sizeHint().height());
}

void FindBar::Open() {
    const QString selected = mView->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator) &&
        !selected.contains(QChar::LineSeparator)) {
        mTerm->setText(selected);
    }
    // The palette is saved only while the bar is hidden. A second Open would otherwise save the
    // lent palette as the view's own, and Close could never restore the real one.
    if (isHidden()) {
        // The code hides its selection while it lacks the focus, but the current match is
        // a selection the user must see while typing here.
        mViewColours = mView->palette();
        QPalette colours = mViewColours;
        for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
            colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
        }
        mView->setPalette(colours);
    }
    Place();
    show();
    // This runs after Place and show, so height() is the bar's real height when the view is given
    // its top margin.
    mView->SetTopMargin(height());
    mTerm->setFocus();
    mTerm->selectAll();
    UpdateMarks();
}

void FindBar::Close() {
    // The palette is restored only when the bar was open, matching Open, which saves it only while
    // hidden.
    if (!isHidden()) {
        mView->setPalette(mViewColours);
    }
    hide();
    StopCount();
    SetStatus({});
    mView->SetTopMargin(0);
    mView->SetHighlightTerm({}, {});
    mView->setFocus();
}

void FindBar::FindNext() {
    Search(false, false);
}

void FindBar::FindPrevious() {
    Search(true, false);
}

QString FindBar::Status() const {
    return mStatus->text();
}

void FindBar::Search(bool backward, bool incremental) {
    if (isHidden()) {
        Open();
    }
    // Marks are updated before the empty-term return, so clearing the field also clears the marks.
    UpdateMarks();
    QTextDocument::FindFlags flags;
    if (mMatchCase->isChecked()) {
        flags |= QTextDocument::FindCaseSensitively;
    }
    if (backward) {
        flags |= QTextDocument::FindBackward;
    }
    bool wrapped = false;
    const QString term = mTerm->text();
    // Any count still running is dropped here, so its result cannot overwrite the status of this
    // search.
    StopCount();
    if (term.isEmpty()) {
        SetStatus({});
        return;
    }
    const bool found = mView->Find(term, flags, incremental, &wrapped);
    // After a match found without wrapping, the status stays empty until the count finishes.
    SetStatus(!found    ? QStringLiteral("Not found")
              : wrapped ? QStringLiteral("Wrapped around")
                        : QString());
    if (found) {
        StartCount(term, mMatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive,
                   wrapped);
    }
}

void FindBar::Recount() {
    StopCount();
    SetStatus({});
    if (isHidden() || mTerm->text().isEmpty()) {
        return;
    }
    UpdateMarks();
    // Passing selected as false makes the finished count read "M matches" instead of "N of M",
    // since no match is being pointed at.
    StartCount(mTerm->text(), mMatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive,
               false, false);
}

void FindBar::StartCount(const QString& term, Qt::CaseSensitivity cs, bool wrapped, bool selected) {
    // SelectedAt comes from the selection start, which after a successful Find is the start of the
    // match just found.
    mCount = Count{mView->document(),
                   term,
                   cs,
                   mView->textCursor().selectionStart(),
                   0,
                   0,
                   0,
                   wrapped ? QStringLiteral("Wrapped around: ") : QString(),
                   selected};
    // The first slice runs at once. A short text is finished here, which sets Document to null, so
    // the timer is never started.
    CountSome();
    if (mCount.Document) {
        mCountTimer.start();
    }
}

void FindBar::StopCount() {
    mCountTimer.stop();
    mCount.Document = nullptr;
}

void FindBar::CountSome() {
    QTextDocument* document = mCount.Document;
    // The QPointer turns null if the document is deleted. A document the view no longer shows ends
    // the count as well.
    if (!document || document != mView->document()) {
        StopCount();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const auto size = mCount.Term.size();
    QTextBlock block = document->findBlockByNumber(mCount.NextBlock);
    // The elapsed check comes before each block and the clock starts at zero, so every call counts
    // at least one block and a count always finishes. Each slice stops after about 15 ms.
    for (; block.isValid() && clock.elapsed() < 15; block = block.next()) {
        const QString text = block.text();
        const int start = block.position();
        // Matches do not overlap, as the search steps from the end of each.
        for (qsizetype at = text.indexOf(mCount.Term, 0, mCount.Cs); at >= 0;
             at = text.indexOf(mCount.Term, at + size, mCount.Cs)) {
            // Matches are never empty because an empty term never starts a count, so the step of
            // `size` always moves forward. For example, "aa" in "aaaa" counts 2 matches, at 0 and
            // 2.
            ++mCount.Total;
            // Positions are compared across the whole document. With matches at 10, 40 and 70 and
            // the selection at 40, Before ends at 1 and the status reads "2 of 3".
            if (start + at < mCount.SelectedAt) {
                ++mCount.Before;
            }
        }
    }
    if (block.isValid()) {
        // The time ran out, so the count remembers the block to resume from on the next timer
        // call.
        mCount.NextBlock = block.blockNumber();
        return;
    }
    StopCount();
    if (!mCount.Selected) {
        SetStatus(mCount.Total == 0   ? QStringLiteral("Not found")
                  : mCount.Total == 1 ? QStringLiteral("1 match")
                                      : QStringLiteral("%1 matches").arg(mCount.Total));
        return;
    }
    SetStatus(mCount.Prefix + QStringLiteral("%1 of %2").arg(mCount.Before + 1).arg(mCount.Total));
}

void FindBar::SetStatus(const QString& text) {
    mStatus->setText(text);
    if (text.isEmpty()) {
        mStatus->hide();
        mTerm->setTextMargins(0, 0, 0, 0);
        return;
    }
    constexpr int kInset = 4;
    const QSize size = mStatus->sizeHint();
    // The label is vertically centred at the field's right end. For a label 50 wide, x is the
    // field's width minus 54.
    mStatus->setGeometry(mTerm->width() - size.width() - kInset,
                         (mTerm->height() - size.height()) / 2, size.width(), size.height());
    // The right text margin stops typed text from running under the label.
    mTerm->setTextMargins(0, 0, size.width() + kInset, 0);
    mStatus->show();
}

void FindBar::UpdateMarks() {
    const QTextDocument::FindFlags flags =
        mMatchCase->isChecked() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    // Marks are shown only while the bar is visible with Highlight all checked. Otherwise an empty
    // term clears them, which is why Open calls this after show.
    mView->SetHighlightTerm(mHighlightAll->isChecked() && isVisible() ? mTerm->text() : QString(),
                            flags);
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vellorin
