#include "HugePages.h"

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

} // namespace vellorin
