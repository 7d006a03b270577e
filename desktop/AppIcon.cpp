#include "AppIcon.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vellorin {

void DrawAppIcon(QPainter& p) {
    // The SVG's 64 by 64 view box.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x5a, 0x6b, 0x2a), 2));
    p.setBrush(QColor(0xff, 0xff, 0xd2));
    p.drawRoundedRect(QRectF(6, 4, 46, 56), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    p.drawRoundedRect(QRectF(6, 4, 46, 12), 4, 4);
    p.drawRect(QRectF(6, 12, 46, 4));
    p.setPen(QPen(QColor(0x9a, 0xa8, 0x6a), 1.5));
    for (const int y : {26, 36, 46}) {
        p.drawLine(QLineF(6, y, 52, y));
    }
    for (const int x : {21, 36}) {
        p.drawLine(QLineF(x, 16, x, 60));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1a, 0x3f, 0xbf));
    p.drawRoundedRect(QRectF(26, 30, 36, 28), 5, 5);
    QPainterPath brackets;
    brackets.moveTo(38, 37);
    brackets.lineTo(32, 44);
    brackets.lineTo(38, 51);
    brackets.moveTo(50, 37);
    brackets.lineTo(56, 44);
    brackets.lineTo(50, 51);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(brackets);
}

QIcon AppIcon() {
    QIcon drawn;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(size / 64.0, size / 64.0);
        DrawAppIcon(painter);
        painter.end();
        drawn.addPixmap(QPixmap::fromImage(image));
    }
    return QIcon::fromTheme(QStringLiteral("vellorin"), drawn);
}

} // namespace vellorin
