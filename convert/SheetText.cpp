#include "SheetText.h"

#include "Simd.h"

namespace vellorin {

namespace {

// Whether `a` (and `b` after it), folded, begin one of the stripped elements' names.
bool OpensStrippedName(char a, char b) {
    return a == 'w' || a == 't' || a == 'n' || (a == 'c' && b == 'o');
}

std::size_t FirstStrippedTagScalar(std::string_view text, std::size_t from) {
    const char* const end = text.data() + text.size();
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == '<' && CouldStartStrippedTag(text.data() + at, end)) {
            return at;
        }
    }
    return text.size();
}

#if VELLORIN_X86
// The first "<" at or after `from` that CouldStartStrippedTag counts, or text.size(); 32
// bytes at a time, the last stretch shorter than a window left to the byte loop.
VELLORIN_AVX2_TARGET std::size_t FirstStrippedTag(std::string_view text, std::size_t from) {
    const char* const data = text.data();
    const __m256i open = _mm256_set1_epi8('<');
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i fold = _mm256_set1_epi8(0x20);
    const __m256i w = _mm256_set1_epi8('w');
    const __m256i t = _mm256_set1_epi8('t');
    const __m256i n = _mm256_set1_epi8('n');
    const __m256i c = _mm256_set1_epi8('c');
    const __m256i o = _mm256_set1_epi8('o');
    const auto load = [data](std::size_t at) VELLORIN_AVX2_TARGET {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    };
    // The names' first letters (and "co") at a byte and the one after it, folded.
    const auto opens = [&](__m256i a, __m256i b) VELLORIN_AVX2_TARGET {
        return _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(a, w), _mm256_cmpeq_epi8(a, t)),
            _mm256_or_si256(_mm256_cmpeq_epi8(a, n),
                            _mm256_and_si256(_mm256_cmpeq_epi8(a, c), _mm256_cmpeq_epi8(b, o))));
    };
    constexpr std::size_t kWindow = 32;
    std::size_t at = from;
    // Each window reads its 32 bytes and the three after them.
    for (; at + kWindow + 3 <= text.size(); at += kWindow) {
        const __m256i starts = _mm256_cmpeq_epi8(load(at), open);
        if (_mm256_movemask_epi8(starts) == 0) {
            continue;
        }
        const __m256i b1 = load(at + 1);
        const __m256i f1 = _mm256_or_si256(b1, fold);
        const __m256i f2 = _mm256_or_si256(load(at + 2), fold);
        const __m256i f3 = _mm256_or_si256(load(at + 3), fold);
        const __m256i tag = _mm256_or_si256(
            opens(f1, f2), _mm256_and_si256(_mm256_cmpeq_epi8(b1, slash), opens(f2, f3)));
        const auto bits =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(starts, tag)));
        if (bits != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(bits));
        }
    }
    return FirstStrippedTagScalar(text, at);
}
#endif

} // namespace

bool CouldStartStrippedTag(const char* at, const char* end) {
    if (end - at < 4) {
        return true;
    }
    const char first = at[1];
    const char second = FoldCase(at[2]);
    return OpensStrippedName(FoldCase(first), second) ||
           (first == '/' && OpensStrippedName(second, FoldCase(at[3])));
}

bool IsStrippedTagMarker(const Marker& marker) {
    const std::string_view text = marker.text;
    return text.size() >= 4 && text.front() == '<' &&
           CouldStartStrippedTag(text.data(), text.data() + text.size());
}

void SheetText::MarkQuietStretch() {
    mQuiet = false;
#if VELLORIN_X86
    if (!simd::HasAvx2()) {
        return;
    }
    constexpr Marker kRowStart("<Row");
    const std::string_view text = View();
    const std::size_t begin = FindNoCase(text, kRowStart);
    if (begin == npos) {
        return;
    }
    const std::size_t end = FirstStrippedTag(text, begin);
    if (end > begin) {
        mQuiet = true;
        mQuietBegin = mFront + begin;
        mQuietEnd = mFront + end;
    }
#endif
}

} // namespace vellorin
