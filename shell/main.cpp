// Start-up: one instance per user, the version text, the preferences store, then the
// main window; closing it stores its geometry and ends the program.

#include "Common.h"
#include "KxUtils.h"
#include "Main.h"
#include "MenuBar1.h"
#include "MsgBox.h"
#include "VersionText.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    using namespace vellorin;
    QApplication app(argc, argv);
    QApplication::setApplicationName(Common::AppName);
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(VELLORIN_VERSION_MAJOR)
                                            .arg(VELLORIN_VERSION_MINOR)
                                            .arg(VELLORIN_VERSION_PATCH));
    MenuBar1::Shared();

    if (KxUtils::AppRunning(Common::AppName)) {
        const QString refusal = QStringLiteral("Sorry. ") + Common::AppName +
                                QStringLiteral(" is already running.");
        std::fprintf(stderr, "%s\n", qPrintable(refusal));
        std::fflush(stderr);
        MsgBox::Inform(nullptr, refusal);
        return 1;
    }
    Common::LVersion = LongVersionText();
    Common::Ini = std::make_unique<DorvatPrefs>();
    if (!Common::Ini->LoadError().isEmpty()) {
        std::fprintf(stderr, "Vellorin: %s\n", qPrintable(Common::Ini->LoadError()));
    }

    Main window;
    window.show();
    const int status = QApplication::exec();
    Common::Ini.reset();
    return status;
}
