#pragma once
// One line on the code page that says what the generated source does not rebuild, with a
// Details button that lists every kind, count and place in a dialog.

#include "LossDetailsDialog.h"

#include <LossReport.h>

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vellorin {

class LossSummary : public QWidget {
    Q_OBJECT

public:
    explicit LossSummary(QWidget* parent = nullptr);

    // Shows the report of the latest conversion; an empty report shows nothing at all.
    void SetReport(LossReport report);
    const LossReport& Report() const { return mReport; }

    // The text of the line, whole (the label elides it to its width).
    QString Text() const { return mText; }
    // The details dialog while it is open, otherwise null.
    LossDetailsDialog* Details() const { return mDetails; }

signals:
    // A place of the report the user asked to see in the code.
    void PlaceChosen(const QString& place);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowDetails();
    void Elide();

    LossReport mReport;
    QString mText;
    QLabel* mLine = nullptr;
    QPushButton* mDetailsButton = nullptr;
    QPointer<LossDetailsDialog> mDetails;
};

} // namespace vellorin
