#pragma once
// Large buffers are asked to be backed by huge pages where the system offers them: a
// 100 MB text then costs a few dozen page faults instead of tens of thousands.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace vellorin {

// A hint only; does nothing for small buffers or where the system has no such pages.
void PreferHugePages(void* data, std::size_t size);

struct FreeDeleter {
    void operator()(void* p) const;
};

// `size` bytes aligned to the huge-page size, with the hint applied; never null (throws
// std::bad_alloc).
void* AllocateLarge(std::size_t size);

// Makes room for `size` bytes in `text` (emptied) with the huge-page hint applied before
// the memory is first touched.
void ReserveLarge(std::string& text, std::size_t size);

// Gives the whole pages within [data, data + size) back to the system: their bytes are
// not needed any more (they read as zeros if read again). Does nothing where the system
// cannot do it.
void ReleasePages(void* data, std::size_t size);

// Has fresh pages of a buffer made ready on a thread of its own, ahead of a writer that
// fills the buffer from its start: the system zeroes a page when it is first written, and
// on a buffer of a hundred megabytes that zeroing costs the writer's thread about a third
// of its time. The pages are only made present, never written, so the warmer and the
// writer may touch the same page in any order. Where the system cannot do it, nothing
// happens and the writer takes the pages as before.
class PageWarmer {
public:
    // Keeps the pages of [begin, begin + size) ready up to `ahead` bytes beyond the writer.
    PageWarmer(char* begin, std::size_t size, std::size_t ahead);
    ~PageWarmer();
    PageWarmer(const PageWarmer&) = delete;
    PageWarmer& operator=(const PageWarmer&) = delete;

    // The writer has filled the buffer up to `offset`.
    void Reached(std::size_t offset) {
        if (offset + mAhead / 2 > mAsked) {
            Ask(offset + mAhead);
        }
    }
    // The same for a string that was given the buffer: nothing more is warmed once the
    // string has moved to other memory.
    void Reached(const std::string& text) {
        if (text.data() != mBegin) {
            Stop();
        } else {
            Reached(text.size());
        }
    }

private:
    void Ask(std::size_t end);
    void Stop();
    void Run();

    char* const mBegin;
    const std::size_t mSize;
    const std::size_t mAhead;
    std::size_t mAsked = 0; // the writer's own copy of what it asked for
    std::mutex mMutex;
    std::condition_variable mAsk;
    std::size_t mTarget = 0; // guarded: warm up to here
    bool mStop = false;      // guarded
    std::thread mThread;
};

// Appends `from` to `text` a slice at a time while a PageWarmer readies the fresh pages of
// the room reserved in `text`: zeroing them costs more than copying into them. `copied`,
// when given, is told after each slice how many bytes of `from` are in.
void AppendInSlices(std::string& text, std::string_view from,
                    const std::function<void(std::size_t copied)>& copied = {});

} // namespace vellorin
