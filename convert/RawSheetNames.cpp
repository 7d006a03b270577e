// Listing the worksheets of a workbook text without normalising it. Normalising only
// deletes bytes (line breaks, and spaces next to tags), so every "<" of the normalised text
// is a "<" of the raw text, and the normalised text from such a "<" on is the raw text
// from there normalised on its own. A worksheet marker can only start at a "<" followed by
// "W", "/W" or a line break (the one byte normalising can remove between the marker's own
// letters); those few places are found at the speed of a memchr and checked one by one.

#include "Simd.h"
#include "TextOps.h"
#include "WorkbookScan.h"

namespace vellorin {

namespace {

constexpr std::string_view kOpen = "<Worksheet ";
constexpr std::string_view kClose = "</Worksheet>";

bool IsBreak(char c) {
    return c == '\r' || c == '\n';
}

bool MayStartMarker(std::string_view raw, std::size_t at) {
    const auto next = [&](std::size_t i) { return at + i < raw.size() ? raw[at + i] : '\0'; };
    const char second = next(1);
    if (FoldCase(second) == 'w' || IsBreak(second)) {
        return true;
    }
    const char third = next(2);
    return second == '/' && (FoldCase(third) == 'w' || IsBreak(third));
}

std::size_t ScalarCandidates(std::string_view raw, std::size_t from, std::size_t to,
                             const auto& found, bool& stop) {
    for (std::size_t i = from; i < to && !stop; ++i) {
        if (raw[i] == '<' && MayStartMarker(raw, i) && !found(i)) {
            stop = true;
        }
    }
    return to;
}

#if VELLORIN_X86
template <typename Found>
VELLORIN_AVX2_TARGET std::size_t Avx2Candidates(std::string_view raw, std::size_t from,
                                                const Found& found, bool& stop) {
    const char* data = raw.data();
    const __m256i lt = _mm256_set1_epi8('<');
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i lower = _mm256_set1_epi8(0x20);
    const __m256i w = _mm256_set1_epi8('w');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    std::size_t i = from;
    for (; i + 34 <= raw.size() && !stop; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i isLt = _mm256_cmpeq_epi8(a, lt);
        if (_mm256_testz_si256(isLt, isLt)) {
            continue;
        }
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 2));
        // A "W" in either case, or a line break, after the "<" or after "</".
        const __m256i bMarks =
            _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(b, lower), w),
                            _mm256_or_si256(_mm256_cmpeq_epi8(b, cr), _mm256_cmpeq_epi8(b, lf)));
        const __m256i cMarks =
            _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(c, lower), w),
                            _mm256_or_si256(_mm256_cmpeq_epi8(c, cr), _mm256_cmpeq_epi8(c, lf)));
        const __m256i hit = _mm256_and_si256(
            isLt, _mm256_or_si256(bMarks, _mm256_and_si256(_mm256_cmpeq_epi8(b, slash), cMarks)));
        auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
        while (bits != 0 && !stop) {
            if (!found(i + static_cast<std::size_t>(__builtin_ctz(bits)))) {
                stop = true;
            }
            bits &= bits - 1;
        }
    }
    return i;
}
#endif

// Hands the positions of the "<" that may start a marker, from `from` on, to `found` until
// it returns false.
template <typename Found>
void EachCandidate(std::string_view raw, std::size_t from, Found&& found) {
    bool stop = false;
    std::size_t at = from;
#if VELLORIN_X86
    if (simd::HasAvx2()) {
        at = Avx2Candidates(raw, from, found, stop);
    }
#endif
#if VELLORIN_X86 && defined(__SSE2__)
    const char* data = raw.data();
    const __m128i lt = _mm_set1_epi8('<');
    for (; simd::Sse2() && at + 16 <= raw.size() && !stop; at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, lt)));
        while (bits != 0 && !stop) {
            const std::size_t i = at + static_cast<std::size_t>(__builtin_ctz(bits));
            if (MayStartMarker(raw, i) && !found(i)) {
                stop = true;
            }
            bits &= bits - 1;
        }
    }
#endif
    if (!stop) {
        ScalarCandidates(raw, at, raw.size(), found, stop);
    }
}

// The normalised text from raw[at] (a "<") on, up to `limit` bytes; with stopAtTagEnd, up to
// and with the first ">".
std::string NormalisedFrom(std::string_view raw, std::size_t at, std::size_t limit,
                           bool stopAtTagEnd) {
    std::size_t end = at;
    if (stopAtTagEnd) {
        end = raw.find('>', at);
        end = end == npos ? raw.size() : end + 1;
    } else {
        // Enough raw bytes to give `limit` normalised ones, unless breaks and spaces abound;
        // then the loop below asks for more.
        end = std::min(raw.size(), at + limit * 2);
    }
    while (true) {
        std::string text = NormaliseWorkbookText(raw.substr(at, end - at));
        // A run of blanks at the cut is decided by what follows it: take one byte more.
        const bool cutInRun = end < raw.size() && (raw[end - 1] == ' ' || IsBreak(raw[end - 1]));
        if (stopAtTagEnd || end == raw.size() || (text.size() >= limit && !cutInRun)) {
            return text.substr(0, stopAtTagEnd ? npos : limit);
        }
        end = at + std::min(raw.size() - at, (end - at) * 2 + 16);
    }
}

bool IsMarkerAt(std::string_view raw, std::size_t at, std::string_view marker) {
    // Up to the first blank, the raw bytes are the normalised ones.
    const std::string_view head = raw.substr(at, marker.size());
    const std::size_t blank = head.find_first_of("\r\n ");
    if (blank == npos) {
        return EqualsNoCase(head, marker);
    }
    if (!StartsWithNoCase(marker, head.substr(0, blank))) {
        return false;
    }
    return StartsWithNoCase(NormalisedFrom(raw, at, marker.size(), false), marker);
}

} // namespace

std::vector<std::string> WorksheetNamesOfRawText(std::string_view raw) {
    // FindWorksheets, step for step, on the places where a marker may start.
    std::vector<std::string> names;
    std::size_t openAt = npos; // a found open marker whose close is looked for
    EachCandidate(raw, 0, [&](std::size_t at) {
        if (openAt == npos) {
            if (IsMarkerAt(raw, at, kOpen)) {
                openAt = at;
            }
            return true;
        }
        if (IsMarkerAt(raw, at, kClose)) {
            names.push_back(WorksheetDisplayName(NormalisedFrom(raw, openAt, 0, true)));
            openAt = npos;
        }
        return true;
    });
    if (openAt != npos) {
        // No close after this open, so none after any later open either: every later open
        // marker is an entry of its own, scanning on inside this one.
        names.emplace_back(); // only the marker: no tag end, so no name
        const std::size_t from = openAt + 1;
        EachCandidate(raw, from, [&](std::size_t at) {
            if (IsMarkerAt(raw, at, kOpen)) {
                names.emplace_back();
            }
            return true;
        });
    }
    return names;
}

} // namespace vellorin
