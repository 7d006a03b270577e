#include "kxExtendsOther.h"

#include <QWidget>

namespace vellorin::kxExtendsOther {

void CenterMe(QWidget* self, const QWidget* target) {
    // Computed with fractions, then cut toward zero.
    const double left = target->x() + (target->width() - self->width()) / 2.0;
    const double top = target->y() + (target->height() - self->height()) / 2.0;
    self->move(static_cast<int>(left), static_cast<int>(top));
    self->repaint();
}

} // namespace vellorin::kxExtendsOther
