/*
 * Draws a status bar as equal panels of one-line text along the bottom of its parent window. The
 * setters for panel count, comma-separated texts and alignment codes each rebuild PanelText, then
 * mPOrient, then repaint at once. The first show picks the font, fixes the height, docks the bar
 * to the parent's bottom edge and follows the parent's resizes through an event filter, then emits
 * Open. Each paint fills and outlines the bar and emits Paint. DrawPanels then sets the panel step
 * and text width that DrawStrings uses to shorten, place and record each text, so the two must run
 * in that order.
 */
#include "InfoBar.h"

#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace vellorin {

namespace {

constexpr int BarHeight = 16;

// Clamps a negative count to 0 so it can size a list; e.g. -3 gives 0 panels.
qsizetype PanelCount(std::int64_t numberPanels) {
    return static_cast<qsizetype>(std::max<std::int64_t>(numberPanels, 0));
}

// "MS Sans Serif" is a Windows font; elsewhere the desktop's sans-serif face stands in.
QString AvailableFamily(const QString& wanted) {
    if (QFontDatabase::families().contains(wanted, Qt::CaseInsensitive)) {
        return wanted;
    }
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    fallback.setStyleHint(QFont::SansSerif);
    return QFontInfo(fallback).family();
}

} // namespace

InfoBar::InfoBar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void InfoBar::SetNumberPanels(std::int64_t value) {
    mNumberPanels = value;
    Reconfigure();
}

void InfoBar::SetText(const QString& value) {
    mText = value;
    Reconfigure();
}

void InfoBar::SetOrientation(const QString& value) {
    mOrientation = value;
    Reconfigure();
}

// Texts are set up before orientations because the orientation pass fills only as many entries as
// PanelText holds.
void InfoBar::Reconfigure() {
    SetupPanelText();
    SetupPanelOrientation();
    repaint();
}

void InfoBar::SetPanelText(std::int64_t panel, const QString& text, std::int64_t alignment) {
    // PanelText is public and stays empty until first set up, so its size is checked as well as
    // the panel count; e.g. panel 3 of a 2-panel bar is ignored.
    if (panel > mNumberPanels || panel < 1 || panel > PanelText.size()) {
        return;
    }
    const auto index = static_cast<qsizetype>(panel - 1);
    PanelText[index] = text;
    if (index < mPOrient.size()) {
        switch (alignment) {
        case 0:
            mPOrient[index] = QStringLiteral("L");
            break;
        case 1:
            mPOrient[index] = QStringLiteral("R");
            break;
        case 2:
            mPOrient[index] = QStringLiteral("C");
            break;
        default:
            break;
        }
    }
    repaint();
}

QString InfoBar::GetPanelText(std::int64_t panel) const {
    if (panel < 1 || panel > mNumberPanels || panel > PanelText.size()) {
        return {};
    }
    return PanelText.at(static_cast<qsizetype>(panel - 1));
}

void InfoBar::SetupPanelText() {
    // Earlier texts are carried over whole, so a text holding a comma stays in its panel.
    const QStringList earlier = PanelText;
    PanelText.resize(PanelCount(mNumberPanels));
    const QStringList pieces = mText.split(QLatin1Char(','));
    for (qsizetype i = 0; i < std::min(pieces.size(), PanelText.size()); ++i) {
        PanelText[i] = pieces.at(i);
    }
    // E.g. earlier texts "a","" with Text "x,y,z" and 3 panels give "a","y","z": a panel that
    // already has text keeps it over the new piece.
    for (qsizetype i = 0; i < std::min(earlier.size(), PanelText.size()); ++i) {
        if (!earlier.at(i).isEmpty()) {
            PanelText[i] = earlier.at(i);
        }
    }
}

void InfoBar::SetupPanelOrientation() {
    mPOrient.resize(PanelCount(mNumberPanels));
    const QStringList pieces = mOrientation.split(QLatin1Char(','));
    // Entries past PanelText's size are left as they are. E.g. Orientation "r,c" over 3 panels
    // gives "R","C","L"; codes are not checked here, and DrawStrings skips a panel whose code is
    // not L, R or C.
    const qsizetype reach = std::min(mPOrient.size(), PanelText.size());
    qsizetype i = 0;
    for (; i < std::min(pieces.size(), reach); ++i) {
        mPOrient[i] = pieces.at(i).toUpper();
    }
    for (; i < reach; ++i) {
        mPOrient[i] = QStringLiteral("L");
    }
}

void InfoBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag keeps Event_Open to the first show; later shows after a hide only call the base
    // handler.
    if (!mOpened) {
        mOpened = true;
        Event_Open();
    }
}

void InfoBar::Event_Open() {
    mPrintFont = AvailableFamily(QStringLiteral("MS Sans Serif"));
    setFixedHeight(BarHeight);
    mTextSize = BarHeight - 7;
    if (QWidget* window = parentWidget()) {
        window->installEventFilter(this);
        DockToWindow();
    }
    // When no setter ran before the show, the lists are built from the defaults: one panel with no
    // text, aligned "L".
    if (PanelText.isEmpty()) {
        SetupPanelText();
        SetupPanelOrientation();
    }
    emit Open();
}

// Keeps the bar on the window's bottom edge and as wide as the window.
void InfoBar::DockToWindow() {
    const QWidget* window = parentWidget();
    setGeometry(0, window->height() - height(), window->width(), height());
    raise();
}

bool InfoBar::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on rather than consumed, so the window still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        DockToWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void InfoBar::paintEvent(QPaintEvent*) {
    QPainter g(this);
    QFont font(mPrintFont.isEmpty() ? AvailableFamily(QStringLiteral("MS Sans Serif"))
                                    : mPrintFont);
    font.setPointSize(mTextSize > 0 ? static_cast<int>(mTextSize) : BarHeight - 7);
    g.setFont(font);
    const QFontMetrics metrics = g.fontMetrics();
    // Baseline shared by all texts; e.g. a font of height 15 and ascent 12 in the 16-pixel bar
    // gives 13.5 + 0.5 - 2 = 12.
    mYPos = static_cast<std::int64_t>((metrics.height() + metrics.ascent()) / 2.0 +
                                      (height() - metrics.height()) / 2.0 - 2);

    g.fillRect(rect(), BackgroundColor);
    g.setPen(OutlineColor);
    g.setBrush(Qt::NoBrush);
    // Width and height minus 1 put the outline's right and bottom edges on the last pixel column
    // and row.
    g.drawRect(0, 0, width() - 1, height() - 1);
    // Handlers draw over the background and outline but under the dividers and texts, with the
    // bar's font and the outline pen already set.
    emit Paint(g);
    DrawPanels(g);
    DrawStrings(g);
}

void InfoBar::DrawPanels(QPainter& g) {
    // A count of zero or less still lays out as one panel, though DrawStrings then draws no text.
    const std::int64_t count = std::max<std::int64_t>(mNumberPanels, 1);
    if (count == 1) {
        mMaxTextWidth = width() - 4;
        mPanelStep = 0;
        return;
    }
    // Integer division: e.g. width 301 with 3 panels gives step 100, text width 96 and dividers at
    // 100 and 200, the spare pixel going to the last panel.
    mPanelStep = width() / count;
    mMaxTextWidth = mPanelStep - 4;
    g.setPen(OutlineColor);
    for (std::int64_t i = 1; i < count; ++i) {
        const int x = static_cast<int>(i * mPanelStep);
        g.drawLine(x, 0, x, height() - 1);
    }
    // Alignments come from Orientation afresh on every paint of a multi-panel bar.
    SetupPanelOrientation();
}

void InfoBar::DrawStrings(QPainter& g) {
    mLastDrawn.clear();
    g.setPen(TextColor);
    const QFontMetrics metrics = g.fontMetrics();
    const int maxWidth = static_cast<int>(std::max<std::int64_t>(mMaxTextWidth, 0));
    const qsizetype panels =
        std::min({PanelCount(mNumberPanels), PanelText.size(), mPOrient.size()});
    for (qsizetype i = 0; i < panels; ++i) {
        const QString shown = metrics.elidedText(PanelText.at(i), Qt::ElideRight, maxWidth);
        // Positions use the width of the text as drawn, so a shortened text stays
        // inside its own panel whatever its alignment.
        const double w = metrics.horizontalAdvance(shown);
        const double x = static_cast<double>(i * mPanelStep + 2);
        const QString& code = mPOrient.at(i);
        double left = 0;
        if (code == QLatin1String("L")) {
            left = x;
        } else if (code == QLatin1String("R")) {
            // E.g. panel 2 of that 301-pixel bar has x = 102, so a text 40 wide starts at 102 + 96
            // - 40 = 158; centred it would start at 102 + 48 - 20 = 130.
            left = x + static_cast<double>(mMaxTextWidth) - w;
        } else if (code == QLatin1String("C")) {
            left = x + static_cast<double>(mMaxTextWidth) / 2 - w / 2;
        } else {
            continue;
        }
        const int drawX = static_cast<int>(left);
        const int drawY = static_cast<int>(mYPos);
        g.drawText(drawX, drawY, shown);
        mLastDrawn.push_back({drawX, drawY, shown});
    }
}

} // namespace vellorin
