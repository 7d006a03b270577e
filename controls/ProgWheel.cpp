/*
 * Draws a busy indicator of 12 spokes around the widget's centre. An 80 ms timer, running only
 * between showEvent and hideEvent, advances the leading spoke and schedules a repaint.
 */
#include "ProgWheel.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace vellorin {

ProgWheel::ProgWheel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Mouse events pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    mTimer.setInterval(80);
    connect(&mTimer, &QTimer::timeout, this, [this] {
        mStep = (mStep + 1) % Spokes;
        update();
    });
}

void ProgWheel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    mTimer.start();
}

void ProgWheel::hideEvent(QHideEvent* event) {
    mTimer.stop();
    QWidget::hideEvent(event);
}

void ProgWheel::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const double outer = side / 2 - 1;
    const double inner = outer * 0.45;
    QColor colour = palette().color(QPalette::WindowText);
    g.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < Spokes; ++i) {
        // The leading spoke is darkest; the ones behind it fade out.
        const int age = (mStep - i + Spokes) % Spokes;
        // The leading spoke (age 0) is opaque; the one 11 steps behind gets 1 - 0.8 × 11/12, about
        // 0.27.
        colour.setAlphaF(1.0 - 0.8 * age / Spokes);
        g.setPen(QPen(colour, std::max(1.5, side / 11), Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        g.rotate(360.0 / Spokes);
    }
}

} // namespace vellorin
