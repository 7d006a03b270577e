#include "TextOps.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vellorin {

namespace {

bool MatchesAt(const char* data, std::string_view needle) {
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (FoldCase(data[i]) != FoldCase(needle[i])) {
            return false;
        }
    }
    return true;
}

std::size_t FindNoCaseSse2(std::string_view text, const Marker& marker, std::size_t from) {
    const std::string_view needle = marker.text;
    if (needle.empty()) {
        return from <= text.size() ? from : npos;
    }
    if (from >= text.size() || text.size() - from < needle.size()) {
        return npos;
    }
    const char* data = text.data();
    const std::size_t last = text.size() - needle.size(); // last possible start
    const auto matchesAt = [&](std::size_t pos) {
        for (std::size_t i = 0; i < needle.size(); ++i) {
            if (FoldCase(data[pos + i]) != FoldCase(needle[i])) {
                return false;
            }
        }
        return true;
    };
    const std::size_t p0 = marker.p0;
    const std::size_t p1 = marker.p1;
    std::size_t pos = from;
#if VELLORIN_X86 && defined(__SSE2__)
    if (simd::Sse2() && text.size() >= 16 + p1) {
        const std::size_t simdLast = std::min(last, text.size() - 16 - p1);
        const __m128i mask0 = _mm_set1_epi8(static_cast<char>(marker.mask0));
        const __m128i value0 = _mm_set1_epi8(static_cast<char>(marker.value0));
        const __m128i mask1 = _mm_set1_epi8(static_cast<char>(marker.mask1));
        const __m128i value1 = _mm_set1_epi8(static_cast<char>(marker.value1));
        const auto window = [&](std::size_t start, unsigned skip) -> std::size_t {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start + p0));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start + p1));
            const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, mask0), value0),
                                              _mm_cmpeq_epi8(_mm_or_si128(b, mask1), value1));
            unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit)) >> skip << skip;
            while (bits != 0) {
                const std::size_t candidate = start + static_cast<std::size_t>(__builtin_ctz(bits));
                if (candidate > last) {
                    return npos;
                }
                if (matchesAt(candidate)) {
                    return candidate;
                }
                bits &= bits - 1;
            }
            return npos - 1; // nothing in this window
        };
        for (; pos <= simdLast; pos += 16) {
            const std::size_t found = window(pos, 0);
            if (found != npos - 1) {
                return found;
            }
        }
        if (pos <= last) {
            // The last window overlaps the one before; starts before `pos` were looked at.
            const std::size_t start = text.size() - 16 - p1;
            const std::size_t found = window(start, static_cast<unsigned>(pos - start));
            return found == npos - 1 ? npos : found;
        }
        return npos;
    }
#endif
    for (; pos <= last; ++pos) {
        if ((static_cast<unsigned char>(data[pos + p0]) | marker.mask0) == marker.value0 &&
            (static_cast<unsigned char>(data[pos + p1]) | marker.mask1) == marker.value1 &&
            matchesAt(pos)) {
            return pos;
        }
    }
    return npos;
}

#if VELLORIN_X86
// The same search 32 bytes at a time, for processors that have AVX2; the last stretch
// shorter than a window is left to the SSE2 search.
VELLORIN_AVX2_TARGET std::size_t FindNoCaseAvx2(std::string_view text, const Marker& marker,
                                                std::size_t from) {
    const std::string_view needle = marker.text;
    const std::size_t p0 = marker.p0;
    const std::size_t p1 = marker.p1;
    if (needle.empty() || from >= text.size() || text.size() - from < needle.size() ||
        text.size() < 32 + marker.p2) {
        return FindNoCaseSse2(text, marker, from);
    }
    const char* data = text.data();
    const std::size_t last = text.size() - needle.size();
    const std::size_t p2 = marker.p2;
    const std::size_t simdLast = std::min(last, text.size() - 32 - std::max(p1, p2));
    const __m256i mask2 = _mm256_set1_epi8(static_cast<char>(marker.mask2));
    const __m256i value2 = _mm256_set1_epi8(static_cast<char>(marker.value2));
    const __m256i mask0 = _mm256_set1_epi8(static_cast<char>(marker.mask0));
    const __m256i value0 = _mm256_set1_epi8(static_cast<char>(marker.value0));
    const __m256i mask1 = _mm256_set1_epi8(static_cast<char>(marker.mask1));
    const __m256i value1 = _mm256_set1_epi8(static_cast<char>(marker.value1));
    std::size_t pos = from;
    for (; pos <= simdLast; pos += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos + p0));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos + p1));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos + p2));
        const __m256i hit =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, mask0), value0),
                                              _mm256_cmpeq_epi8(_mm256_or_si256(b, mask1), value1)),
                             _mm256_cmpeq_epi8(_mm256_or_si256(c, mask2), value2));
        auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
        while (bits != 0) {
            const std::size_t candidate = pos + static_cast<std::size_t>(__builtin_ctz(bits));
            if (candidate > last) {
                return npos;
            }
            if (MatchesAt(data + candidate, needle)) {
                return candidate;
            }
            bits &= bits - 1;
        }
    }
    return pos <= last ? FindNoCaseSse2(text, marker, pos) : npos;
}

using FindFunction = std::size_t (*)(std::string_view, const Marker&, std::size_t);

FindFunction ChooseFind() {
    return simd::HasAvx2() ? FindNoCaseAvx2 : FindNoCaseSse2;
}
#endif

} // namespace

std::size_t FindNoCase(std::string_view text, const Marker& marker, std::size_t from) {
#if VELLORIN_X86
    static const FindFunction find = ChooseFind();
    return find(text, marker, from);
#else
    return FindNoCaseSse2(text, marker, from);
#endif
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    // The second byte is narrower for some leads: this rules out overlong forms, surrogates
    // and code points above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 1;
    }
    if (text.size() - at < length) {
        return 1;
    }
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) {
        return 1;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsUtf8Continuation(static_cast<unsigned char>(text[at + i]))) {
            return 1;
        }
    }
    return length;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = simd::FindNonAscii(text, at);
        if (next == text.size()) {
            return true;
        }
        const std::size_t length = Utf8SequenceLength(text, next);
        if (length == 1) {
            return false;
        }
        at = next + length;
    }
    return true;
}

std::string FoldText(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        c = FoldCase(c);
    }
    return folded;
}

std::string_view CutBefore(std::string_view text, std::string_view marker) {
    const std::size_t at = FindNoCase(text, marker);
    return at == npos ? std::string_view() : text.substr(0, at);
}

std::int64_t LeadingNumber(std::string_view text) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Digits after a point never change a value cut toward zero, so they are not read.
    std::int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (saturated) {
            continue;
        }
        const int digit = text[i] - '0';
        if (!negative) {
            if (value > (kMax - digit) / 10) {
                value = kMax;
                saturated = true;
            } else {
                value = value * 10 + digit;
            }
        } else {
            if (value < (kMin + digit) / 10) {
                value = kMin;
                saturated = true;
            } else {
                value = value * 10 - digit;
            }
        }
    }
    return value;
}

void RemoveFirst(std::string& text, std::string_view needle) {
    const std::size_t at = FindNoCase(text, needle);
    if (at != npos) {
        text.erase(at, needle.size());
    }
}

void RemoveAll(std::string& text, const Marker& marker) {
    text.resize(RemoveAll(text.data(), text.size(), marker));
}

std::size_t RemoveAll(char* data, std::size_t size, const Marker& marker) {
    std::size_t first = npos;
    return RemoveAll(data, size, marker, first);
}

std::size_t RemoveAll(char* data, std::size_t size, const Marker& marker, std::size_t& first) {
    const std::string_view text(data, size);
    const std::size_t length = marker.text.size();
    first = npos;
    if (length == 0) {
        return size;
    }
    const std::size_t at = FindNoCase(text, marker);
    if (at == npos) {
        return size;
    }
    first = at;
    std::size_t write = at;
    std::size_t read = at + length;
    while (true) {
        const std::size_t next = FindNoCase(text, marker, read);
        const std::size_t stop = next == npos ? size : next;
        if (stop > read) {
            std::memmove(data + write, data + read, stop - read);
            write += stop - read;
        }
        if (next == npos) {
            break;
        }
        read = next + length;
    }
    return write;
}

std::string_view TrimSpaces(std::string_view text) {
    const std::size_t b = text.find_first_not_of(' ');
    if (b == npos) {
        return {};
    }
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

std::string_view TrimWhiteSpace(std::string_view text) {
    constexpr std::string_view kWhite = " \t\r\n\v\f";
    const std::size_t b = text.find_first_not_of(kWhite);
    if (b == npos) {
        return {};
    }
    return text.substr(b, text.find_last_not_of(kWhite) - b + 1);
}

std::int64_t AddSaturated(std::int64_t a, std::int64_t b) {
    std::int64_t result;
    if (__builtin_add_overflow(a, b, &result)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return result;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace vellorin
