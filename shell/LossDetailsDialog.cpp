/*
 * Lists a LossReport in a three-column table: kind, count and where. SetReport rebuilds the rows,
 * stores each entry's full list of places on its Where cell under Qt::UserRole, and keeps the
 * report's text lines for Copy. GoToPlace reads the places back from the current row and emits
 * PlaceChosen with the first one that CodePlaces::Parse accepts. The table is empty until
 * SetReport is called.
 */
#include "LossDetailsDialog.h"

#include "CodePlaces.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vellorin {

LossDetailsDialog::LossDetailsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LossDetailsDialog"));
    setWindowTitle(tr("Not Rebuilt"));
    resize(560, 340);

    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(tr("The generated source does not rebuild these parts of the worksheet:"), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    mTable = new QTreeWidget(this);
    mTable->setObjectName(QStringLiteral("lossTable"));
    mTable->setColumnCount(3);
    mTable->setHeaderLabels({tr("Kind"), tr("Count"), tr("Where")});
    mTable->setRootIsDecorated(false);
    // Several rows may be selected, but GoToPlace only looks at the current item.
    mTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mTable->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    mTable->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    mTable->header()->setStretchLastSection(true);
    layout->addWidget(mTable, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Auto-default is off on both action buttons, so neither becomes a default button that Enter
    // would press.
    QPushButton* goTo = buttons->addButton(tr("&Go To"), QDialogButtonBox::ActionRole);
    goTo->setObjectName(QStringLiteral("btnGoToPlace"));
    goTo->setToolTip(tr("Show the first line of code that writes the selected kind's first cell"));
    goTo->setAutoDefault(false);
    connect(goTo, &QPushButton::clicked, this, &LossDetailsDialog::GoToPlace);
    // itemActivated covers a double click or Enter on a row; both go to the same slot as the Go To
    // button.
    connect(mTable, &QTreeWidget::itemActivated, this, &LossDetailsDialog::GoToPlace);
    QPushButton* copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("btnCopyLosses"));
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, &LossDetailsDialog::Copy);
    // The Close button has the reject role, so it closes the dialog through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void LossDetailsDialog::SetReport(const LossReport& report) {
    // Clearing first keeps repeated SetReport calls from piling up rows.
    mTable->clear();
    for (const LossEntry& entry : report.Entries()) {
        auto* item = new QTreeWidgetItem(mTable);
        item->setText(0, QString::fromStdString(entry.Kind));
        item->setText(1, QString::fromStdString(LossReport::CountText(entry)));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, QString::fromStdString(LossReport::Where(entry)));
        QStringList places;
        for (const std::string& place : entry.Places) {
            places << QString::fromStdString(place);
        }
        // The Where column shows LossReport::Where's text, while the whole list of places is kept
        // here for GoToPlace.
        item->setData(2, Qt::UserRole, places);
    }
    // Built from the report, not from the rows, so Copy gives every entry whatever is selected.
    mText = QString::fromStdString(report.Lines());
}

void LossDetailsDialog::GoToPlace() {
    const QTreeWidgetItem* item = mTable->currentItem();
    // currentItem is null when the table is empty or no row has been made current.
    if (!item) {
        return;
    }
    for (const QString& place : item->data(2, Qt::UserRole).toStringList()) {
        // Places that Parse rejects are skipped; when none parse, nothing is emitted.
        if (CodePlaces::Parse(place)) {
            emit PlaceChosen(place);
            return;
        }
    }
}

void LossDetailsDialog::Copy() {
    QApplication::clipboard()->setText(mText);
}

} // namespace vellorin
