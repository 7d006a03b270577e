#pragma once
// A lexical check of generated source, line by line: outside comments, every string
// literal opens and closes on its line, a quote inside it written as two, and nothing
// but ")" or "," follows its closing quote.

#include <string>
#include <string_view>

namespace vellorin::test {

// The first line whose literals are not well formed; empty when every line is.
inline std::string MalformedLiteral(std::string_view source) {
    while (!source.empty()) {
        const std::size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        bool inside = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (!inside && line[i] == '\'') {
                break; // a comment runs to the end of the line
            }
            if (line[i] != '"') {
                continue;
            }
            if (inside && i + 1 < line.size() && line[i + 1] == '"') {
                ++i; // a doubled quote inside the literal
            } else if (inside) {
                // A literal is an argument or the value of an assignment: what follows
                // its closing quote ends it.
                inside = false;
                if (i + 1 < line.size() && line[i + 1] != ')' && line[i + 1] != ',') {
                    return std::string(line);
                }
            } else {
                inside = true;
            }
        }
        if (inside) {
            return std::string(line);
        }
    }
    return {};
}

} // namespace vellorin::test
