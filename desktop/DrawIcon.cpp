// Draws the application icon at every size the icon theme wants, the same picture as
// vellorin.svg: a worksheet with a code badge. Run at build time; writes
// OUT_DIR/<size>/vellorin.png.
//
//   vellorin-draw-icon OUT_DIR

#include "AppIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellorin-draw-icon OUT_DIR\n");
        return 2;
    }
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(size / 64.0, size / 64.0);
        vellorin::DrawAppIcon(painter);
        painter.end();
        const QString folder =
            QDir(QString::fromLocal8Bit(argv[1])).filePath(QString::number(size));
        if (!QDir().mkpath(folder) || !image.save(QDir(folder).filePath("vellorin.png"))) {
            std::fprintf(stderr, "vellorin-draw-icon: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
