#pragma once
// A small spinning busy indicator. It turns while it is visible and the event loop runs;
// during work that holds the event loop it shows a still frame, which is enough to tell
// the user that something is happening.

#include <QTimer>
#include <QWidget>

namespace vellorin {

class ProgWheel : public QWidget {
    Q_OBJECT

public:
    explicit ProgWheel(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {22, 22}; }
    bool IsSpinning() const { return mTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int Spokes = 12;
    QTimer mTimer;
    int mStep = 0;
};

} // namespace vellorin
