#include "HugePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vellorin {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void PreferHugePages(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size < 2 * kHugePage) {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t alignedBegin = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t alignedEnd = (begin + size) & ~(kHugePage - 1);
    if (alignedEnd > alignedBegin) {
        ::madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)size;
#endif
}

void ReleasePages(void* data, std::size_t size) {
#if defined(__linux__)
    const std::size_t page = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t alignedBegin = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t alignedEnd = (begin + size) & ~(page - 1);
    if (alignedEnd > alignedBegin) {
        ::madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_DONTNEED);
    }
#else
    (void)data;
    (void)size;
#endif
}

void FreeDeleter::operator()(void* p) const {
    std::free(p);
}

void* AllocateLarge(std::size_t size) {
    const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    PreferHugePages(p, rounded);
    return p;
}

void ReserveLarge(std::string& text, std::size_t size) {
    text.clear();
    text.reserve(size);
    PreferHugePages(text.data(), text.capacity());
}

void AppendInSlices(std::string& text, std::string_view from,
                    const std::function<void(std::size_t copied)>& copied) {
    constexpr std::size_t kSlice = std::size_t{4} << 20;
    PageWarmer warmer(text.data(), text.capacity(), 4 * kSlice);
    for (std::size_t at = 0; at < from.size(); at += kSlice) {
        text.append(from.substr(at, kSlice));
        warmer.Reached(text);
        if (copied) {
            copied(std::min(at + kSlice, from.size()));
        }
    }
}

PageWarmer::PageWarmer(char* begin, std::size_t size, std::size_t ahead)
    : mBegin(begin), mSize(size), mAhead(std::max(ahead, 2 * kHugePage)) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (size >= 2 * kHugePage) {
        mThread = std::thread([this] { Run(); });
        Reached(0);
    }
#endif
}

PageWarmer::~PageWarmer() {
    Stop();
    if (mThread.joinable()) {
        mThread.join();
    }
}

void PageWarmer::Ask(std::size_t end) {
    mAsked = end;
    {
        const std::lock_guard lock(mMutex);
        mTarget = std::min(end, mSize);
    }
    mAsk.notify_one();
}

void PageWarmer::Stop() {
    mAsked = SIZE_MAX; // never asks again
    {
        const std::lock_guard lock(mMutex);
        mStop = true;
    }
    mAsk.notify_one();
}

void PageWarmer::Run() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // In steps of a huge page over the whole pages of the buffer; the stop flag is looked
    // at between steps.
    constexpr std::uintptr_t kPage = 4096;
    const auto base = reinterpret_cast<std::uintptr_t>(mBegin);
    const std::uintptr_t last = (base + mSize) & ~(kPage - 1);
    std::size_t done = 0;
    while (true) {
        std::size_t target = 0;
        {
            std::unique_lock lock(mMutex);
            mAsk.wait(lock, [&] { return mStop || mTarget > done; });
            if (mStop) {
                return;
            }
            target = mTarget;
        }
        while (done < target) {
            const std::size_t step = std::min(kHugePage, target - done);
            const std::uintptr_t from = (base + done + kPage - 1) & ~(kPage - 1);
            const std::uintptr_t to = std::min(last, (base + done + step) & ~(kPage - 1));
            if (to > from &&
                ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) {
                return; // not offered here, or the memory is gone: the writer takes its pages
            }
            done += step;
            const std::lock_guard lock(mMutex);
            if (mStop) {
                return;
            }
        }
    }
#endif
}

} // namespace vellorin
