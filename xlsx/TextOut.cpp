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

void AppendEscapedStyleText(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            out += c;
            break;
        }
    }
}

void AppendRawAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

void AppendRawAttribute(std::string& out, std::string_view name, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    AppendRawAttribute(out, name, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void AppendEscapedAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(out, value);
    out += '"';
}

void AppendEscapedStyleAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscapedStyleText(out, value);
    out += '"';
}

namespace {

// A finite, non-zero number rounded to `precision` significant digits: the digits without
// trailing zeros and the decimal exponent of the first.
struct Rounded {
    std::string Digits;
    int Exponent = 0;
};

Rounded RoundTo(double magnitude, int precision) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, magnitude,
                                   std::chars_format::scientific, precision - 1)
                         .ptr;
    const std::string_view written(text, static_cast<std::size_t>(end - text));
    const std::size_t e = written.find('e');
    Rounded rounded;
    std::from_chars(written.data() + e + 1 + (written[e + 1] == '+' ? 1 : 0),
                    written.data() + written.size(), rounded.Exponent);
    for (char c : written.substr(0, e)) {
        if (c != '.') {
            rounded.Digits += c;
        }
    }
    while (rounded.Digits.size() > 1 && rounded.Digits.back() == '0') {
        rounded.Digits.pop_back();
    }
    return rounded;
}

bool ReadsBack(const Rounded& rounded, double magnitude) {
    const std::string text =
        rounded.Digits + "e" +
        std::to_string(rounded.Exponent - static_cast<int>(rounded.Digits.size()) + 1);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value == magnitude;
}

// Excel writes plain digits from 0.1 up to 1E+17, and mantissa and exponent elsewhere.
bool PlainRange(int exponent) {
    return exponent >= -1 && exponent < 17;
}

std::string Spelled(bool negative, const Rounded& rounded, bool plain) {
    const std::string& digits = rounded.Digits;
    const int exponent = rounded.Exponent;
    std::string out = negative ? "-" : "";
    if (!plain) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        out += std::to_string(std::abs(exponent));
        return out;
    }
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        return out;
    }
    out.append(digits, 0, whole);
    out += '.';
    out.append(digits, whole);
    return out;
}

// The two spellings Excel writes for a number: its 15 significant digits where they read
// back the same double and it stands in the plain range, and its 17 digits.
Rounded ExcelDigits(double magnitude) {
    Rounded fifteen = RoundTo(magnitude, 15);
    if (PlainRange(fifteen.Exponent) && ReadsBack(fifteen, magnitude)) {
        return fifteen;
    }
    return RoundTo(magnitude, 17);
}

} // namespace

std::string ExcelNumberText(double value) {
    if (!std::isfinite(value) || value == 0) {
        return "0";
    }
    const Rounded rounded = ExcelDigits(std::fabs(value));
    return Spelled(std::signbit(value), rounded, PlainRange(rounded.Exponent));
}

std::string ExcelNumberText(std::string_view spelling, double value) {
    if (!std::isfinite(value) || value == 0) {
        return "0";
    }
    // A spelling in Excel's own shape whose digits are one of the two Excel writes for this
    // number is the one Excel chose (a package Excel wrote holds the very text it writes in
    // the 2003 file); any other is spelled afresh.
    const double magnitude = std::fabs(value);
    const bool negative = std::signbit(value);
    for (const int precision : {15, 17}) {
        const Rounded rounded = RoundTo(magnitude, precision);
        if (precision == 15 && !ReadsBack(rounded, magnitude)) {
            continue;
        }
        // Excel's 15 digits of a number from 0.01 on are written plain ("0.05").
        const bool plain =
            PlainRange(rounded.Exponent) || (precision == 15 && rounded.Exponent == -2);
        if (Spelled(negative, rounded, plain) == spelling) {
            return std::string(spelling);
        }
    }
    return ExcelNumberText(value);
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
    // Negative serials count back from 1899-12-30 (1904-01-01 in the 1904 system), down to
    // the first day of year 1.
    if (!std::isfinite(serial) || serial <= (date1904 ? -695056 : -693594) || serial >= 2958466) {
        return std::nullopt;
    }
    // Milliseconds, rounded, so 0.99999999 of a day does not show as 23:59:59.999.
    const std::int64_t totalMs = std::llround(serial * 86400000.0);
    std::int64_t days = totalMs / 86400000;
    std::int64_t ms = totalMs % 86400000;
    if (ms < 0) {
        days -= 1;
        ms += 86400000;
    }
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
        } else if (totalMs < 0) {
            civil = days - 25569; // 1899-12-30 is 25569 days before 1970-01-01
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

namespace vellorin::xlsx {

std::optional<std::string> IsoDateTimeText(std::string_view text) {
    // yyyy-mm-dd, then optionally Thh:mm[:ss[.fff...]], then an optional zone (Z, +hh:mm).
    const auto digits = [&text](std::size_t at, std::size_t count) {
        if (at + count > text.size()) {
            return false;
        }
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
        }
        return true;
    };
    std::string out;
    std::size_t at = 0;
    if (digits(0, 4) && text.size() >= 10 && text[4] == '-' && digits(5, 2) && text[7] == '-' &&
        digits(8, 2)) {
        out.assign(text.substr(0, 10));
        at = 10;
    } else if (digits(0, 2) && text.size() >= 5 && text[2] == ':') {
        out = "1899-12-31"; // a time of day alone
    } else {
        return std::nullopt;
    }
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        ++at;
    }
    std::string time = "00:00:00.000";
    if (at < text.size() && digits(at, 2) && at + 2 < text.size() && text[at + 2] == ':' &&
        digits(at + 3, 2)) {
        time.replace(0, 5, text.substr(at, 5));
        at += 5;
        if (at < text.size() && text[at] == ':' && digits(at + 1, 2)) {
            time.replace(6, 2, text.substr(at + 1, 2));
            at += 3;
            if (at < text.size() && text[at] == '.') {
                ++at;
                for (std::size_t i = 0; at < text.size() && text[at] >= '0' && text[at] <= '9';
                     ++at, ++i) {
                    if (i < 3) {
                        time[9 + i] = text[at];
                    }
                }
            }
        }
    }
    // The zone is dropped: Excel keeps the wall-clock time as written.
    const std::string_view zone = text.substr(at);
    if (!(zone.empty() || zone == "Z" ||
          ((zone[0] == '+' || zone[0] == '-') && zone.size() <= 6))) {
        return std::nullopt;
    }
    return out + "T" + time;
}

std::string DecodedEscapes(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    // The code unit of an escape starting at `at`, or -1.
    const auto unit = [&](std::size_t at) -> long {
        if (at + 7 > text.size() || text[at] != '_' || (text[at + 1] != 'x') ||
            text[at + 6] != '_') {
            return -1;
        }
        long value = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const int digit = hex(text[i]);
            if (digit < 0) {
                return -1;
            }
            value = value * 16 + digit;
        }
        return value;
    };
    if (text.find("_x") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        long code = text[at] == '_' ? unit(at) : -1;
        std::size_t length = 7;
        if (code >= 0xD800 && code <= 0xDBFF) {
            const long low = unit(at + 7);
            code = low >= 0xDC00 && low <= 0xDFFF
                       ? 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00)
                       : -1;
            length = 14;
        }
        // Characters XML 1.0 cannot hold stay as they are written.
        const bool holdable = code == 0x9 || code == 0xA || code == 0xD ||
                              (code >= 0x20 && code <= 0xD7FF) ||
                              (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
        if (code < 0 || !holdable) {
            out += text[at++];
            continue;
        }
        const auto c = static_cast<unsigned long>(code);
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
        at += length;
    }
    return out;
}

} // namespace vellorin::xlsx
