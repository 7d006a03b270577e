#pragma once
// Walking UTF-8 text one code point at a time; invalid bytes come back one by one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin::targets::utf8 {

inline constexpr char32_t Invalid = 0xFFFFFFFF;

// The code point at `pos` and its length in bytes; Invalid with length 1 for a byte that
// does not start a well-formed sequence (overlong forms and surrogates included).
inline char32_t Decode(std::string_view text, std::size_t pos, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char first = byte(0);
    length = 1;
    if (first < 0x80) {
        return first;
    }
    std::size_t need = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        need = 1, value = first & 0x1F, least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        need = 2, value = first & 0x0F, least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        need = 3, value = first & 0x07, least = 0x10000;
    } else {
        return Invalid;
    }
    if (pos + need >= text.size()) {
        return Invalid;
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return Invalid;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return Invalid;
    }
    length = need + 1;
    return value;
}

inline void Append(std::string& out, char32_t c) {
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

} // namespace vellorin::targets::utf8
