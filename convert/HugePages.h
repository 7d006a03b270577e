#pragma once
// Large buffers are asked to be backed by huge pages where the system offers them: a
// 100 MB text then costs a few dozen page faults instead of tens of thousands.

#include <cstddef>
#include <string>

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

} // namespace vellorin
