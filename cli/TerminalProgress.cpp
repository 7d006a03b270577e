#include "TerminalProgress.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vellorin::cli {

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration DelayFromEnvironment() {
    double seconds = 0.5;
    if (const char* text = std::getenv("VELLORIN_PROGRESS_DELAY")) {
        double given = 0;
        const char* end = text + std::strlen(text);
        if (const auto [at, error] = std::from_chars(text, end, given);
            error == std::errc() && at == end && given >= 0) {
            seconds = given;
        }
    }
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            return; // a terminal that went away is no reason to stop the work
        }
        done += static_cast<std::size_t>(written);
    }
}

// A line wider than the terminal would wrap, and the carriage return would then not reach
// its start: the stage is cut to leave room for the figure, never inside a UTF-8 sequence.
std::string FitToTerminal(int fd, std::string line, const std::string& figure) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col <= figure.size() + 1) {
        return line + figure;
    }
    const std::size_t room = size.ws_col - 1U - figure.size();
    std::size_t at = 0, shown = 0;
    while (at < line.size() && shown < room) {
        ++at;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) {
            ++at;
        }
        ++shown;
    }
    line.resize(at);
    return line + figure;
}

} // namespace

TerminalProgress::TerminalProgress(bool enabled, int fd)
    : mEnabled(enabled && ::isatty(fd) == 1), mFd(fd), mStart(Clock::now()),
      mDelay(DelayFromEnvironment()) {}

TerminalProgress::~TerminalProgress() {
    Clear();
}

Progress TerminalProgress::Stage(std::string stage) {
    if (!mEnabled) {
        return {};
    }
    return [this, stage = std::move(stage)](double fraction) { Tell(stage, fraction); };
}

void TerminalProgress::Tell(const std::string& stage, double fraction) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mMutex);
    // A new stage shows at once; within one, the figure is redrawn ten times a second at most.
    if (mStopped || now - mStart < mDelay ||
        (stage == mShownStage && now - mLastDrawn < std::chrono::milliseconds(100))) {
        return;
    }
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    std::string line = FitToTerminal(mFd, stage, ": " + std::to_string(percent) + "%");
    if (line == mShown) {
        return;
    }
    mLastDrawn = now;
    mShownStage = stage;
    // Back to the start of the line, the new text, and the rest of the old one erased.
    WriteAll(mFd, "\r" + line + "\x1b[K");
    mShown = std::move(line);
}

void TerminalProgress::Stop() {
    Clear();
    std::lock_guard lock(mMutex);
    mStopped = true;
}

void TerminalProgress::Clear() {
    std::lock_guard lock(mMutex);
    if (!mShown.empty()) {
        WriteAll(mFd, "\r\x1b[K");
        mShown.clear();
    }
}

} // namespace vellorin::cli
