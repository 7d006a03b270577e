#pragma once
// Items handed from the thread that makes them to the thread that uses them, in order. At
// most `Most` wait, so memory stays bounded whichever side is slower. The user can stop the
// maker, which then fails at its next Push; the maker tells how its making ended. Used
// items can be given back for the maker to fill again, so that their room is reused.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vellorin {

template <typename T, std::size_t Most> class HandOver {
public:
    // Thrown by Push once the user has stopped.
    struct Stopped {};

    void Push(T item) {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mStopped || mWaiting.size() < Most; });
        if (mStopped) {
            throw Stopped{};
        }
        mWaiting.push_back(std::move(item));
        mChanged.notify_all();
    }

    // After the last item: how the making ended (null when it went well).
    void Close(std::exception_ptr failure) {
        const std::lock_guard lock(mMutex);
        mClosed = true;
        mFailure = std::move(failure);
        mChanged.notify_all();
    }

    // The next item, or nothing after the last.
    std::optional<T> Pop() {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mClosed || !mWaiting.empty(); });
        if (mWaiting.empty()) {
            return std::nullopt;
        }
        std::optional<T> item(std::move(mWaiting.front()));
        mWaiting.pop_front();
        mChanged.notify_all();
        return item;
    }

    // An item given back, to be filled again, or nothing.
    std::optional<T> Spare() {
        const std::lock_guard lock(mMutex);
        if (mSpare.empty()) {
            return std::nullopt;
        }
        std::optional<T> item(std::move(mSpare.back()));
        mSpare.pop_back();
        return item;
    }

    void GiveBack(T item) {
        const std::lock_guard lock(mMutex);
        mSpare.push_back(std::move(item));
    }

    // The user stops listening: the maker gives up at its next Push.
    void Stop() {
        const std::lock_guard lock(mMutex);
        mStopped = true;
        mChanged.notify_all();
    }

    bool IsStopped() {
        const std::lock_guard lock(mMutex);
        return mStopped;
    }

    std::exception_ptr Failure() {
        const std::lock_guard lock(mMutex);
        return mFailure;
    }

    // The maker run on a thread of its own, which closes the hand-over when the making ends
    // (with its failure, if any). When it goes out of scope, however the user's side ended,
    // the maker is stopped and its thread waited for.
    class Maker {
    public:
        template <typename Make>
        Maker(HandOver& handOver, Make make)
            : mHandOver(handOver), mThread([&handOver, make = std::move(make)]() mutable {
                  try {
                      make();
                      handOver.Close(nullptr);
                  } catch (...) {
                      handOver.Close(std::current_exception());
                  }
              }) {}
        ~Maker() {
            mHandOver.Stop();
            mThread.join();
        }
        Maker(const Maker&) = delete;
        Maker& operator=(const Maker&) = delete;

    private:
        HandOver& mHandOver;
        std::thread mThread;
    };

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<T> mWaiting;
    std::vector<T> mSpare;
    bool mClosed = false;
    bool mStopped = false;
    std::exception_ptr mFailure;
};

} // namespace vellorin
