#pragma once
// Work that would freeze the window (reading, scanning, converting) runs on the shared
// thread pool; its result comes back to the GUI thread as an ordinary event.

#include <QFutureWatcher>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

namespace vellorin {

template <typename Result> struct BackgroundOutcome {
    Result Value{};
    QString Failure; // empty when the work succeeded
};

// Runs `work` on a pool thread and calls `done` on `owner`'s thread with its result, or
// with the text of the exception it threw. The returned watcher belongs to `owner`:
// deleting it (or `owner`) abandons the work, whose result is then dropped unseen. The
// work itself cannot be interrupted; it runs to its end on its own copy of the data.
template <typename Result>
QObject* RunInBackground(QObject* owner, std::function<Result()> work,
                         std::function<void(Result&&, const QString&)> done) {
    using Outcome = BackgroundOutcome<Result>;
    auto promise = std::make_shared<QPromise<Outcome>>();
    auto* watcher = new QFutureWatcher<Outcome>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                     [watcher, done = std::move(done)] {
                         Outcome outcome = watcher->future().takeResult();
                         watcher->deleteLater();
                         done(std::move(outcome.Value), outcome.Failure);
                     });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->start();
        Outcome outcome;
        try {
            outcome.Value = work();
        } catch (const std::bad_alloc&) {
            outcome.Failure = QStringLiteral("There is not enough memory.");
        } catch (const std::exception& error) {
            outcome.Failure = QString::fromUtf8(error.what());
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    return watcher;
}

} // namespace vellorin
