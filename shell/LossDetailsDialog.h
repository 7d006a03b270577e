#pragma once
// The kinds, counts and places of a loss report, one row per kind, copyable as the same
// tab-separated lines that vellorin-convert --report prints.

#include <LossReport.h>

#include <QDialog>

class QTreeWidget;

namespace vellorin {

class LossDetailsDialog : public QDialog {
    Q_OBJECT

public:
    explicit LossDetailsDialog(QWidget* parent = nullptr);

    void SetReport(const LossReport& report);
    // What Copy places on the clipboard.
    QString PlainText() const { return mText; }
    QTreeWidget* Table() const { return mTable; }

signals:
    // The user asked to see a place of the selected kind in the code (Go To, a double
    // click or Enter on a row): its first place that names a cell or a row.
    void PlaceChosen(const QString& place);

private:
    void Copy();
    void GoToPlace();

    QTreeWidget* mTable = nullptr;
    QString mText;
};

} // namespace vellorin
