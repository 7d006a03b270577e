#include "TextOps.h"

#include <cstring>
#include <limits>

namespace vellorin {

std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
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
    // Anchor the scan on the first byte that has no other case, so memchr can find it.
    std::size_t anchor = 0;
    while (anchor < needle.size() && FoldCase(needle[anchor]) >= 'a' && FoldCase(needle[anchor]) <= 'z') {
        ++anchor;
    }
    if (anchor == needle.size()) {
        for (std::size_t pos = from; pos <= last; ++pos) {
            if (matchesAt(pos)) {
                return pos;
            }
        }
        return npos;
    }
    const char anchorByte = needle[anchor];
    std::size_t scan = from + anchor; // where the anchor byte of a match at `from` would be
    const std::size_t scanLast = last + anchor;
    while (scan <= scanLast) {
        const void* hit = std::memchr(data + scan, anchorByte, scanLast - scan + 1);
        if (hit == nullptr) {
            return npos;
        }
        scan = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        if (matchesAt(scan - anchor)) {
            return scan - anchor;
        }
        ++scan;
    }
    return npos;
}

std::string_view CutBefore(std::string_view text, std::string_view marker) {
    const std::size_t at = FindNoCase(text, marker);
    return at == npos ? std::string_view() : text.substr(0, at);
}

std::string_view QuotedValueFrom(std::string_view text, std::size_t from) {
    const std::size_t open = text.find('"', from);
    if (open == npos) {
        return {};
    }
    return ValueUpToQuote(text, open + 1);
}

std::string_view ValueUpToQuote(std::string_view text, std::size_t from) {
    if (from > text.size()) {
        return {};
    }
    const std::size_t close = text.find('"', from);
    if (close == npos) {
        return {};
    }
    return text.substr(from, close - from);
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

void RemoveAll(std::string& text, std::string_view needle) {
    if (needle.empty()) {
        return;
    }
    std::size_t at = FindNoCase(text, needle);
    if (at == npos) {
        return;
    }
    std::size_t write = at;
    std::size_t read = at + needle.size();
    while (true) {
        const std::size_t next = FindNoCase(text, needle, read);
        const std::size_t stop = next == npos ? text.size() : next;
        if (stop > read) {
            std::memmove(text.data() + write, text.data() + read, stop - read);
            write += stop - read;
        }
        if (next == npos) {
            break;
        }
        read = next + needle.size();
    }
    text.resize(write);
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

} // namespace vellorin
