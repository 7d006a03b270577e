#include "PiecePipe.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vellorin {

namespace {

class Pipe {
public:
    struct Stopped {};

    // Copies `piece` into a room of its own (one read already, when there is one) and waits
    // while the reader has enough before it.
    void Push(std::string_view piece) {
        std::string room;
        {
            std::unique_lock lock(mMutex);
            mChanged.wait(lock, [this] { return mStopped || mFull.size() < kMostWaiting; });
            if (mStopped) {
                throw Stopped{};
            }
            if (!mSpare.empty()) {
                room = std::move(mSpare.back());
                mSpare.pop_back();
            }
        }
        room.assign(piece);
        const std::lock_guard lock(mMutex);
        mFull.push_back(std::move(room));
        mChanged.notify_all();
    }

    void Close(std::exception_ptr failure) {
        const std::lock_guard lock(mMutex);
        mClosed = true;
        mFailure = std::move(failure);
        mChanged.notify_all();
    }

    // The next piece into `piece` (whose old room is kept for another); false after the last.
    bool Pop(std::string& piece) {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mClosed || !mFull.empty(); });
        if (mFull.empty()) {
            return false;
        }
        if (piece.capacity() > 0) {
            mSpare.push_back(std::move(piece));
        }
        piece = std::move(mFull.front());
        mFull.pop_front();
        mChanged.notify_all();
        return true;
    }

    void Stop() {
        const std::lock_guard lock(mMutex);
        mStopped = true;
        mChanged.notify_all();
    }

    std::exception_ptr Failure() {
        const std::lock_guard lock(mMutex);
        return mFailure;
    }

private:
    static constexpr std::size_t kMostWaiting = 4;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::string> mFull;
    std::vector<std::string> mSpare;
    bool mClosed = false;
    bool mStopped = false;
    std::exception_ptr mFailure;
};

} // namespace

void PipePieces(const std::function<void(const PieceSink& sink)>& write, const PieceSink& read) {
    Pipe pipe;
    std::thread writer([&write, &pipe] {
        try {
            write([&pipe](std::string_view piece) {
                if (!piece.empty()) {
                    pipe.Push(piece);
                }
            });
            pipe.Close(nullptr);
        } catch (const Pipe::Stopped&) {
            pipe.Close(nullptr);
        } catch (...) {
            pipe.Close(std::current_exception());
        }
    });
    struct Joiner {
        Pipe& Pieces;
        std::thread& Writer;
        ~Joiner() {
            Pieces.Stop();
            Writer.join();
        }
    } joiner{pipe, writer};
    std::string piece;
    while (pipe.Pop(piece)) {
        read(piece);
    }
    if (const std::exception_ptr failure = pipe.Failure()) {
        std::rethrow_exception(failure);
    }
}

} // namespace vellorin
