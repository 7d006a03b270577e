#pragma once
// The markup walk the model reads its texts with: tags one after another, each with its
// local name (the name after any "ss:", "x:" or other prefix) and its attribute text, and
// the character data between them. Attribute values are read through the engine's tag
// reader. Nothing here allocates, fails or looks back: a text of any shape is walked once.

#include "TagReader.h"
#include "TextOps.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vellorin::model {

enum class TagKind : std::uint8_t { Start, End, SelfClosing, End_Of_Text };

struct Tag {
    TagKind Kind = TagKind::End_Of_Text;
    std::size_t At = 0;         // the "<"
    std::size_t End = 0;        // just past the ">" (or where the tag was cut off)
    std::string_view Qualified; // the name as written ("ss:Data")
    std::string_view Local;     // the name after its prefix ("Data")
    std::string_view Whole;     // the tag from "<" up to, not including, its ">"
};

// The next start, end or self-closing tag at or after `from`; comments, processing
// instructions, declarations and CDATA sections are stepped over. A tag cut off by the end
// of the text or by another "<" ends there.
Tag NextTag(std::string_view text, std::size_t from);

// Where the end tag "</qualified" (followed by ">" or a blank) stands at or after `from`,
// ignoring case, and `after` just past its ">"; npos when there is none. With
// `stopAtRowsAndCells`, a start or end tag of a Row or Cell met first ends the search (npos):
// the element was left unclosed, and the search never runs on through the rest of the text.
std::size_t FindEndTag(std::string_view text, std::string_view qualified, std::size_t from,
                       std::size_t& after, bool stopAtRowsAndCells = false);

// The name after its prefix.
inline std::string_view LocalName(std::string_view qualified) {
    for (std::size_t i = 0; i < qualified.size(); ++i) {
        if (qualified[i] == ':') {
            return qualified.substr(i + 1);
        }
    }
    return qualified;
}

// EqualsNoCase, quicker where the text is spelled as expected, as it nearly always is.
[[gnu::always_inline]] inline bool NameIs(std::string_view name, std::string_view wanted) {
    return name.size() == wanted.size() &&
           (std::memcmp(name.data(), wanted.data(), name.size()) == 0 ||
            StartsWithNoCase(name, wanted));
}

// Calls onAttribute(localName, rawValue) for each name="value" pair of the tag (values
// still escaped); single-quoted values are read too.
template <typename OnAttribute> void ForEachLocalAttribute(const Tag& tag, OnAttribute&& on) {
    std::string_view rest = tag.Whole;
    // Double-quoted pairs, as Excel writes them, through the engine's reader; the walk
    // stops at the first pair of another shape, which the loop below then reads.
    std::size_t consumed = 0;
    ForEachAttribute(rest, [&](std::string_view name, std::string_view value) {
        on(LocalName(TrimSpaces(name)), value);
        consumed = static_cast<std::size_t>(value.data() + value.size() + 1 - rest.data());
    });
    if (consumed == 0) {
        consumed = tag.Qualified.size() + 1;
    }
    // Anything left: pairs with blanks around "=" or single quotes.
    std::size_t at = consumed;
    while (at < rest.size()) {
        const std::size_t eq = rest.find('=', at);
        if (eq == std::string_view::npos) {
            return;
        }
        std::size_t open = eq + 1;
        while (open < rest.size() && rest[open] == ' ') {
            ++open;
        }
        if (open >= rest.size() || (rest[open] != '"' && rest[open] != '\'')) {
            return;
        }
        const std::size_t close = rest.find(rest[open], open + 1);
        if (close == std::string_view::npos) {
            return;
        }
        std::string_view name = TrimWhiteSpace(rest.substr(at, eq - at));
        const std::size_t blank = name.find_last_of(" \t");
        if (blank != std::string_view::npos) {
            name = name.substr(blank + 1);
        }
        on(LocalName(name), rest.substr(open + 1, close - open - 1));
        at = close + 1;
    }
}

// Appends the text with its character references and named entities replaced.
void AppendDecoded(std::string& out, std::string_view text);
inline std::string Decoded(std::string_view text) {
    std::string out;
    AppendDecoded(out, text);
    return out;
}

// The characters of a text that may hold tags: the tags removed, the rest decoded.
std::string VisibleText(std::string_view text);

// Numbers read leniently: leading and trailing blanks allowed, anything unreadable gives
// `fallback`; whole numbers are clamped to the 32-bit range.
double NumberOr(std::string_view text, double fallback);
std::int32_t WholeOr(std::string_view text, std::int32_t fallback);
// "1", "true" (any case) and "-1" are on; anything else is off.
bool IsOn(std::string_view text);

} // namespace vellorin::model
