#include "ReferenceText.h"

#include "ReferenceModel.h"

#include <algorithm>

namespace vellorin::reference {
namespace text {
namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Trim(const std::string& text, const std::string& blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return "";
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace

Int Len(const std::string& text) {
    return static_cast<Int>(text.size());
}

Int Find(const std::string& text, const std::string& fragment, Int start) {
    if (start < 1) {
        start = 1;
    }
    const Int n = Len(text);
    const Int m = Len(fragment);
    for (Int p = start; p + m - 1 <= n; ++p) {
        bool same = true;
        for (Int i = 0; i < m; ++i) {
            if (Lower(text[p - 1 + i]) != Lower(fragment[i])) {
                same = false;
                break;
            }
        }
        if (same) {
            return p;
        }
    }
    return 0;
}

bool Contains(const std::string& text, const std::string& fragment) {
    return Find(text, fragment) > 0;
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string Left(const std::string& text, Int n) {
    if (n <= 0) {
        return "";
    }
    return text.substr(0, static_cast<std::size_t>(std::min(n, Len(text))));
}

std::string Before(const std::string& text, Int p) {
    return Left(text, p - 1);
}

std::string From(const std::string& text, Int p) {
    if (p < 1) {
        p = 1;
    }
    if (p > Len(text)) {
        return "";
    }
    return text.substr(static_cast<std::size_t>(p - 1));
}

std::string After(const std::string& text, Int p) {
    return From(text, p + 1);
}

std::string Mid(const std::string& text, Int p, Int n) {
    if (n <= 0) {
        return "";
    }
    if (p < 1) {
        p = 1;
    }
    if (p > Len(text)) {
        return "";
    }
    return text.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(n));
}

std::string Right(const std::string& text, Int n) {
    if (n <= 0) {
        return "";
    }
    if (n >= Len(text)) {
        return text;
    }
    return text.substr(static_cast<std::size_t>(Len(text) - n));
}

std::string CutBefore(const std::string& text, const std::string& fragment) {
    const Int p = Find(text, fragment);
    return p == 0 ? std::string() : Before(text, p);
}

std::string RemoveFirst(const std::string& text, const std::string& fragment) {
    const Int p = Find(text, fragment);
    if (p == 0) {
        return text;
    }
    return Before(text, p) + From(text, p + Len(fragment));
}

std::string ReplaceAll(const std::string& text, const std::string& fragment,
                       const std::string& replacement) {
    std::string result;
    Int p = 1;
    for (;;) {
        const Int q = Find(text, fragment, p);
        if (q == 0) {
            result += From(text, p);
            return result;
        }
        result += Mid(text, p, q - p);
        result += replacement;
        p = q + Len(fragment);
    }
}

std::string RemoveAll(const std::string& text, const std::string& fragment) {
    return ReplaceAll(text, fragment, "");
}

std::string TrimBlanks(const std::string& text) {
    return Trim(text, " ");
}
std::string TrimWhiteSpace(const std::string& text) {
    return Trim(text, " \t\r\n\v\f");
}

std::string QuotedValue(const std::string& text, Int from) {
    const Int open = Find(text, "\"", from);
    if (open == 0) {
        return "";
    }
    const Int close = Find(text, "\"", open + 1);
    if (close == 0) {
        return "";
    }
    return Mid(text, open + 1, close - open - 1);
}

Int CharactersOn(const std::string& text, Int p, Int n) {
    for (; n > 0 && p >= 1 && p <= Len(text); --n) {
        p += static_cast<Int>(SequenceLength(text, static_cast<std::size_t>(p - 1)));
    }
    return p + n;
}

std::string ValueAfter(const std::string& text, Int match, Int skip) {
    return CutBefore(From(text, CharactersOn(text, match, skip)), "\"");
}

std::string Segment(const std::string& text, const std::string& opening) {
    const Int p = Find(text, opening);
    if (p == 0) {
        return "";
    }
    return CutBefore(From(text, p), ">");
}

Int SaturatingAdd(Int a, Int b) {
    if (b > 0 && a > MaxInt - b) {
        return MaxInt;
    }
    if (b < 0 && a < MinInt - b) {
        return MinInt;
    }
    return a + b;
}

std::string Decimal(Int value) {
    return std::to_string(value);
}

std::string SixDigits(Int value) {
    std::string digits = Decimal(value);
    while (digits.size() < 6) {
        digits.insert(digits.begin(), '0');
    }
    return digits;
}

std::size_t SequenceLength(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 1;
    }
    if (i + length > text.size()) {
        return 1;
    }
    if (byte(i + 1) < low || byte(i + 1) > high) {
        return 1;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 1;
        }
    }
    return length;
}

} // namespace text

using namespace text;

std::string CutToCapacity(const std::string& value, std::size_t capacity) {
    std::size_t kept = 0;
    while (kept < value.size()) {
        const std::size_t length = SequenceLength(value, kept);
        if (kept + length > capacity) {
            break;
        }
        kept += length;
    }
    return value.substr(0, kept);
}

std::int64_t NumberAtStart(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The fraction never changes a value cut toward zero, so only the digits before
    // the point count.
    bool clamped = false;
    Int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        const Int digit = text[i] - '0';
        if (!clamped) {
            if (value > (MaxInt - digit) / 10) {
                clamped = true;
            } else {
                value = value * 10 + digit;
            }
        }
        ++i;
    }
    if (clamped) {
        return negative ? MinInt : MaxInt;
    }
    return negative ? -value : value;
}

} // namespace vellorin::reference
