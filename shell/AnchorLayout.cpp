#include "AnchorLayout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace vellorin {

namespace {

// One axis: start and length in the design, the design and current container lengths.
std::pair<int, int> ArrangeAxis(int start, int length, bool nearEdge, bool farEdge, int designSpan,
                                int span) {
    const int farDistance = designSpan - (start + length);
    if (nearEdge && farEdge) {
        return {start, std::max(0, span - start - farDistance)};
    }
    if (farEdge) {
        return {span - farDistance - length, length};
    }
    return {start, length};
}

} // namespace

AnchorLayout::AnchorLayout(QWidget* container, QSize designSize)
    : QObject(container), mContainer(container), mDesignSize(designSize) {
    container->installEventFilter(this);
}

QRect AnchorLayout::Arrange(QRect design, Edges anchors, QSize designSize, QSize size) {
    const auto [x, w] = ArrangeAxis(design.x(), design.width(), anchors.testFlag(Left),
                                    anchors.testFlag(Right), designSize.width(), size.width());
    const auto [y, h] = ArrangeAxis(design.y(), design.height(), anchors.testFlag(Top),
                                    anchors.testFlag(Bottom), designSize.height(), size.height());
    return {x, y, w, h};
}

void AnchorLayout::Place(QWidget* control, QRect design, Edges anchors) {
    mItems.push_back({control, design, anchors});
    control->setGeometry(Arrange(design, anchors, mDesignSize, mContainer->size()));
}

void AnchorLayout::ApplyAll() {
    for (const Item& item : mItems) {
        if (item.Control) {
            item.Control->setGeometry(
                Arrange(item.Design, item.Anchors, mDesignSize, mContainer->size()));
        }
    }
}

bool AnchorLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mContainer && event->type() == QEvent::Resize) {
        ApplyAll();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vellorin
