#pragma once
// The find bar over the code area: searches as the user types, with match case,
// highlight all, next and previous; the search goes round the end of the text.

#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QTextDocument;

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vellorin {

class CodeView;

class FindBar : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(CodeView* view);

    // Shows the bar, focused, with the view's selected text as the term when the selection
    // lies within one line (otherwise the term is left as it was).
    void Open();
    // Hides the bar, clears the marks and gives the focus back to the code.
    void Close();
    void FindNext();
    void FindPrevious();
    // Counts the term in the whole code afresh ("3 matches"), as when other code has been
    // loaded; nothing while the bar is closed.
    void Recount();

    QLineEdit* Term() const { return mTerm; }
    QCheckBox* MatchCase() const { return mMatchCase; }
    QCheckBox* HighlightAll() const { return mHighlightAll; }
    // "Not found", "Wrapped around" or empty while the matches are counted; then "N of M"
    // (the selected match and how many there are), after "Wrapped around: " when the
    // search went round the end.
    QString Status() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Search(bool backward, bool incremental);
    void UpdateMarks();
    void Place();
    // Shows `text` at the right end of the search field (nothing when it is empty).
    void SetStatus(const QString& text);
    // Counts the matches a slice of blocks at a time, so that a long text keeps the
    // window answering; the status says "N of M" when the count is complete.
    void StartCount(const QString& term, Qt::CaseSensitivity cs, bool wrapped,
                    bool selected = true);
    void StopCount();
    void CountSome();

    CodeView* mView;
    QLineEdit* mTerm;
    QCheckBox* mMatchCase;
    QCheckBox* mHighlightAll;
    QToolButton* mPrevious;
    QToolButton* mNext;
    QToolButton* mClose;
    QLabel* mStatus;
    QPalette mViewColours; // the code's own colours, while the bar lends it others

    struct Count {
        QPointer<QTextDocument> Document;
        QString Term;
        Qt::CaseSensitivity Cs = Qt::CaseInsensitive;
        int SelectedAt = 0; // where the selected match starts
        int NextBlock = 0;
        qint64 Total = 0;
        qint64 Before = 0; // matches that start before the selected one
        QString Prefix;
        bool Selected = true; // a match is selected: "N of M"; otherwise "M matches"
    };
    Count mCount;
    QTimer mCountTimer;
};

} // namespace vellorin
