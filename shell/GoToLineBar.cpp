#include "GoToLineBar.h"

#include "CodeView.h"

#include <QApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>

namespace vellorin {

GoToLineBar::GoToLineBar(CodeView* view) : QLineEdit(view), mView(view), mLabel(new QLabel(view)) {
    setObjectName(QStringLiteral("GoToLine"));
    mLabel->setObjectName(QStringLiteral("GoToLineLabel"));
    mLabel->setAutoFillBackground(true);
    mLabel->setPalette(QApplication::palette());
    mLabel->setContentsMargins(4, 0, 4, 0);
    mLabel->setBuddy(this);
    mLabel->hide();
    setPlaceholderText(QStringLiteral("Line number"));
    setToolTip(QStringLiteral("Go to line (Enter), close (Escape)"));
    setValidator(new QIntValidator(1, 2147483647, this));
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("Line number")) + 24);
    connect(this, &QLineEdit::returnPressed, this, &GoToLineBar::Jump);
    hide();
}

void GoToLineBar::Place() {
    const QRect area = mView->viewport()->geometry();
    move(area.right() - width() - 8, area.top() + 4);
    mLabel->adjustSize();
    mLabel->setGeometry(x() - mLabel->width(), y(), mLabel->width(), height());
}

void GoToLineBar::Open() {
    setText(QString::number(mView->CursorLineColumn().y()));
    mLabel->setText(QStringLiteral("Line (1-%1)").arg(mView->LineCount()));
    Place();
    show();
    raise();
    mLabel->show();
    mLabel->raise();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void GoToLineBar::Close() {
    if (isHidden()) {
        return;
    }
    hide();
    mLabel->hide();
    mView->setFocus(Qt::OtherFocusReason);
}

void GoToLineBar::Jump() {
    bool number = false;
    const int line = text().toInt(&number);
    if (number) {
        mView->GoToLine(line);
    }
    Close();
}

bool GoToLineBar::event(QEvent* event) {
    // Escape belongs to this field while it has the focus, not to the window's shortcut.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void GoToLineBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // The field ignores Return after acting on it; passed on, it would reach the code
    // and break the line there.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
    }
}

void GoToLineBar::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Clicking back into the code leaves the field behind; it closes then too.
    if (event->reason() == Qt::MouseFocusReason) {
        hide();
        mLabel->hide();
    }
}

} // namespace vellorin
