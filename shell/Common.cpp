#include "Common.h"

#include "VersionText.h"

#include <QWidget>

#include <algorithm>

namespace vellorin::Common {

QString LVersion = LongVersionText();
std::unique_ptr<DorvatPrefs> Ini;

namespace {

const std::string kHeader = "MainWindow";

// Stored numbers come from a file anyone can edit; keep them within what a window takes.
int ToPixels(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, -1000000, 1000000));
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
    } catch (...) {
        // A window at its designed place is better than no window.
    }
}

void SetControls(const QWidget& window) {
    if (!Ini) {
        return;
    }
    Ini->SetIntegerValue(kHeader, "Top", window.y());
    Ini->SetIntegerValue(kHeader, "Left", window.x());
    Ini->SetIntegerValue(kHeader, "Width", window.width());
    Ini->SetIntegerValue(kHeader, "Height", window.height());
    Ini->SaveData();
}

} // namespace vellorin::Common
