// Rich text: the HTML-like content of an ss:Data element read as runs of text with fonts.

#include "StyleReading.h"

#include <vector>

namespace vellorin::model {

namespace {

// Deeper nesting than this shares the font of the level above it.
constexpr std::size_t kMaxDepth = 64;

// Changes a copy of the enclosing font; an unknown name changes nothing but still opens a level in
// ReadRuns. For U, a Style containing "double" picks Double, or DoubleAccounting when it also says
// "accounting". "accounting" alone picks SingleAccounting, and a later Style overrides an earlier
// one.
void ApplyFormattingTag(const Tag& tag, FontProperties& font) {
    const std::string_view name = tag.Local;
    if (NameIs(name, "B")) {
        font.Bold = true;
    } else if (NameIs(name, "I")) {
        font.Italic = true;
    } else if (NameIs(name, "U")) {
        font.UnderlineKind = Underline::Single;
        ForEachLocalAttribute(tag, [&](std::string_view attribute, std::string_view value) {
            if (NameIs(attribute, "Style") && FindNoCase(value, "double") != npos) {
                font.UnderlineKind = FindNoCase(value, "accounting") != npos
                                         ? Underline::DoubleAccounting
                                         : Underline::Double;
            } else if (NameIs(attribute, "Style") && FindNoCase(value, "accounting") != npos) {
                font.UnderlineKind = Underline::SingleAccounting;
            }
        });
    } else if (NameIs(name, "S")) {
        font.StrikeThrough = true;
    } else if (NameIs(name, "Sup")) {
        font.Script = FontScript::Superscript;
    } else if (NameIs(name, "Sub")) {
        font.Script = FontScript::Subscript;
    } else if (NameIs(name, "Font")) {
        ApplyFontTag(tag, font);
    }
}

// Decodes the raw text onto the end of `visible` and takes the newly added tail as the run's text,
// so `visible` gathers every run in order. A run in the same font as the last one is merged into
// it.
void AddRun(std::vector<TextRun>& runs, std::string_view raw, const FontProperties& font,
            std::string& visible) {
    if (raw.empty()) {
        return;
    }
    const std::size_t before = visible.size();
    AppendDecoded(visible, raw);
    const std::string_view text = std::string_view(visible).substr(before);
    if (!runs.empty() && runs.back().Font == font) {
        runs.back().Text.append(text);
    } else {
        runs.push_back({std::string(text), font});
    }
}

} // namespace

std::vector<TextRun> ReadRuns(std::string_view content, const FontProperties& base,
                              std::string& visible) {
    std::vector<TextRun> runs;
    // A stack of fonts with the base at the bottom. Text before each tag takes the top font, a
    // start tag pushes, and an end tag pops whatever its name, never below the base. Self-closing
    // tags change nothing.
    std::vector<FontProperties> fonts{base};
    std::size_t sharedLevels = 0; // levels past kMaxDepth, sharing the deepest font
    std::size_t at = 0;
    while (at < content.size()) {
        const Tag tag = NextTag(content, at);
        AddRun(runs, content.substr(at, tag.At - at), fonts.back(), visible);
        if (tag.Kind == TagKind::End_Of_Text) {
            break;
        }
        at = tag.End;
        if (tag.Kind == TagKind::Start) {
            // The base counts toward the limit, so 63 nested tags get their own font. Deeper start
            // tags are only counted, and end tags are matched against that count first.
            if (fonts.size() >= kMaxDepth) {
                ++sharedLevels;
                continue;
            }
            FontProperties font = fonts.back();
            ApplyFormattingTag(tag, font);
            fonts.push_back(std::move(font));
        } else if (tag.Kind == TagKind::End) {
            if (sharedLevels > 0) {
                --sharedLevels;
            } else if (fonts.size() > 1) {
                fonts.pop_back();
            }
        }
    }
    return runs;
}

} // namespace vellorin::model
