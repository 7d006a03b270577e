#include "TagReader.h"

#include <utility>

namespace vellorin {

std::int64_t QualifierCode(std::string_view qualifier) {
    static constexpr std::array<std::pair<std::string_view, std::int64_t>, 8> kCodes{{
        {"Between", 1},
        {"Equal", 2},
        {"Greater", 3},
        {"GreaterOrEqual", 4},
        {"Less", 5},
        {"LessOrEqual", 6},
        {"NotBetween", 7},
        {"NotEqual", 8},
    }};
    for (const auto& [name, code] : kCodes) {
        if (EqualsNoCase(qualifier, name)) {
            return code;
        }
    }
    return 0;
}

bool FindValueAfterName(std::string_view segment, std::string_view name, std::string_view& value,
                        std::size_t unchecked) {
    const std::size_t at = FindNoCase(segment, name);
    if (at == npos) {
        return false;
    }
    value = ValueAfterName(segment, at, name.size(), unchecked);
    return true;
}

bool ColumnNumber(std::string_view element, std::string_view nameWithEquals, std::int64_t& value) {
    std::string_view text;
    if (!FindValueAfterName(element, nameWithEquals, text, kQuoteOnly)) {
        return false;
    }
    value = LeadingNumber(TrimSpaces(text));
    return true;
}

std::string_view FormatStyle(std::string_view condition, std::string& buffer) {
    constexpr std::string_view kFormatOpen = "<Format ";
    constexpr std::string_view kStyleOpen = "Style='";
    const std::size_t open = FindNoCase(condition, kFormatOpen);
    if (open == npos) {
        return {};
    }
    const std::size_t close = condition.find("/>", open + 1);
    if (close == npos) {
        return {};
    }
    const std::size_t styleStart = open + kFormatOpen.size();
    const std::string_view attributes = condition.substr(styleStart, close - styleStart);
    // Excel writes the one attribute Style='...': its value is then a plain slice.
    if (StartsWithNoCase(attributes, kStyleOpen)) {
        const std::string_view value = attributes.substr(kStyleOpen.size());
        const std::size_t quote = value.find('\'');
        if (quote == npos || quote + 1 == value.size()) {
            return value.substr(0, quote);
        }
    }
    buffer.assign(attributes);
    RemoveFirst(buffer, kStyleOpen);
    RemoveFirst(buffer, "'");
    return buffer;
}

std::string_view ElementText(std::string_view text, std::string_view open, std::string_view close) {
    const std::size_t at = FindNoCase(text, open);
    if (at == npos) {
        return {};
    }
    const std::size_t end = FindNoCase(text, close, at + open.size());
    return end == npos ? std::string_view() : text.substr(at + open.size(), end - at - open.size());
}

std::string_view ElementSegment(std::string_view text, std::string_view open) {
    const std::size_t at = FindNoCase(text, open);
    if (at == npos) {
        return {};
    }
    const std::size_t end = FindByte(text, '>', at);
    return end == npos ? std::string_view() : text.substr(at, end - at);
}

std::string_view PairValue(std::string_view tag, std::string_view name) {
    std::string_view found;
    bool seen = false;
    ForEachAttribute(tag, [&](std::string_view n, std::string_view v) {
        if (!seen && EqualsNoCase(n, name)) {
            found = v;
            seen = true;
        }
    });
    return found;
}

} // namespace vellorin
