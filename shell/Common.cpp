#include "Common.h"

#include "VersionText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vellorin::Common {

const QString LVersion = LongVersionText();
std::unique_ptr<DorvatPrefs> Ini;

namespace {

const std::string kHeader = "MainWindow";

// Stored numbers come from a file anyone can edit; keep them within what a window takes.
int ToPixels(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, -1000000, 1000000));
}

// A window is reachable when enough of its top edge to grab it lies on some screen.
bool Reachable(const QRect& frame) {
    const QRect titleStrip(frame.left(), frame.top(), frame.width(), std::min(frame.height(), 30));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = titleStrip.intersected(screen->availableGeometry());
        if (shared.width() >= 40 && shared.height() >= 10) {
            return true;
        }
    }
    return false;
}

// A position stored on a screen that is no longer there (a detached monitor, a smaller
// display) would leave the window out of reach.
void KeepOnScreen(QWidget& window) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary || Reachable(window.frameGeometry())) {
        return;
    }
    const QRect area = primary->availableGeometry();
    const QSize size = window.size().boundedTo(area.size());
    window.resize(size);
    window.move(area.left() + (area.width() - size.width()) / 2,
                area.top() + (area.height() - size.height()) / 2);
}

} // namespace

void GetControls(QWidget& window) {
    try {
        if (!Ini) {
            return;
        }
        // Applied one by one, in this order; the window's own size limits still apply.
        if (const auto top = Ini->IntegerValue(kHeader, "Top", 0); top != 0) {
            window.move(window.x(), ToPixels(top));
        }
        if (const auto left = Ini->IntegerValue(kHeader, "Left", 0); left != 0) {
            window.move(ToPixels(left), window.y());
        }
        if (const auto height = Ini->IntegerValue(kHeader, "Height", 0); height != 0) {
            window.resize(window.width(), ToPixels(height));
        }
        if (const auto width = Ini->IntegerValue(kHeader, "Width", 0); width != 0) {
            window.resize(ToPixels(width), window.height());
        }
        KeepOnScreen(window);
        if (Ini->BooleanValue(kHeader, "Maximized", false)) {
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        }
    } catch (...) {
        // A window at its designed place is better than no window.
    }
}

void SetControls(const QWidget& window) {
    if (!Ini) {
        return;
    }
    // A maximised window keeps the place it goes back to when it is restored.
    const bool maximized = window.isMaximized();
    const QRect normal = maximized ? window.normalGeometry() : window.geometry();
    // The stored corner is the frame's, as move() takes it; the normal geometry is the inner
    // area's, so the frame's title bar and border are taken off it.
    const QPoint frame = window.geometry().topLeft() - window.pos();
    const QPoint corner = maximized ? normal.topLeft() - frame : window.pos();
    Ini->SetIntegerValue(kHeader, "Top", corner.y());
    Ini->SetIntegerValue(kHeader, "Left", corner.x());
    Ini->SetIntegerValue(kHeader, "Width", normal.width());
    Ini->SetIntegerValue(kHeader, "Height", normal.height());
    Ini->SetBooleanValue(kHeader, "Maximized", maximized);
    Ini->SaveData();
}

} // namespace vellorin::Common
