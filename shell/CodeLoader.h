#pragma once
// Loads code of any length into the code area without holding up the window: the first
// screen appears at once in a new document, the rest is added in short slices between
// events. The previous document stays until the load ends, so a cancelled load puts it
// back untouched.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QTextDocument;

namespace vellorin {

class CodeView;

class CodeLoader : public QObject {
    Q_OBJECT

public:
    explicit CodeLoader(CodeView* view);

    // `grouped` is text made by CodeDocumentLayout::GroupLines.
    void Start(QString grouped);
    // Puts the previous document back.
    void Cancel();
    bool Running() const { return mLoading != nullptr; }

signals:
    void Progress(int percent);
    void Finished();

private:
    void FillSome();
    // Where the `blocks`-th block end at or after `searchFrom` is, or the end of the text.
    qsizetype SliceEnd(qsizetype searchFrom, int blocks) const;

    CodeView* mView;
    QPointer<QTextDocument> mPrevious;
    QTextDocument* mLoading = nullptr;
    QString mText;
    qsizetype mDone = 0;
    QTimer mTimer;
};

} // namespace vellorin
