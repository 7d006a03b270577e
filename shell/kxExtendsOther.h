#pragma once
// Operations offered on every control.

class QWidget;

namespace vellorin::kxExtendsOther {

// Centres `self` over `target`; both must share one coordinate space (the same parent).
void CenterMe(QWidget* self, const QWidget* target);

} // namespace vellorin::kxExtendsOther
