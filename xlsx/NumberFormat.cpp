#include "NumberFormat.h"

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

const BuiltinFormat* FindBuiltin(long long id) {
    for (const BuiltinFormat& format : builtinFormats) {
        if (format.Id == id) {
            return &format;
        }
    }
    return nullptr;
}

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

} // namespace

std::string NumberFormatText(long long id, const std::map<long long, std::string>& custom) {
    if (auto found = custom.find(id); found != custom.end()) {
        const std::string& code = found->second;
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
        return IsDateTimeCode(found->second);
    }
    return IsBuiltinDateTime(id);
}

} // namespace vellorin::xlsx
