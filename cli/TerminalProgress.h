#pragma once
// A sign of life on a terminal: once the work has run for a moment, one line on standard
// error ("Converting Budget: 42%") that is rewritten in place and cleared at the end.
// Nothing is drawn when standard error is not a terminal.

#include "Progress.h"

#include <chrono>
#include <mutex>
#include <string>

namespace vellorin::cli {

class TerminalProgress {
public:
    // `enabled` false draws nothing (--quiet); otherwise lines are drawn when descriptor
    // `fd` is a terminal. The environment variable VELLORIN_PROGRESS_DELAY (seconds) sets the
    // moment the first line may appear, 0.5 by default.
    explicit TerminalProgress(bool enabled, int fd = 2);
    ~TerminalProgress(); // clears the line
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // A callback for the stage named `stage`; safe to call from any thread. Empty when
    // nothing is drawn, so that the work pays nothing for it.
    Progress Stage(std::string stage);
    // Removes the line, if one is shown, before other text goes to standard error.
    void Clear();
    // Clears the line and draws no more, when other text is about to go to the terminal.
    void Stop();

private:
    void Tell(const std::string& stage, double fraction);

    bool mEnabled = false;
    int mFd = 2;
    std::chrono::steady_clock::time_point mStart;
    std::chrono::steady_clock::duration mDelay;
    std::chrono::steady_clock::time_point mLastDrawn;
    std::string mShown; // the line on the terminal now, empty when none
    std::string mShownStage;
    bool mStopped = false;
    std::mutex mMutex;
};

} // namespace vellorin::cli
