#include "NumberFormat.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vellorin::xlsx {

namespace {

struct BuiltinFormat {
    long long Id;
    std::string_view Code; // as stored in a package, for matching custom codes
    std::string_view Text; // as Excel writes it in a 2003 file
};

// The built-in formats of an English (US) Excel. Ids 5-8 and 41-44 depend on the locale;
// packages normally spell them out in <numFmts> anyway.
constexpr std::array<BuiltinFormat, 35> builtinFormats = {{
    {1, "0", "0"},
    {2, "0.00", "Fixed"},
    {3, "#,##0", "#,##0"},
    {4, "#,##0.00", "Standard"},
    {5, "\"$\"#,##0_);\\(\"$\"#,##0\\)", "\"$\"#,##0_);\\(\"$\"#,##0\\)"},
    {6, "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)", "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)"},
    {7, "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)", "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)"},
    {8, "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)", "Currency"},
    {9, "0%", "0%"},
    {10, "0.00%", "Percent"},
    {11, "0.00E+00", "Scientific"},
    {12, "# ?/?", "#\\ ?/?"},
    {13,
     "# ?"
     "?/??",
     "#\\ ?"
     "?/??"} /* split: not a trigraph */,
    {14, "m/d/yyyy", "Short Date"},
    {15, "d-mmm-yy", "Medium Date"},
    {16, "d-mmm", "d\\-mmm"},
    {17, "mmm-yy", "mmm\\-yy"},
    {18, "h:mm AM/PM", "Medium Time"},
    {19, "h:mm:ss AM/PM", "Long Time"},
    {20, "h:mm", "Short Time"},
    {21, "h:mm:ss", "h:mm:ss"},
    {22, "m/d/yyyy h:mm", "General Date"},
    {37, "#,##0 ;(#,##0)", "#,##0\\ ;\\(#,##0\\)"},
    {38, "#,##0 ;[Red](#,##0)", "#,##0\\ ;[Red]\\(#,##0\\)"},
    {39, "#,##0.00;(#,##0.00)", "#,##0.00;\\(#,##0.00\\)"},
    {40, "#,##0.00;[Red](#,##0.00)", "#,##0.00;[Red]\\(#,##0.00\\)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)",
     "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)",
     "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)",
     "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)",
     "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {45, "mm:ss", "mm:ss"},
    {46, "[h]:mm:ss", "[h]:mm:ss"},
    {47, "mmss.0", "mmss.0"},
    {48, "##0.0E+0", "##0.0E+0"},
    {49, "@", "@"},
}};

// Built-in formats as a locale's Excel spells them where that differs from the US table
// above, by country code. Rows come from 2003 files Excel saved on such systems beside the
// binary workbook (Russia: fractions 12-13, dates 16-17 and formats 37-40 of two workbooks
// saved by a Russian Excel, which their .xls files store by number only). Another locale is one
// more row: its country code and the codes its Excel writes for the ids that differ.
struct LocaleFormats {
    unsigned Country;
    std::array<std::pair<long long, std::string_view>, 8> Codes;
};

constexpr std::array<LocaleFormats, 1> kLocaleFormats = {{
    {7,
     {{{12, "#\" \"?/?"},
       {13, "#\" \"?"
            "?/??"} /* split: not a trigraph */,
       {16, "dd/mmm"},
       {17, "mmm/yy"},
       {37, "#,##0_\xD1\x80_.;\\-#,##0_\xD1\x80_."},
       {38, "#,##0_\xD1\x80_.;[Red]\\-#,##0_\xD1\x80_."},
       {39, "#,##0.00_\xD1\x80_.;\\-#,##0.00_\xD1\x80_."},
       {40, "#,##0.00_\xD1\x80_.;[Red]\\-#,##0.00_\xD1\x80_."}}}},
}};

const BuiltinFormat* FindBuiltin(long long id) {
    for (const BuiltinFormat& format : builtinFormats) {
        if (format.Id == id) {
            return &format;
        }
    }
    return nullptr;
}

} // namespace

std::map<long long, std::string> LocaleFormatCodes(unsigned country) {
    std::map<long long, std::string> codes;
    for (const LocaleFormats& locale : kLocaleFormats) {
        if (locale.Country == country) {
            for (const auto& [id, code] : locale.Codes) {
                codes.emplace(id, code);
            }
        }
    }
    return codes;
}

namespace {

bool IsBuiltinDateTime(long long id) {
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
    return text.size() - at >= word.size() &&
           EqualsIgnoringCase(text.substr(at, word.size()), word);
}

// The colours a format code names in brackets, as Excel spells them.
constexpr std::string_view kColourNames[] = {"Black",   "Blue", "Cyan",  "Green",
                                             "Magenta", "Red",  "White", "Yellow"};

// A bracketed part of a format code as Excel spells it: elapsed time in small letters,
// colour names with a capital; locale and condition brackets as written.
std::string BracketText(std::string_view inner) {
    if (!inner.empty() && (inner.find_first_not_of("hHmMsS") == std::string_view::npos)) {
        std::string out;
        for (const char c : inner) {
            out += Lower(c);
        }
        return out;
    }
    for (const std::string_view colour : kColourNames) {
        if (EqualsIgnoringCase(inner, colour)) {
            return std::string(colour);
        }
    }
    if (StartsIgnoringCase(inner, 0, "Color") && inner.size() > 5 &&
        inner.find_first_not_of("0123456789", 5) == std::string_view::npos) {
        return "Color" + std::string(inner.substr(5));
    }
    return std::string(inner);
}

} // namespace

std::string ExcelFormatCode(std::string_view code) {
    std::string out;
    out.reserve(code.size());
    bool timeSeen = false; // a date or time letter earlier in this section
    std::size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        if (c == ';') {
            timeSeen = false;
            out += c;
            ++i;
        } else if (c == '"') {
            const std::size_t end = code.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? code.size() : end + 1;
            out.append(code.substr(i, stop - i));
            i = stop;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The character after these is literal text or a width.
            out.append(code.substr(i, std::min<std::size_t>(2, code.size() - i)));
            i += 2;
        } else if (c == '[') {
            const std::size_t end = code.find(']', i + 1);
            if (end == std::string_view::npos) {
                out.append(code.substr(i));
                break;
            }
            const std::string inner = BracketText(code.substr(i + 1, end - i - 1));
            const bool elapsed =
                !inner.empty() && inner.find_first_not_of("hms") == std::string::npos;
            if (elapsed && timeSeen) {
                return "General"; // elapsed time must lead its section: Excel drops the code
            }
            timeSeen = timeSeen || elapsed;
            out += '[';
            out += inner;
            out += ']';
            i = end + 1;
        } else if (StartsIgnoringCase(code, i, "AM/PM")) {
            out.append(code.substr(i, 5));
            i += 5;
        } else if (StartsIgnoringCase(code, i, "A/P")) {
            out.append(code.substr(i, 3));
            i += 3;
        } else if (StartsIgnoringCase(code, i, "General")) {
            out += "General";
            i += 7;
        } else {
            const char lower = Lower(c);
            const bool dateLetter =
                lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's';
            out += dateLetter ? lower : c;
            timeSeen = timeSeen || dateLetter;
            ++i;
        }
    }
    return out;
}

std::string NumberFormatText(long long id, const std::map<long long, std::string>& custom) {
    if (auto found = custom.find(id); found != custom.end()) {
        // A 2003 name given as the code ("General Date") stays as it is.
        for (const BuiltinFormat& format : builtinFormats) {
            if (format.Text == found->second) {
                return found->second;
            }
        }
        const std::string code = ExcelFormatCode(found->second);
        if (code.empty() || EqualsIgnoringCase(code, "General")) {
            return {};
        }
        // A code the built-in table holds is saved under the built-in's name.
        for (const BuiltinFormat& format : builtinFormats) {
            if (format.Code == code) {
                return std::string(format.Text);
            }
        }
        return code;
    }
    if (const BuiltinFormat* format = FindBuiltin(id)) {
        return std::string(format->Text);
    }
    return {}; // General, or an id Excel would not know either
}

bool IsDateTimeCode(std::string_view code) {
    std::size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            i = close == std::string_view::npos ? code.size() : close + 1;
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {
            i += 2; // an escaped character, a space as wide as one, a fill character
            continue;
        }
        if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) {
                return false;
            }
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            // Elapsed time, [h] [mm] [ss], counts; colours, conditions and locales do not.
            if (!inside.empty() &&
                inside.find_first_not_of(std::string_view("hH")) == std::string_view::npos) {
                return true;
            }
            if (!inside.empty() &&
                inside.find_first_not_of(std::string_view("mM")) == std::string_view::npos) {
                return true;
            }
            if (!inside.empty() &&
                inside.find_first_not_of(std::string_view("sS")) == std::string_view::npos) {
                return true;
            }
            i = close + 1;
            continue;
        }
        if ((c == 'A' || c == 'a') && (EqualsIgnoringCase(code.substr(i, 5), "AM/PM"))) {
            i += 5;
            continue;
        }
        if ((c == 'A' || c == 'a') && (EqualsIgnoringCase(code.substr(i, 3), "A/P"))) {
            i += 3;
            continue;
        }
        if (c == 'G' || c == 'g') {
            if (EqualsIgnoringCase(code.substr(i, 7), "General")) {
                i += 7;
                continue;
            }
        }
        switch (c) {
        case 'y':
        case 'Y':
        case 'm':
        case 'M':
        case 'd':
        case 'D':
        case 'h':
        case 'H':
        case 's':
        case 'S':
            return true;
        default:
            break;
        }
        ++i;
    }
    return false;
}

bool IsDateTimeFormat(long long id, const std::map<long long, std::string>& custom) {
    if (auto found = custom.find(id); found != custom.end()) {
        return IsDateTimeCode(ExcelFormatCode(found->second));
    }
    return IsBuiltinDateTime(id);
}

} // namespace vellorin::xlsx
