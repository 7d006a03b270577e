#include "LossDetailsDialog.h"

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
    mTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mTable->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    mTable->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    mTable->header()->setStretchLastSection(true);
    layout->addWidget(mTable, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* copy = buttons->addButton(tr("Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("btnCopyLosses"));
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, &LossDetailsDialog::Copy);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void LossDetailsDialog::SetReport(const LossReport& report) {
    mTable->clear();
    for (const LossEntry& entry : report.Entries()) {
        auto* item = new QTreeWidgetItem(mTable);
        item->setText(0, QString::fromStdString(entry.Kind));
        item->setText(1, QString::fromStdString(LossReport::CountText(entry)));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, QString::fromStdString(LossReport::Where(entry)));
    }
    mText = QString::fromStdString(report.Lines());
}

void LossDetailsDialog::Copy() {
    QApplication::clipboard()->setText(mText);
}

} // namespace vellorin
