#pragma once
// Keeps controls at fixed distances from the container edges they are anchored to.
// A control anchored to both opposite edges stretches with the container.

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace vellorin {

class AnchorLayout : public QObject {
    Q_OBJECT

public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    Q_DECLARE_FLAGS(Edges, Edge)

    // `designSize` is the container size that the design rectangles refer to.
    AnchorLayout(QWidget* container, QSize designSize);

    // Places `control` for the container's current size and keeps it there on resizes.
    void Place(QWidget* control, QRect design, Edges anchors);

    // The rectangle of a design rectangle in a container of the given size.
    static QRect Arrange(QRect design, Edges anchors, QSize designSize, QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> Control;
        QRect Design;
        Edges Anchors;
    };
    void ApplyAll();

    QWidget* mContainer;
    QSize mDesignSize;
    std::vector<Item> mItems;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AnchorLayout::Edges)

} // namespace vellorin
