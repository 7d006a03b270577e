// The styles block and the workbook-level names: every Style read with its own elements,
// then resolved through its parent chain, each style once.

#include "Ranges.h"
#include "StyleReading.h"
#include "WorkbookScan.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vellorin::model {

namespace {

// Maps an ss:Underline value to the enum; any other text, empty text included, gives None.
Underline UnderlineOf(std::string_view text) {
    if (NameIs(text, "Single")) {
        return Underline::Single;
    }
    if (NameIs(text, "Double")) {
        return Underline::Double;
    }
    if (NameIs(text, "SingleAccounting")) {
        return Underline::SingleAccounting;
    }
    if (NameIs(text, "DoubleAccounting")) {
        return Underline::DoubleAccounting;
    }
    return Underline::None;
}

// Maps ss:VerticalAlign to the script; "None" and any unrecognised value give FontScript::None.
FontScript ScriptOf(std::string_view text) {
    if (NameIs(text, "Superscript")) {
        return FontScript::Superscript;
    }
    if (NameIs(text, "Subscript")) {
        return FontScript::Subscript;
    }
    return FontScript::None;
}

} // namespace

// Only attributes present on the tag change `font`, so values inherited from a parent style
// survive unless overridden. A present Bold="0" turns off an inherited bold.
void ApplyFontTag(const Tag& tag, FontProperties& font) {
    ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
        if (NameIs(name, "FontName") || NameIs(name, "Face")) {
            font.Name = Decoded(value);
        } else if (NameIs(name, "Size")) {
            // An unreadable size keeps the current one, and a negative size becomes 0 (the default
            // size): "-3" gives 0.
            font.Size = std::max(0.0, NumberOr(value, font.Size));
        } else if (NameIs(name, "Bold")) {
            font.Bold = IsOn(value);
        } else if (NameIs(name, "Italic")) {
            font.Italic = IsOn(value);
        } else if (NameIs(name, "StrikeThrough")) {
            font.StrikeThrough = IsOn(value);
        } else if (NameIs(name, "Outline")) {
            font.Outline = IsOn(value);
        } else if (NameIs(name, "Shadow")) {
            font.Shadow = IsOn(value);
        } else if (NameIs(name, "Underline")) {
            font.UnderlineKind = UnderlineOf(value);
        } else if (NameIs(name, "VerticalAlign")) {
            font.Script = ScriptOf(value);
        } else if (NameIs(name, "Color")) {
            font.Colour = Decoded(value);
        } else if (NameIs(name, "Family")) {
            font.Family = Decoded(value);
        } else if (NameIs(name, "CharSet")) {
            // An unreadable CharSet keeps the inherited value (-1 when none was set).
            font.CharSet = WholeOr(value, font.CharSet);
        }
    });
}

// Lays only the attributes present over the inherited fill.
void ApplyInteriorTag(const Tag& tag, InteriorFill& interior) {
    ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
        if (NameIs(name, "Color")) {
            interior.Colour = Decoded(value);
        } else if (NameIs(name, "Pattern")) {
            interior.Pattern = Decoded(value);
            // "None" is stored as empty text, the model's "no pattern", so a child style can clear
            // a parent's pattern.
            if (NameIs(interior.Pattern, "None")) {
                interior.Pattern.clear();
            }
        } else if (NameIs(name, "PatternColor")) {
            interior.PatternColour = Decoded(value);
        }
    });
}

void ApplyAlignmentTag(const Tag& tag, CellAlignment& alignment) {
    ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
        if (NameIs(name, "Horizontal")) {
            alignment.Horizontal = Decoded(value);
        } else if (NameIs(name, "Vertical")) {
            alignment.Vertical = Decoded(value);
        } else if (NameIs(name, "WrapText")) {
            alignment.WrapText = IsOn(value);
        } else if (NameIs(name, "Indent")) {
            // An unreadable value keeps the current indent; others are clamped, so "300" gives 250
            // and "-2" gives 0.
            alignment.Indent = std::clamp(WholeOr(value, alignment.Indent), 0, 250);
        } else if (NameIs(name, "Rotate")) {
            // Clamped to the model's range of -90 to 90 degrees: "-120" gives -90; an unreadable
            // value keeps the current angle.
            alignment.Rotate = std::clamp(WholeOr(value, alignment.Rotate), -90, 90);
        } else if (NameIs(name, "ShrinkToFit")) {
            alignment.ShrinkToFit = IsOn(value);
        } else if (NameIs(name, "VerticalText")) {
            alignment.VerticalText = IsOn(value);
        } else if (NameIs(name, "ReadingOrder")) {
            alignment.ReadingOrder = Decoded(value);
        }
    });
}

void ApplyProtectionTag(const Tag& tag, CellProtection& protection) {
    ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
        if (NameIs(name, "Protected")) {
            // ss:Protected is stored as Locked; an absent attribute leaves the inherited lock.
            protection.Locked = IsOn(value);
        } else if (NameIs(name, "HideFormula")) {
            protection.HideFormula = IsOn(value);
        }
    });
}

namespace {

// In BorderPosition order, so the index of a matching name is the slot in a style's Borders array.
constexpr std::array<std::string_view, kBorderPositions> kPositionNames = {
    "Left", "Top", "Right", "Bottom", "DiagonalLeft", "DiagonalRight"};

} // namespace

// Builds a fresh line, so a Border element replaces the whole line at its position rather than
// layering over the inherited one.
void ApplyBorderTag(const Tag& tag, std::array<BorderLine, kBorderPositions>& borders) {
    BorderLine line;
    // kBorderPositions stands for "no position read"; it stays so when ss:Position is absent or
    // names none of the six.
    std::size_t position = kBorderPositions;
    bool weightGiven = false;
    ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
        if (NameIs(name, "Position")) {
            for (std::size_t i = 0; i < kBorderPositions; ++i) {
                if (NameIs(TrimAll(value), kPositionNames[i])) {
                    position = i;
                }
            }
        } else if (NameIs(name, "LineStyle")) {
            line.LineStyle = Decoded(value);
        } else if (NameIs(name, "Weight")) {
            // An unreadable weight gives 0 (hairline), and larger ones are clamped: "5" gives 3.
            line.Weight = std::clamp(WholeOr(value, 0), 0, 3);
            weightGiven = true;
        } else if (NameIs(name, "Color")) {
            line.Colour = Decoded(value);
        }
    });
    // A border given by its weight alone is a continuous line.
    if (line.LineStyle.empty() && weightGiven) {
        line.LineStyle = "Continuous";
    }
    // A Border without a known position is dropped and leaves `borders` unchanged.
    if (position < kBorderPositions) {
        borders[position] = std::move(line);
    }
}

void ApplyNumberFormatTag(const Tag& tag, std::string& numberFormat) {
    ForEachLocalAttribute(tag, [&](std::string_view name, std::string_view value) {
        if (NameIs(name, "Format")) {
            // Only ss:Format is read; without it the inherited number format stays.
            numberFormat = Decoded(value);
        }
    });
}

// ---------------------------------------------------------------------------------------
// Conditional formats' CSS

namespace {

// Turns a CSS colour into the model's form: the 16 names in the table become "#RRGGBB",
// "windowtext", "auto" and "automatic" become empty (automatic), and any other value is returned
// trimmed, so "#9C0006" passes through unchanged.
std::string CssColour(std::string_view value) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> names = {{
        {"black", "#000000"},
        {"white", "#FFFFFF"},
        {"red", "#FF0000"},
        {"lime", "#00FF00"},
        {"blue", "#0000FF"},
        {"yellow", "#FFFF00"},
        {"fuchsia", "#FF00FF"},
        {"aqua", "#00FFFF"},
        {"maroon", "#800000"},
        {"green", "#008000"},
        {"navy", "#000080"},
        {"olive", "#808000"},
        {"purple", "#800080"},
        {"teal", "#008080"},
        {"silver", "#C0C0C0"},
        {"gray", "#808080"},
    }};
    value = TrimAll(value);
    for (const auto& [name, hex] : names) {
        if (NameIs(value, name)) {
            return std::string(hex);
        }
    }
    if (NameIs(value, "windowtext") || NameIs(value, "auto") || NameIs(value, "automatic")) {
        return {};
    }
    return std::string(value);
}

// "thin-horz-stripe" -> "ThinHorzStripe", as ss:Pattern names it.
std::string PatternName(std::string_view css) {
    // Hyphens are dropped, and the first character and each one after a hyphen are uppercased when
    // they are ASCII lowercase; all other characters are kept, so "gray-50" gives "Gray50".
    std::string name;
    bool upper = true;
    for (const char c : TrimAll(css)) {
        if (c == '-') {
            upper = true;
            continue;
        }
        name.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        upper = false;
    }
    return name;
}

// A CSS border value: "<width> <style> <colour>".
BorderLine CssBorder(std::string_view value) {
    // One row per recognised width and style pair, giving the ss:LineStyle and ss:Weight it maps
    // to.
    struct Kind {
        std::string_view width;
        std::string_view style;
        std::string_view lineStyle;
        std::int32_t weight;
    };
    static constexpr std::array<Kind, 13> kinds = {{
        {".5pt", "solid", "Continuous", 1},
        {"1.0pt", "solid", "Continuous", 2},
        {"1.5pt", "solid", "Continuous", 3},
        {".5pt", "hairline", "Continuous", 0},
        {".5pt", "dotted", "Dot", 1},
        {".5pt", "dashed", "Dash", 1},
        {"1.0pt", "dashed", "Dash", 2},
        {".5pt", "dot-dash", "DashDot", 1},
        {"1.0pt", "dot-dash", "DashDot", 2},
        {".5pt", "dot-dot-dash", "DashDotDot", 1},
        {"1.0pt", "dot-dot-dash", "DashDotDot", 2},
        {"1.0pt", "dot-dash-slanted", "SlantDashDot", 2},
        {"2.0pt", "double", "Double", 3},
    }};
    // Splits on spaces and skips empty words, so ".5pt  solid #9C0006" still gives three words.
    std::vector<std::string_view> words;
    value = TrimAll(value);
    for (std::size_t at = 0; at < value.size();) {
        const std::size_t blank = value.find(' ', at);
        const std::string_view word =
            value.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at);
        if (!word.empty()) {
            words.push_back(word);
        }
        at = blank == std::string_view::npos ? value.size() : blank + 1;
    }
    BorderLine line;
    // A value with fewer than two words, or with "none" as its width or style, gives a line with
    // empty LineStyle, which is no line.
    if (words.size() < 2 || NameIs(words[0], "none") || NameIs(words[1], "none")) {
        return line;
    }
    // Used when the pair is not in the table: "3pt solid" gives Continuous with weight 1.
    line.LineStyle = "Continuous";
    line.Weight = 1;
    for (const Kind& kind : kinds) {
        // Widths are compared as numbers through NumberOr; the fallbacks differ (-1, -2), so two
        // unreadable widths never count as equal. The first match wins: "1.0pt dashed" gives Dash
        // with weight 2.
        if (NameIs(words[1], kind.style) && NumberOr(words[0], -1) == NumberOr(kind.width, -2)) {
            line.LineStyle = std::string(kind.lineStyle);
            line.Weight = kind.weight;
            break;
        }
    }
    // The third word is the colour; any further words are ignored.
    if (words.size() > 2) {
        line.Colour = CssColour(words[2]);
    }
    return line;
}

} // namespace

// Splits the text at ';' into "property:value" declarations and skips those without a colon; the
// last declaration needs no trailing ';'. A later declaration for the same property overwrites an
// earlier one, and properties never named keep StyleProperties' defaults.
StyleProperties ReadFormatCss(std::string_view css) {
    StyleProperties style;
    bool background = false;
    for (std::size_t at = 0; at < css.size();) {
        std::size_t semi = css.find(';', at);
        if (semi == std::string_view::npos) {
            semi = css.size();
        }
        const std::string_view declaration = css.substr(at, semi - at);
        // After the last declaration `at` passes the end, which ends the loop.
        at = semi + 1;
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view property = TrimAll(declaration.substr(0, colon));
        std::string_view value = TrimAll(declaration.substr(colon + 1));
        // Surrounding double quotes are removed, so mso-number-format:"0.00" gives 0.00.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        FontProperties& font = style.Font;
        if (NameIs(property, "color")) {
            font.Colour = CssColour(value);
        } else if (NameIs(property, "font-weight")) {
            // "bold", or a number of 600 or more, turns bold on: "700" is bold. "normal" and other
            // unreadable values fall back to 400 and are not bold.
            font.Bold = NameIs(value, "bold") || NumberOr(value, 400) >= 600;
        } else if (NameIs(property, "font-style")) {
            font.Italic = NameIs(value, "italic") || NameIs(value, "oblique");
        } else if (NameIs(property, "text-underline-style")) {
            font.UnderlineKind = NameIs(value, "single")              ? Underline::Single
                                 : NameIs(value, "double")            ? Underline::Double
                                 : NameIs(value, "single-accounting") ? Underline::SingleAccounting
                                 : NameIs(value, "double-accounting") ? Underline::DoubleAccounting
                                                                      : Underline::None;
        } else if (NameIs(property, "text-line-through")) {
            // Any value except "none" turns strike-through on.
            font.StrikeThrough = !NameIs(value, "none");
        } else if (NameIs(property, "text-decoration")) {
            // text-decoration only turns these on and never clears what an earlier declaration
            // set.
            if (FindNoCase(value, "underline") != npos) {
                font.UnderlineKind = Underline::Single;
            }
            if (FindNoCase(value, "line-through") != npos) {
                font.StrikeThrough = true;
            }
        } else if (NameIs(property, "font-family")) {
            font.Name = std::string(value);
        } else if (NameIs(property, "font-size")) {
            // find_first_of takes "pt" as a set of characters, so the text is cut at the first 'p'
            // or 't': "11.0pt" is read as "11.0". Unreadable or negative sizes give 0.
            font.Size = std::max(0.0, NumberOr(value.substr(0, value.find_first_of("pt")), 0));
        } else if (NameIs(property, "background")) {
            style.Interior.Colour = CssColour(value);
            // Remembered so that a Solid pattern can be added once every declaration has been
            // read, whatever order they come in.
            background = true;
        } else if (NameIs(property, "mso-pattern")) {
            // The value is "<pattern colour> <pattern>". Without a blank, the whole value is the
            // pattern colour and the pattern is left unset.
            const std::size_t blank = value.find(' ');
            style.Interior.PatternColour = CssColour(value.substr(0, blank));
            if (blank != std::string_view::npos) {
                const std::string name = PatternName(value.substr(blank + 1));
                // "black none" gives the name "None", stored as empty, so the fill falls back to
                // Solid below when a background is set.
                style.Interior.Pattern = NameIs(name, "None") ? "" : name;
            }
        } else if (NameIs(property, "mso-number-format")) {
            style.NumberFormat = Decoded(value);
        } else if (NameIs(property, "border")) {
            const BorderLine line = CssBorder(value);
            // The shorthand sets the first four positions (Left, Top, Right, Bottom in
            // BorderPosition order) and leaves both diagonals unset.
            for (std::size_t i = 0; i < 4; ++i) {
                style.Borders[i] = line;
            }
        } else if (StartsWithNoCase(property, "border-")) {
            // The text after "border-"; sides other than the four named ones are parsed but
            // discarded.
            const std::string_view side = property.substr(7);
            const BorderLine line = CssBorder(value);
            if (NameIs(side, "left")) {
                style.Borders[static_cast<std::size_t>(BorderPosition::Left)] = line;
            } else if (NameIs(side, "top")) {
                style.Borders[static_cast<std::size_t>(BorderPosition::Top)] = line;
            } else if (NameIs(side, "right")) {
                style.Borders[static_cast<std::size_t>(BorderPosition::Right)] = line;
            } else if (NameIs(side, "bottom")) {
                style.Borders[static_cast<std::size_t>(BorderPosition::Bottom)] = line;
            }
        }
    }
    // For "background:#FFC7CE;mso-pattern:black none", Pattern is still empty here and becomes
    // "Solid". An explicit pattern such as "gray-50" is kept as it is.
    if (background && style.Interior.Pattern.empty()) {
        style.Interior.Pattern = "Solid";
    }
    return style;
}

// ---------------------------------------------------------------------------------------
// The styles block

namespace {

// The child elements of a Style that carry properties, remembered so they can be applied after the
// parent is resolved.
enum class OwnKind : std::uint8_t {
    Font,
    Interior,
    Alignment,
    Protection,
    NumberFormat,
    Borders,
    Border
};

// The tag is kept as read; its attributes are applied only once the parent's properties are known.
struct OwnElement {
    OwnKind kind;
    Tag tag;
};

// Parallel to WorkbookParts::Styles by index. `parent` is filled in by ResolveStyles and may be
// cut there to break a cycle.
struct StyleEntry {
    std::vector<OwnElement> own;
    std::int32_t parent = kNoStyle;
};

// Applies elements in text order, so a later element of the same kind overrides an earlier one. A
// Borders element clears all six positions, so the Border elements that follow replace the
// inherited borders as a whole.
void ApplyOwn(const std::vector<OwnElement>& own, StyleProperties& properties) {
    for (const OwnElement& element : own) {
        switch (element.kind) {
        case OwnKind::Font:
            ApplyFontTag(element.tag, properties.Font);
            break;
        case OwnKind::Interior:
            ApplyInteriorTag(element.tag, properties.Interior);
            break;
        case OwnKind::Alignment:
            ApplyAlignmentTag(element.tag, properties.Alignment);
            break;
        case OwnKind::Protection:
            ApplyProtectionTag(element.tag, properties.Protection);
            break;
        case OwnKind::NumberFormat:
            ApplyNumberFormatTag(element.tag, properties.NumberFormat);
            break;
        case OwnKind::Borders:
            properties.Borders = {};
            break;
        case OwnKind::Border:
            ApplyBorderTag(element.tag, properties.Borders);
            break;
        }
    }
}

// Reads the Style elements of the styles text.
void ReadStyleElements(std::string_view text, WorkbookParts& parts,
                       std::vector<StyleEntry>& entries) {
    // Each Style start or empty tag pushes one Style and one entry, keeping the two vectors in
    // step by index. Only a start tag opens a body, so a self-closing Style has no elements of its
    // own. A new Style also ends an unclosed one before it.
    bool inStyle = false;
    bool inBorders = false;
    for (std::size_t at = 0; at < text.size();) {
        const Tag tag = NextTag(text, at);
        if (tag.Kind == TagKind::End_Of_Text) {
            break;
        }
        at = tag.End;
        const std::string_view name = tag.Local;
        if (NameIs(name, "Style")) {
            if (tag.Kind == TagKind::End) {
                inStyle = false;
                inBorders = false;
                continue;
            }
            Style style;
            ForEachLocalAttribute(tag, [&](std::string_view attribute, std::string_view value) {
                if (NameIs(attribute, "ID")) {
                    style.Id = Decoded(value);
                } else if (NameIs(attribute, "Name")) {
                    style.Name = Decoded(value);
                } else if (NameIs(attribute, "Parent")) {
                    style.Parent = Decoded(value);
                }
            });
            parts.Styles.push_back(std::move(style));
            entries.emplace_back();
            inStyle = tag.Kind == TagKind::Start;
            inBorders = false;
            continue;
        }
        // End tags, and tags outside a Style body, carry no properties; a </Borders> ends the
        // context in which Border elements count.
        if (!inStyle || tag.Kind == TagKind::End) {
            if (NameIs(name, "Borders")) {
                inBorders = false;
            }
            continue;
        }
        // Safe, since inStyle is set only after an entry has been pushed. Elements are matched by
        // name at any depth inside the Style.
        std::vector<OwnElement>& own = entries.back().own;
        if (NameIs(name, "Font")) {
            own.push_back({OwnKind::Font, tag});
        } else if (NameIs(name, "Interior")) {
            own.push_back({OwnKind::Interior, tag});
        } else if (NameIs(name, "Alignment")) {
            own.push_back({OwnKind::Alignment, tag});
        } else if (NameIs(name, "Protection")) {
            own.push_back({OwnKind::Protection, tag});
        } else if (NameIs(name, "NumberFormat")) {
            own.push_back({OwnKind::NumberFormat, tag});
        } else if (NameIs(name, "Borders")) {
            own.push_back({OwnKind::Borders, tag});
            inBorders = tag.Kind == TagKind::Start;
        } else if (NameIs(name, "Border") && inBorders) {
            own.push_back({OwnKind::Border, tag});
        }
    }
}

// Resolves every style through its parents, each once: a chain is walked up to a style
// already resolved (or one without a parent), then resolved back down. A parent that is
// still being walked closes a cycle; that link is treated as absent.
void ResolveStyles(WorkbookParts& parts, std::vector<StyleEntry>& entries) {
    // Parent names become indexes through FindStyle, so StyleIndex must already be built. A parent
    // name that matches no ID gives kNoStyle, and that style resolves as a root.
    const std::size_t count = parts.Styles.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& parent = parts.Styles[i].Parent;
        entries[i].parent = parent.empty() ? kNoStyle : parts.FindStyle(parent);
    }
    enum : std::uint8_t { kUnseen, kWalking, kDone };
    std::vector<std::uint8_t> state(count, kUnseen);
    std::vector<std::int32_t> chain;
    for (std::size_t first = 0; first < count; ++first) {
        if (state[first] != kUnseen) {
            continue;
        }
        chain.clear();
        std::int32_t at = static_cast<std::int32_t>(first);
        // Walks up until it reaches no parent or a style already done (its properties ready). A
        // Walking parent closes a cycle: with A's parent B and B's parent A, the walk marks A and
        // then B, cuts B's link, and resolves B from defaults and A from B.
        while (at != kNoStyle && state[static_cast<std::size_t>(at)] == kUnseen) {
            state[static_cast<std::size_t>(at)] = kWalking;
            chain.push_back(at);
            const std::int32_t parent = entries[static_cast<std::size_t>(at)].parent;
            if (parent != kNoStyle && state[static_cast<std::size_t>(parent)] == kWalking) {
                entries[static_cast<std::size_t>(at)].parent = kNoStyle; // closes a cycle
                break;
            }
            at = parent;
        }
        // Resolves from the top of the chain down, so each parent's Properties are complete before
        // its child copies them.
        for (std::size_t k = chain.size(); k-- > 0;) {
            const std::size_t index = static_cast<std::size_t>(chain[k]);
            const std::int32_t parent = entries[index].parent;
            // A style starts from a copy of its parent's resolved properties, or from the defaults
            // when it has no parent, and then lays its own elements over them.
            StyleProperties properties =
                parent == kNoStyle ? StyleProperties{}
                                   : parts.Styles[static_cast<std::size_t>(parent)].Properties;
            ApplyOwn(entries[index].own, properties);
            parts.Styles[index].Properties = std::move(properties);
            state[index] = kDone;
        }
    }
}

// Text after the first "<Worksheet" or prefixed ":Worksheet " is ignored. When neither is found,
// both finds give npos and the whole text is read. A NamedRange counts only inside an open Names
// element; start and empty tags are both read, and duplicate names are kept in order.
void ReadWorkbookNames(std::string_view text, std::vector<DefinedName>& names) {
    // The workbook's names stand before its first worksheet.
    const std::size_t sheet = FindNoCase(text, "<Worksheet");
    std::size_t ssSheet = FindNoCase(text, ":Worksheet ");
    const std::size_t head = std::min(sheet, ssSheet);
    text = text.substr(0, head);
    bool inNames = false;
    for (std::size_t at = 0; at < text.size();) {
        const Tag tag = NextTag(text, at);
        if (tag.Kind == TagKind::End_Of_Text) {
            break;
        }
        at = tag.End;
        if (NameIs(tag.Local, "Names")) {
            inNames = tag.Kind == TagKind::Start;
        } else if (inNames && NameIs(tag.Local, "NamedRange") && tag.Kind != TagKind::End) {
            DefinedName name;
            ForEachLocalAttribute(tag, [&](std::string_view attribute, std::string_view value) {
                if (NameIs(attribute, "Name")) {
                    name.Name = Decoded(value);
                } else if (NameIs(attribute, "RefersTo")) {
                    name.RefersTo = Decoded(value);
                } else if (NameIs(attribute, "Hidden")) {
                    name.Hidden = IsOn(value);
                }
            });
            names.push_back(std::move(name));
        }
    }
}

} // namespace

// Binary search over StyleIndex, which must be sorted by folded ID. Only an exact match of the
// folded key is found.
std::int32_t WorkbookParts::FindStyle(std::string_view id) const {
    const std::string key = FoldText(id);
    const auto found = std::lower_bound(StyleIndex.begin(), StyleIndex.end(), key,
                                        [](const std::pair<std::string, std::int32_t>& entry,
                                           const std::string& k) { return entry.first < k; });
    return found != StyleIndex.end() && found->first == key ? found->second : kNoStyle;
}

std::shared_ptr<const WorkbookParts> ReadWorkbookParts(std::string_view styles,
                                                       std::string_view workbookText) {
    auto parts = std::make_shared<WorkbookParts>();
    std::vector<StyleEntry> entries;
    // The order matters: styles are read first, then the index is built, then parents are resolved
    // through FindStyle, then Default is looked up.
    ReadStyleElements(styles, *parts, entries);
    // The index: the first style of each ID wins, as a lookup of the text finds it.
    parts->StyleIndex.reserve(parts->Styles.size());
    for (std::size_t i = 0; i < parts->Styles.size(); ++i) {
        parts->StyleIndex.emplace_back(FoldText(parts->Styles[i].Id), static_cast<std::int32_t>(i));
    }
    // The stable sort keeps equal folded IDs in text order, so unique keeps the first: for IDs
    // "s1" then "S1", the index of "s1" wins.
    std::stable_sort(parts->StyleIndex.begin(), parts->StyleIndex.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    parts->StyleIndex.erase(
        std::unique(parts->StyleIndex.begin(), parts->StyleIndex.end(),
                    [](const auto& a, const auto& b) { return a.first == b.first; }),
        parts->StyleIndex.end());
    ResolveStyles(*parts, entries);
    // The Default style is found by its ID; without one, DefaultFont keeps its empty fields.
    parts->DefaultStyle = parts->FindStyle("Default");
    if (parts->DefaultStyle != kNoStyle) {
        parts->DefaultFont =
            parts->Styles[static_cast<std::size_t>(parts->DefaultStyle)].Properties.Font;
    }
    // Empty text reads no workbook names.
    if (!workbookText.empty()) {
        ReadWorkbookNames(workbookText, parts->Names);
    }
    return parts;
}

} // namespace vellorin::model
