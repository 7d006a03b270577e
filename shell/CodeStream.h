#pragma once
// Generated code on its way from the worker that writes it to the window that shows it: the
// writer appends pieces into room set aside once, which never moves, and publishes how far
// it has come; the window reads what is published while the rest is still being written, so
// that the first screen of code need not wait for the last line.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace vellorin {

class CodeStream {
public:
    CodeStream() = default;
    CodeStream(const CodeStream&) = delete;
    CodeStream& operator=(const CodeStream&) = delete;

    // Writer: sets aside room for about `size` bytes before the first Write.
    void Reserve(std::size_t size);
    // Writer: no more lines than this will be written (the line numbers' width follows it).
    void SetLineBound(long long lines) { mLineBound.store(lines, std::memory_order_release); }
    long long LineBound() const { return mLineBound.load(std::memory_order_acquire); }
    // Writer: adds a piece. Pieces beyond the room set aside are held back until Take.
    void Write(std::string_view piece);
    // Writer: there is nothing more.
    void Close() { mClosed.store(true, std::memory_order_release); }

    // Reader: the bytes published so far; they stay where they are until Take.
    std::string_view Published() const;
    bool Closed() const { return mClosed.load(std::memory_order_acquire); }
    // Reader, once the writer has closed: the whole code. Published bytes stay where they
    // were unless some were held back.
    std::string Take();

private:
    std::string mBytes;
    std::string mRest; // held back: what did not fit the room set aside
    const char* mData = nullptr;
    std::atomic<std::size_t> mReady{0};
    std::atomic<bool> mClosed{false};
    std::atomic<long long> mLineBound{0};
};

} // namespace vellorin
