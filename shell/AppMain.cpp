// Start-up: one instance per user, the version text, the preferences store, then the
// main window; closing it stores its geometry and ends the program.
//
//   vellorin [WORKBOOK]
//
// A workbook named on the command line opens at start; when the program already runs, the
// running window receives it and comes to the front.

#include "AppIcon.h"
#include "Common.h"
#include "InstanceChannel.h"
#include "KxUtils.h"
#include "Main.h"
#include "MenuBar1.h"
#include "MsgBox.h"
#include "UserSettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    using namespace vellorin;
    QApplication app(argc, argv);
    QApplication::setApplicationName(Common::AppName);
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(VELLORIN_VERSION_MAJOR)
                                            .arg(VELLORIN_VERSION_MINOR)
                                            .arg(VELLORIN_VERSION_PATCH));
    QApplication::setWindowIcon(AppIcon());
    MenuBar1::Shared();

    const QStringList arguments = QApplication::arguments().mid(1);
    const QString workbook =
        arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).absoluteFilePath();

    if (KxUtils::AppRunning(Common::AppName)) {
        const QString socket = InstanceChannel::SocketPath(KxUtils::pMutex->FilePath());
        if (!workbook.isEmpty() && InstanceChannel::Send(socket, workbook)) {
            std::fprintf(stderr, "Vellorin: %s was handed to the running window.\n",
                         qPrintable(workbook));
            return 0;
        }
        const QString refusal =
            QStringLiteral("Sorry. ") + Common::AppName + QStringLiteral(" is already running.");
        std::fprintf(stderr, "%s\n", qPrintable(refusal));
        std::fflush(stderr);
        MsgBox::Inform(nullptr, refusal);
        return 1;
    }
    Common::Ini = std::make_unique<DorvatPrefs>();
    if (!Common::Ini->LoadError().isEmpty()) {
        std::fprintf(stderr, "Vellorin: %s\n", qPrintable(Common::Ini->LoadError()));
    }

    Main window(Main::Startup::Application);
    // Saving now tells at once whether the preferences can be kept at all.
    UserSettings::SetWrapLongLines(UserSettings::WrapLongLines());
    if (!UserSettings::SaveProblem().isEmpty()) {
        std::fprintf(stderr, "Vellorin: preferences cannot be saved: %s\n",
                     qPrintable(UserSettings::SaveProblem()));
        window.ShowPreferencesProblem(UserSettings::SaveProblem());
    }
    std::unique_ptr<InstanceChannel> channel;
    if (KxUtils::pMutex->State() == InstanceLock::Status::Held) {
        channel = std::make_unique<InstanceChannel>(
            InstanceChannel::SocketPath(KxUtils::pMutex->FilePath()));
        QObject::connect(channel.get(), &InstanceChannel::FileReceived, &window,
                         [&window](const QString& path) {
                             window.ComeToFront();
                             window.OpenWorkbook(path);
                         });
    }
    window.show();
    if (!workbook.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, workbook] { window.OpenWorkbook(workbook); });
    }
    const int status = QApplication::exec();
    channel.reset();
    Common::Ini.reset();
    return status;
}
