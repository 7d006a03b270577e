/*
 * One line holding an elided summary of a LossReport and a Details button. SetReport stores the
 * report, builds the line, shows the widget only for a non-empty report, and passes the report on
 * to a details dialog that is open. ShowDetails creates that dialog on first use and tracks it
 * through a QPointer. Once WA_DeleteOnClose deletes it, the pointer reads null and the next click
 * builds a new one.
 */
#include "LossSummary.h"

#include "LossDetailsDialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vellorin {

LossSummary::LossSummary(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lossSummary"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    mLine = new QLabel(this);
    mLine->setObjectName(QStringLiteral("lossLine"));
    // The line is elided to the room beside the label; it must never push the button out.
    mLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    mLine->setTextFormat(Qt::PlainText);
    row->addWidget(mLine, 1);

    mDetailsButton = new QPushButton(tr("&Details..."), this);
    mDetailsButton->setObjectName(QStringLiteral("btnLossDetails"));
    mDetailsButton->setAutoDefault(false);
    row->addWidget(mDetailsButton);
    connect(mDetailsButton, &QPushButton::clicked, this, &LossSummary::ShowDetails);

    // Stays hidden until a non-empty report arrives.
    hide();
}

void LossSummary::SetReport(LossReport report) {
    mReport = std::move(report);
    mText = mReport.Empty() ? QString()
                            : tr("Not rebuilt: %1").arg(QString::fromStdString(mReport.Summary()));
    // The tooltip carries the whole text, since the label may show it cut short.
    mLine->setToolTip(mText);
    Elide();
    setVisible(!mReport.Empty());
    // Keeps an open dialog in step with the latest report; after the dialog is closed mDetails is
    // null.
    if (mDetails) {
        mDetails->SetReport(mReport);
    }
}

void LossSummary::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Re-elides after the base class has handled the resize, because the label's width has
    // changed.
    Elide();
}

void LossSummary::Elide() {
    // elidedText cuts the end to the label's current width; an empty mText leaves the label empty.
    mLine->setText(mLine->fontMetrics().elidedText(mText, Qt::ElideRight, mLine->width()));
}

void LossSummary::ShowDetails() {
    if (!mDetails) {
        // Not modal: the user may keep the list open beside the code while editing it.
        mDetails = new LossDetailsDialog(window());
        // Deleted on close; the QPointer mDetails then becomes null by itself.
        mDetails->setAttribute(Qt::WA_DeleteOnClose);
        // A signal-to-signal connection: the dialog's choice reaches LossSummary's own PlaceChosen
        // unchanged.
        connect(mDetails, &LossDetailsDialog::PlaceChosen, this, &LossSummary::PlaceChosen);
    }
    mDetails->SetReport(mReport);
    mDetails->show();
    mDetails->raise();
    mDetails->activateWindow();
}

} // namespace vellorin
