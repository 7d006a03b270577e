#include "Main.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellorin"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(VELLORIN_VERSION_MAJOR)
                                            .arg(VELLORIN_VERSION_MINOR)
                                            .arg(VELLORIN_VERSION_PATCH));
    vellorin::Main window;
    window.show();
    return QApplication::exec();
}
