#include "Common.h"

#include "VersionText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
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

// The screen the window is mostly on, or the primary one when it is on none.
const QScreen* ScreenOf(const QRect& frame) {
    const QScreen* best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = frame.intersected(screen->availableGeometry());
        const qint64 area = static_cast<qint64>(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

QMargins FrameMargins(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    if (outer != inner) {
        return {inner.left() - outer.left(), inner.top() - outer.top(),
                outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    }
    // Before the window manager has framed the window its frame is unknown: a title bar
    // and thin borders are counted, as most desktops draw them.
    const QStyle* style = window.style();
    const int border = std::max(1, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth));
    const int title = std::max(24, style->pixelMetric(QStyle::PM_TitleBarHeight));
    return {border, border + title, border, border};
}

// A stored geometry may come from a larger display, another scale factor or a detached
// monitor: the window is made to fit the available area of its screen, frame included,
// and moved inside it, so that every control and the title bar can be reached.
void FitOnScreen(QWidget& window) {
    const QMargins frame = FrameMargins(window);
    // pos() is the frame's corner, shown or not, as move() takes it.
    const auto outerOf = [&window, &frame] {
        return QRect(window.pos(), window.size().grownBy(frame));
    };
    const QScreen* screen = ScreenOf(outerOf());
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize size = window.size().boundedTo(area.size().shrunkBy(frame));
    if (size != window.size()) {
        window.resize(size);
    }
    const QRect outer = outerOf();
    const int left = std::clamp(outer.left(), area.left(),
                                std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(outer.top(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (left != outer.left() || top != outer.top()) {
        window.move(left, top);
    }
}

namespace {

// With nothing remembered the window takes about two thirds of the primary screen's
// available area, centred; the designed controls keep their anchors as it grows.
void PlaceFirstTime(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize size = (QSizeF(area.size()) * FirstStartShare).toSize().expandedTo(window.size());
    window.resize(size.boundedTo(area.size()));
    window.move(area.left() + (area.width() - window.width()) / 2,
                area.top() + (area.height() - window.height()) / 2);
}

} // namespace

void GetControls(QWidget& window) {
    try {
        if (!Ini) {
            return;
        }
        if (Ini->IntegerValue(kHeader, "Width", 0) == 0 &&
            Ini->IntegerValue(kHeader, "Height", 0) == 0) {
            PlaceFirstTime(window);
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
        FitOnScreen(window);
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
