#pragma once
// A status bar drawn by hand: equal panels along the bottom edge of its window, each
// showing one line of text aligned left, right or centred.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPainter;

namespace vellorin {

class InfoBar : public QWidget {
    Q_OBJECT

public:
    explicit InfoBar(QWidget* parent = nullptr);

    std::int64_t NumberPanels() const { return mNumberPanels; }
    void SetNumberPanels(std::int64_t value);
    // Comma-separated initial texts of the panels, first panel first.
    QString Text() const { return mText; }
    void SetText(const QString& value);
    // Comma-separated alignment codes "L", "R" or "C"; letter case does not matter.
    QString Orientation() const { return mOrientation; }
    void SetOrientation(const QString& value);

    // Panels count from 1; panel numbers outside the bar are ignored. Alignment 0 is left,
    // 1 right, 2 centred; other values keep the panel's alignment. A bar of more than one
    // panel takes its alignments from Orientation again whenever it paints, so there the
    // alignment given here does not last.
    void SetPanelText(std::int64_t panel, const QString& text, std::int64_t alignment);
    QString GetPanelText(std::int64_t panel) const;

    QColor TextColor{102, 102, 102};
    QColor BackgroundColor{255, 255, 255};
    QColor OutlineColor{230, 230, 230};
    // The text of each panel, indexed from 0.
    QStringList PanelText;

    // The alignment code of each panel, indexed from 0.
    const QStringList& POrient() const { return mPOrient; }
    // Values computed by the last paint.
    std::int64_t PanelStep() const { return mPanelStep; }
    std::int64_t MaxTextWidth() const { return mMaxTextWidth; }
    std::int64_t YPos() const { return mYPos; }
    // The font family and point size, chosen when the bar is first shown.
    QString PrintFont() const { return mPrintFont; }
    std::int64_t TextSize() const { return mTextSize; }

    // Where the last paint drew each panel's text (after shortening).
    struct DrawnText {
        int X = 0;
        int Y = 0;
        QString Text;
    };
    const std::vector<DrawnText>& LastDrawn() const { return mLastDrawn; }

signals:
    // Raised once, when the bar is first shown, after it has docked to its window.
    void Open();
    // Raised during each paint, after the background and outline, before the panels.
    void Paint(QPainter& g);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Event_Open();
    void DockToWindow();
    void Reconfigure();
    void SetupPanelText();
    void SetupPanelOrientation();
    void DrawPanels(QPainter& g);
    void DrawStrings(QPainter& g);

    bool mOpened = false;
    QString mPrintFont;
    std::int64_t mYPos = 0;
    std::int64_t mNumberPanels = 1;
    std::int64_t mMaxTextWidth = 0;
    QString mText;
    std::int64_t mPanelStep = 0;
    QString mOrientation = QStringLiteral("L");
    QStringList mPOrient;
    std::int64_t mTextSize = 0;
    std::vector<DrawnText> mLastDrawn;
};

} // namespace vellorin
