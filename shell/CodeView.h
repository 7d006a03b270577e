#pragma once
// The code area: a plain-text editor with a line-number gutter, colours for the generated
// language and marks for the search term, all applied only to the blocks on the screen,
// so that code of millions of lines stays as quick as a page of it.

#include <QPlainTextEdit>
#include <QTextDocument>

#include <functional>
#include <vector>

class QMimeData;

namespace vellorin {

class CodeView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CodeView(QWidget* parent = nullptr);

    // Takes `document` (laid out by a CodeDocumentLayout) as the text to show.
    void SetCodeDocument(QTextDocument* document);
    // A fresh empty document set up for code; `parent` owns it.
    QTextDocument* NewCodeDocument(QObject* parent) const;

    // Off: long lines run on and a horizontal scroll bar appears. On: they wrap between
    // words only, never inside one.
    void SetWrapLongLines(bool on);
    bool WrapLongLines() const { return mWrap; }

    // Marks every occurrence of `term` in the blocks on the screen (empty: none).
    void SetHighlightTerm(const QString& term, QTextDocument::FindFlags flags);
    // Selects the next (or previous) occurrence of `term` after (before) the selection,
    // going round the end of the text when needed. Incremental search starts at the
    // current selection, so a longer term keeps the match it extends. Returns false when
    // there is none; `wrapped` tells whether the search went round.
    bool Find(const QString& term, QTextDocument::FindFlags flags, bool incremental,
              bool* wrapped = nullptr);

    // The logical line (from 1) that `block` starts with.
    int FirstLineOf(const QTextBlock& block);
    int GutterWidth() const;
    // How many lines the code being loaded will have once complete, so that the gutter is
    // as wide from the first screen as at the end; a new document forgets it.
    void SetExpectedLineCount(qint64 lines);
    // The top margin above the text, where the find bar sits while it is open.
    void SetTopMargin(int pixels);

    // Puts the cursor at line 1, column 1 with nothing selected, and scrolls there.
    void ShowFromStart();
    // Moves the cursor to the start of logical line `line` (from 1; clamped to the code)
    // and scrolls it into the middle of the view.
    void GoToLine(int line);
    // The cursor's logical line and column (both from 1), and how many lines the code has.
    QPoint CursorLineColumn();
    int LineCount();

    // The code's font size in points; the gutter follows it. Steps are one point each,
    // between MinPointSize and MaxPointSize.
    static constexpr int MinPointSize = 6;
    static constexpr int MaxPointSize = 72;
    int PointSize() const { return font().pointSize(); }
    void SetPointSize(int points);
    void ZoomBy(int steps);

    // What Copy places on the clipboard when the whole code is selected, made by `copy`
    // (null: the selection's text as usual). Huge code is copied this way without delay.
    void SetWholeCopy(std::function<QMimeData*()> copy) { mWholeCopy = std::move(copy); }

    // How many blocks have been given colours so far (what a benchmark watches).
    int ColouredBlocks() const { return mColouredBlocks; }

signals:
    // The user changed the font size (keys, wheel or menu).
    void Zoomed(int points);
    // Another document is shown (new code starts loading, or cancelled code comes back).
    void DocumentReplaced();

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Gutter;
    friend class Gutter;

    void ColourVisibleBlocks();
    void ColourBlock(const QTextBlock& block);
    void PaintGutter(QPaintEvent* event);
    void UpdateMargins();
    void ForgetLineCounts(int position);
    void PlaceGutter();

    Gutter* mGutter = nullptr;
    bool mWrap = false;
    int mTopMargin = 0;
    QString mTerm;
    QTextDocument::FindFlags mTermFlags;
    // Raised whenever the marks change, so that every block is coloured again when shown.
    int mGeneration = 1;
    int mColouredBlocks = 0;
    int mWheelSteps = 0;
    qint64 mExpectedLines = 0;
    bool mColouring = false;
    // Lines before each block, counted from the start as far as asked for.
    std::vector<int> mLinesBefore;
    QMetaObject::Connection mContentsChange;
    std::function<QMimeData*()> mWholeCopy;
};

} // namespace vellorin
