#include "TextOut.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace vellorin::xlsx {

void AppendEscaped(std::string& out, std::string_view text) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '\n':
            entity = "&#10;";
            break;
        case '\r':
            entity = "&#13;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            break;
        }
        if (entity) {
            out.append(text.substr(plain, i - plain));
            out.append(entity);
            plain = i + 1;
        }
    }
    out.append(text.substr(plain));
}

std::string Escaped(std::string_view text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

std::string ExcelNumberText(double value) {
    if (!std::isfinite(value)) {
        return "0";
    }
    if (value == 0) {
        return "0";
    }
    // The shortest digits that read back as the same number (Excel 2010 and later write
    // 13.37, not 13.369999999999999).
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
    std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    std::string mantissa(text.substr(0, e));
    const bool negative = mantissa[0] == '-';
    if (negative) {
        mantissa.erase(0, 1);
    }
    std::string significant =
        mantissa.size() > 2 ? mantissa.substr(0, 1) + mantissa.substr(2) : mantissa.substr(0, 1);
    while (significant.size() > 1 && significant.back() == '0') {
        significant.pop_back();
    }
    std::string out = negative ? "-" : "";
    if (exponent < -1 || exponent >= 17) {
        out += significant[0];
        if (significant.size() > 1) {
            out += '.';
            out.append(significant, 1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        out += std::to_string(std::abs(exponent));
        return out;
    }
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += significant;
        return out;
    }
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (significant.size() <= whole) {
        out += significant;
        out.append(whole - significant.size(), '0');
        return out;
    }
    out.append(significant, 0, whole);
    out += '.';
    out.append(significant, whole);
    return out;
}

std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r')) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> ExcelDateTimeText(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) {
        return std::nullopt;
    }
    // Milliseconds, rounded, so 0.99999999 of a day does not show as 23:59:59.999.
    std::int64_t totalMs = std::llround(serial * 86400000.0);
    std::int64_t days = totalMs / 86400000;
    std::int64_t ms = totalMs % 86400000;
    // Day numbers from 1899-12-31 (serial 0 of the 1900 system). Excel counts a 29 February
    // 1900 that never was: serial 60 is that day, and later serials are one day ahead.
    int year = 0;
    int month = 0;
    int day = 0;
    if (!date1904 && days == 60) {
        year = 1900, month = 2, day = 29;
    } else {
        std::int64_t civil = 0; // days since 1970-01-01
        if (date1904) {
            civil = days - 24107; // 1904-01-01 is 24107 days before 1970-01-01
        } else {
            civil = days - 25568 - (days > 60 ? 1 : 0); // serial 1 is 1900-01-01
        }
        // Civil-from-days (proleptic Gregorian).
        std::int64_t z = civil + 719468;
        const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const std::int64_t doe = z - era * 146097;
        const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        std::int64_t y = yoe + era * 400;
        const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const std::int64_t mp = (5 * doy + 2) / 153;
        day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        year = static_cast<int>(y + (month <= 2 ? 1 : 0));
    }
    // yyyy-mm-ddThh:mm:ss.mmm, each field padded with zeros to its width
    std::string text;
    text.reserve(24);
    const auto field = [&text](std::int64_t value, int width, char after) {
        char digits[24];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        text.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, width - (end - digits))),
                    '0');
        text.append(digits, end);
        if (after) {
            text += after;
        }
    };
    field(year, 4, '-');
    field(month, 2, '-');
    field(day, 2, 'T');
    field(ms / 3600000, 2, ':');
    field(ms / 60000 % 60, 2, ':');
    field(ms / 1000 % 60, 2, '.');
    field(ms % 1000, 3, '\0');
    return text;
}

} // namespace vellorin::xlsx
