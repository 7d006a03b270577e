#include "WorkProgress.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace vellorin {

namespace {

int PercentOf(double fraction) {
    return static_cast<int>(std::clamp(std::floor(fraction * 100.0), 0.0, 100.0));
}

} // namespace

WorkProgress::WorkProgress(QObject* receiver, Show show)
    : mReceiver(receiver), mShow(std::move(show)) {}

std::shared_ptr<WorkProgress> WorkProgress::Open(QObject* receiver, Show show) {
    return std::shared_ptr<WorkProgress>(new WorkProgress(receiver, std::move(show)));
}

Progress WorkProgress::Stage(const QString& name) {
    const int stage = mStages.fetch_add(1);
    return [self = shared_from_this(), stage, name](double fraction) {
        self->Tell(stage, name, fraction);
    };
}

QString WorkProgress::Text(const QString& name, double fraction) {
    return QStringLiteral("%1 %2%").arg(name).arg(PercentOf(fraction));
}

void WorkProgress::Tell(int stage, const QString& name, double fraction) {
    const int told = stage * 1000 + PercentOf(fraction);
    if (mLastTold.exchange(told, std::memory_order_relaxed) == told) {
        return;
    }
    const std::lock_guard<std::mutex> lock(mMutex);
    if (!mReceiver) {
        return;
    }
    // Posted while the receiver is known to be there; an event for a receiver that goes
    // before it is delivered is dropped with it.
    QMetaObject::invokeMethod(
        mReceiver,
        [self = shared_from_this(), text = Text(name, fraction)] {
            if (self->IsOpen()) {
                self->mShow(text);
            }
        },
        Qt::QueuedConnection);
}

bool WorkProgress::IsOpen() {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mReceiver != nullptr;
}

void WorkProgress::Close() {
    const std::lock_guard<std::mutex> lock(mMutex);
    mReceiver = nullptr;
}

} // namespace vellorin
