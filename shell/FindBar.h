#pragma once
// The find bar over the code area: searches as the user types, with match case,
// highlight all, next and previous; the search goes round the end of the text.

#include <QPalette>
#include <QWidget>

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

    QLineEdit* Term() const { return mTerm; }
    QCheckBox* MatchCase() const { return mMatchCase; }
    QCheckBox* HighlightAll() const { return mHighlightAll; }
    // "Not found", "Wrapped around" or empty.
    QString Status() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Search(bool backward, bool incremental);
    void UpdateMarks();
    void Place();
    // Shows `text` at the right end of the search field (nothing when it is empty).
    void SetStatus(const QString& text);

    CodeView* mView;
    QLineEdit* mTerm;
    QCheckBox* mMatchCase;
    QCheckBox* mHighlightAll;
    QToolButton* mPrevious;
    QToolButton* mNext;
    QToolButton* mClose;
    QLabel* mStatus;
    QPalette mViewColours; // the code's own colours, while the bar lends it others
};

} // namespace vellorin
