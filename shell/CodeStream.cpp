/*
 * Carries generated code from one writer thread to a reader that sees a growing prefix. Pieces
 * that fit the reserved capacity are appended in place and published with a release store; the
 * rest wait in mRest until Take joins them.
 */
#include "CodeStream.h"

#include <HugePages.h>

namespace vellorin {

void CodeStream::Reserve(std::size_t size) {
    ReserveLarge(mBytes, size);
    mData = mBytes.data();
}

void CodeStream::Write(std::string_view piece) {
    // Appending within the capacity never moves the bytes the reader may be reading.
    if (mRest.empty() && mData != nullptr && mBytes.size() + piece.size() <= mBytes.capacity()) {
        mBytes.append(piece);
        mReady.store(mBytes.size(), std::memory_order_release);
    } else {
        mRest.append(piece);
    }
}

std::string_view CodeStream::Published() const {
    const std::size_t ready = mReady.load(std::memory_order_acquire);
    return ready == 0 ? std::string_view() : std::string_view(mData, ready);
}

std::string CodeStream::Take() {
    mBytes.append(mRest);
    mRest.clear();
    mRest.shrink_to_fit();
    mReady.store(0, std::memory_order_release);
    mData = nullptr;
    return std::move(mBytes);
}

} // namespace vellorin
