#pragma once
// The one place for processor-specific code: which vector instructions the engine may use,
// and the byte scans every parse step shares. The few larger kernels that stay beside the
// code they serve (the marker search, normalising, listing worksheets, the quiet stretch of
// a worksheet) are compiled under VELLORIN_X86 and run only when HasAvx2() or Sse2() says so.
//
// The environment variable VELLORIN_SIMD, read once, narrows what is used: "sse2" leaves out
// AVX2, "none" leaves out SSE2 as well, so the portable loops can be tested on any machine.

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) && defined(__GNUC__)
#define VELLORIN_X86 1
#include <immintrin.h>
#define VELLORIN_AVX2_TARGET __attribute__((target("avx2")))
#else
#define VELLORIN_X86 0
#endif

namespace vellorin::simd {

enum class Level { kNone, kSse2, kAvx2 };

// What the processor offers, narrowed by VELLORIN_SIMD; worked out once.
Level ChosenLevel();

namespace detail {
inline const Level kLevel = ChosenLevel();
} // namespace detail

inline bool HasAvx2() {
    return detail::kLevel == Level::kAvx2;
}

inline bool Sse2() {
#if VELLORIN_X86 && defined(__SSE2__)
    return detail::kLevel != Level::kNone;
#else
    return false;
#endif
}

// The first byte `c` at or after `from`, or npos.
inline std::size_t FindByte(std::string_view text, char c, std::size_t from = 0) {
    std::size_t i = from;
#if VELLORIN_X86 && defined(__SSE2__)
    if (Sse2()) {
        const __m128i wanted = _mm_set1_epi8(c);
        for (; i + 16 <= text.size(); i += 16) {
            const __m128i chunk =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const auto bits =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
            if (bits != 0) {
                return i + static_cast<std::size_t>(__builtin_ctz(bits));
            }
        }
    }
#endif
    for (; i < text.size(); ++i) {
        if (text[i] == c) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The same for a byte that mostly stands a few places on, as in markup: the first 64 bytes
// are looked at here, the rest by memchr.
inline std::size_t FindByteNear(std::string_view text, char c, std::size_t from) {
    constexpr std::size_t kNear = 64;
    if (from >= text.size()) {
        return std::string_view::npos;
    }
    const std::size_t near = text.size() - from > kNear ? from + kNear : text.size();
    const std::size_t found = FindByte(text.substr(0, near), c, from);
    if (found != std::string_view::npos || near == text.size()) {
        return found;
    }
    const void* at = std::memchr(text.data() + near, c, text.size() - near);
    return at == nullptr ? std::string_view::npos
                         : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
}

// The first of the two bytes `a` and `b` in [at, end), or end.
inline const char* FindEither(const char* at, const char* end, char a, char b) {
#if VELLORIN_X86 && defined(__SSE2__)
    if (Sse2()) {
        const __m128i wantA = _mm_set1_epi8(a);
        const __m128i wantB = _mm_set1_epi8(b);
        for (; end - at >= 16; at += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const auto bits = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, wantA), _mm_cmpeq_epi8(chunk, wantB))));
            if (bits != 0) {
                return at + __builtin_ctz(bits);
            }
        }
    }
#endif
    while (at < end && *at != a && *at != b) {
        ++at;
    }
    return at;
}

// The first byte at or after `at` that is not ASCII, or the end of the text.
inline std::size_t FindNonAscii(std::string_view text, std::size_t at) {
#if VELLORIN_X86 && defined(__SSE2__)
    if (Sse2()) {
        for (; at + 16 <= text.size(); at += 16) {
            const __m128i chunk =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
            const auto bits = static_cast<unsigned>(_mm_movemask_epi8(chunk));
            if (bits != 0) {
                return at + static_cast<std::size_t>(__builtin_ctz(bits));
            }
        }
    }
#endif
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) {
        ++at;
    }
    return at;
}

} // namespace vellorin::simd
