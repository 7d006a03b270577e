#pragma once
// The application icon, drawn in the program: the same picture as vellorin.svg, so a
// window run from the build tree shows it too, before any icon theme holds it.

#include <QIcon>

class QPainter;

namespace vellorin {

// Paints the icon into the 64 by 64 box at the painter's origin.
void DrawAppIcon(QPainter& p);

// The icon theme's "vellorin" when one is installed, otherwise the drawn picture.
QIcon AppIcon();

} // namespace vellorin
