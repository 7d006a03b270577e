#pragma once
// How far the window's work on a worker thread has come, shown beside the wheel as a stage
// and a percentage ("Reading 40%"). The worker tells fractions from whatever thread it
// likes; a text is posted to the window's thread, queued, only when the stage or its whole
// percent changes, so telling costs the work next to nothing. Once the channel is closed
// (the work ended or was given up, or the window is going) nothing more is shown.

#include <Progress.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vellorin {

class WorkProgress : public std::enable_shared_from_this<WorkProgress> {
public:
    using Show = std::function<void(const QString& text)>;

    // `show` runs on `receiver`'s thread. Close the channel before `receiver` goes.
    static std::shared_ptr<WorkProgress> Open(QObject* receiver, Show show);

    // The callback for the fractions of one stage ("Reading", "Converting"); it keeps the
    // channel alive, and may outlive it.
    Progress Stage(const QString& name);
    // Nothing told from now on is shown, and nothing told before that has not been shown yet.
    void Close();

    // The text shown for `fraction` of stage `name`: "Reading 40%".
    static QString Text(const QString& name, double fraction);

private:
    WorkProgress(QObject* receiver, Show show);
    void Tell(int stage, const QString& name, double fraction);
    bool IsOpen();

    std::mutex mMutex;
    QObject* mReceiver; // null once closed
    Show mShow;
    std::atomic<int> mStages{0};
    std::atomic<int> mLastTold{-1}; // stage * 1000 + percent of the last text posted
};

} // namespace vellorin
