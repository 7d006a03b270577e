#include "TextOut.h"

#include "TextOps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace vellorin::xlsx {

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

void AppendEscapedAttribute(std::string& out, std::string_view name, std::string_view value,
                            XmlEscaping escaping) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendXmlEscaped(out, value, escaping);
    out += '"';
}

void AppendEscapedStyleAttribute(std::string& out, std::string_view name, std::string_view value) {
    AppendEscapedAttribute(out, name, value, XmlEscaping::StyleAttribute);
}

namespace {

// A finite, non-zero number's significant digits without trailing zeros, and the decimal
// exponent of the first. Held in place: numbers are spelled once per cell.
struct Rounded {
    char Digits[24] = {};
    std::size_t Size = 0;
    int Exponent = 0;
    std::string_view View() const { return {Digits, Size}; }
};

// The digits of `written`, a number in scientific notation as to_chars writes it.
Rounded FromScientific(std::string_view written) {
    const std::size_t e = written.find('e');
    Rounded rounded;
    std::from_chars(written.data() + e + 1 + (written[e + 1] == '+' ? 1 : 0),
                    written.data() + written.size(), rounded.Exponent);
    for (char c : written.substr(0, std::min(e, sizeof rounded.Digits))) {
        if (c != '.') {
            rounded.Digits[rounded.Size++] = c;
        }
    }
    while (rounded.Size > 1 && rounded.Digits[rounded.Size - 1] == '0') {
        --rounded.Size;
    }
    return rounded;
}

Rounded RoundTo(double magnitude, int precision) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, magnitude,
                                   std::chars_format::scientific, precision - 1)
                         .ptr;
    return FromScientific(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// The fewest digits that read back the same double (nearest the number among those).
Rounded Shortest(double magnitude) {
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
    return FromScientific(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// Excel writes plain digits from 0.1 up to 1E+17, and mantissa and exponent elsewhere.
bool PlainRange(int exponent) {
    return exponent >= -1 && exponent < 17;
}

// A number's text, held in place: sign, 17 digits, a point and up to 16 zeros, or an
// exponent, fit.
struct Spelling {
    char Text[48] = {};
    std::size_t Size = 0;
    std::string_view View() const { return {Text, Size}; }
    void Add(char c) { Text[Size++] = c; }
    void Add(std::string_view text) {
        for (char c : text) {
            Add(c);
        }
    }
    void Zeros(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            Add('0');
        }
    }
};

Spelling Spelled(bool negative, const Rounded& rounded, bool plain) {
    const std::string_view digits = rounded.View();
    const int exponent = rounded.Exponent;
    Spelling out;
    if (negative) {
        out.Add('-');
    }
    if (!plain) {
        out.Add(digits[0]);
        if (digits.size() > 1) {
            out.Add('.');
            out.Add(digits.substr(1));
        }
        out.Add('E');
        out.Add(exponent < 0 ? '-' : '+');
        char number[8];
        const auto end = std::to_chars(number, number + sizeof number, std::abs(exponent)).ptr;
        out.Add(std::string_view(number, static_cast<std::size_t>(end - number)));
        return out;
    }
    if (exponent < 0) {
        out.Add("0.");
        out.Zeros(static_cast<std::size_t>(-exponent - 1));
        out.Add(digits);
        return out;
    }
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out.Add(digits);
        out.Zeros(whole - digits.size());
        return out;
    }
    out.Add(digits.substr(0, whole));
    out.Add('.');
    out.Add(digits.substr(whole));
    return out;
}

// The digits Excel writes for a number: its 15 significant digits where they read back the
// same double and it stands in the plain range, else its 17. Fifteen digits that read back
// are the shortest digits, and shortest digits that need 17 are the 17 rounded, so the
// slower rounding is needed only in between and outside the plain range.
Rounded ExcelDigits(double magnitude) {
    Rounded shortest = Shortest(magnitude);
    if ((shortest.Size <= 15 && PlainRange(shortest.Exponent)) || shortest.Size >= 17) {
        return shortest;
    }
    return RoundTo(magnitude, 17);
}

} // namespace

std::string ExcelNumberText(double value) {
    if (!std::isfinite(value) || value == 0) {
        return "0";
    }
    const Rounded rounded = ExcelDigits(std::fabs(value));
    return std::string(Spelled(std::signbit(value), rounded, PlainRange(rounded.Exponent)).View());
}

namespace {

// True for a spelling Excel writes as it stands: plain digits from 0.01 below 1E+17 with at
// most 15 significant digits (which always read back the same double), or 17 digits, plain
// from 0.1 below 1E+17 and as mantissa and exponent elsewhere; no leading or trailing zeros.
// Seventeen digits that read back the number are taken for its 17 digits rounded, as every
// writer rounds them.
bool IsExcelSpelling(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    const auto digits = [](std::string_view part) {
        for (char c : part) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        return true;
    };
    const std::size_t e = text.find('E');
    const std::string_view mantissa = text.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    if (whole.empty() || !digits(whole) || !digits(fraction) ||
        (point != std::string_view::npos && (fraction.empty() || fraction.back() == '0'))) {
        return false;
    }
    if (e != std::string_view::npos) {
        // d.ddddddddddddddddE+nn with 17 digits, outside the plain range
        const std::string_view exponent = text.substr(e + 1);
        if (whole.size() != 1 || whole == "0" || fraction.size() != 16 || exponent.size() < 2 ||
            (exponent[0] != '+' && exponent[0] != '-') || !digits(exponent.substr(1)) ||
            exponent[1] == '0' || exponent.size() > 4) {
            return false;
        }
        int value = 0;
        std::from_chars(exponent.data() + 1, exponent.data() + exponent.size(), value);
        return exponent[0] == '-' ? value >= 2 : value >= 17;
    }
    if (whole == "0") {
        const std::size_t zeros = fraction.find_first_not_of('0');
        if (zeros == std::string_view::npos) {
            return false;
        }
        const std::size_t significant = fraction.size() - zeros;
        return (zeros <= 1 && significant <= 15) || (zeros == 0 && significant == 17);
    }
    const std::size_t significant =
        fraction.empty() ? whole.find_last_not_of('0') + 1 : whole.size() + fraction.size();
    return whole.front() != '0' && whole.size() <= 17 && (significant <= 15 || significant == 17);
}

} // namespace

void AppendExcelNumber(std::string& out, std::string_view spelling, double value) {
    if (!std::isfinite(value) || value == 0) {
        out += '0';
        return;
    }
    if (IsExcelSpelling(spelling)) {
        out += spelling;
        return;
    }
    // A spelling in Excel's own shape whose digits are one of the two Excel writes for this
    // number is the one Excel chose (a package Excel wrote holds the very text it writes in
    // the 2003 file); any other is spelled afresh.
    const double magnitude = std::fabs(value);
    const bool negative = std::signbit(value);
    const Rounded excel = ExcelDigits(magnitude);
    const Spelling text = Spelled(negative, excel, PlainRange(excel.Exponent));
    if (text.View() == spelling) {
        out += spelling;
        return;
    }
    if (excel.Size <= 15) {
        // Excel also writes 17 digits where 15 would read back.
        const Rounded seventeen = RoundTo(magnitude, 17);
        if (Spelled(negative, seventeen, PlainRange(seventeen.Exponent)).View() == spelling) {
            out += spelling;
            return;
        }
    }
    out += text.View();
}

std::string ExcelNumberText(std::string_view spelling, double value) {
    std::string out;
    AppendExcelNumber(out, spelling, value);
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
    // Negative serials count back from serial 0, 1899-12-31 (1904-01-01 in the 1904 system),
    // down to the first day of year 1; their fraction is the time of day forward from that
    // day's midnight, as Excel writes them (-12345.6789 is 1866-03-13T07:42:23.040).
    if (!std::isfinite(serial) || std::floor(serial) < (date1904 ? -695055 : -693594) ||
        serial >= 2958466) {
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
            civil = days - 25568; // 1899-12-31 is 25568 days before 1970-01-01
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
        AppendUtf8(out, static_cast<char32_t>(code));
        at += length;
    }
    return out;
}

} // namespace vellorin::xlsx
