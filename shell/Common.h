#pragma once
// Values the whole program shares for a run, and the main window's remembered geometry.

#include "DorvatPrefs.h"

#include <QMargins>
#include <QString>

#include <memory>

class QWidget;

namespace vellorin::Common {

// The application's name: names the single-instance guard and the refusal message.
inline const QString AppName = QStringLiteral("Vellorin");

// "Version 2.3.0": the build's version as the status bar shows it.
extern const QString LVersion;

// The one preferences store of the run, made when the application opens (tests make their
// own). Without one, the remembered settings read as their defaults and are not kept.
extern std::unique_ptr<DorvatPrefs> Ini;

// Restores the window's position, size and maximised state from the preferences. A stored
// 0 leaves that value as it is; the restored window is made to fit the available area of
// its screen (the primary one when it is on none) and moved inside it; with no size stored
// it opens at FirstStartShare of the primary screen, centred. Any failure ends the restore
// silently.
void GetControls(QWidget& window);
// Fits the window, frame included, on the screen it is mostly on, as GetControls does; run
// again once the window is framed, when the frame is known for certain.
void FitOnScreen(QWidget& window);
// The window's frame: as drawn once it is shown, estimated before.
QMargins FrameMargins(const QWidget& window);
inline constexpr double FirstStartShare = 0.65;

// Stores the window's position, size and maximised state (with the size it returns to) in
// the preferences and saves them. Throws
// std::runtime_error when the preferences file cannot be written.
void SetControls(const QWidget& window);

} // namespace vellorin::Common
