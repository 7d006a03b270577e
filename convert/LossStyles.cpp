#include "LossStyles.h"

#include "LossKinds.h"
#include "Records.h"
#include "TagReader.h"
#include "TextOps.h"

#include <array>
#include <vector>

namespace vellorin::loss {

namespace {

constexpr std::uint32_t Bit(Kind kind) {
    return std::uint32_t{1} << kind;
}

// Attributes the converter reads are read the converter's way, from the tag's segment
// (without its ">"), so that the report and the source agree on what they hold; the
// others, which only the report reads, as name="value" pairs.
std::string_view ConverterValue(std::string_view tag, std::string_view name) {
    if (!tag.empty() && tag.back() == '>') {
        tag.remove_suffix(1);
    }
    std::string_view value;
    FindValueAfterName(tag, name, value);
    return value;
}

std::string_view Attribute(std::string_view tag, std::string_view name) {
    return PairValue(tag, name);
}

// Font attributes beyond bold. Values that mean "off" count as absent.
constexpr std::array<std::string_view, 9> kFontAttributes = {
    "ss:FontName",      "ss:Size",          "ss:Color",  "ss:Italic", "ss:Underline",
    "ss:StrikeThrough", "ss:VerticalAlign", "ss:Shadow", "ss:Outline"};

std::string_view FontValue(std::string_view tag, std::string_view name) {
    const std::string_view value = Attribute(tag, name);
    return EqualsNoCase(value, "0") || EqualsNoCase(value, "None") ? std::string_view() : value;
}

struct Style {
    std::string_view id;
    std::string_view parent;
    std::string_view font; // the Font start tag, empty when none
    std::uint32_t own = 0; // kinds from its own elements, fonts aside
};

bool Expressible(std::string_view alignment, bool vertical) {
    return alignment.empty() || EqualsNoCase(alignment, "Left") ||
           EqualsNoCase(alignment, "Right") || EqualsNoCase(alignment, "Center") ||
           EqualsNoCase(alignment, "Automatic") || (vertical && EqualsNoCase(alignment, "Bottom"));
}

bool NonZero(std::string_view number) {
    return !number.empty() && LeadingNumber(number) != 0;
}

std::uint32_t AlignmentLosses(std::string_view tag) {
    const std::string_view horizontal = ConverterValue(tag, "ss:Horizontal");
    const std::string_view vertical = ConverterValue(tag, "ss:Vertical");
    const bool lost =
        !Expressible(horizontal, false) || !Expressible(vertical, true) ||
        NonZero(Attribute(tag, "ss:WrapText")) || NonZero(Attribute(tag, "ss:Indent")) ||
        NonZero(Attribute(tag, "ss:Rotate")) || NonZero(Attribute(tag, "ss:ShrinkToFit")) ||
        NonZero(Attribute(tag, "ss:VerticalText"));
    return lost ? Bit(kAlignment) : 0;
}

// A Border the source turns into on or off: recognised by its position, thin and plain.
bool PlainBorder(std::string_view tag) {
    if (!StartsWithNoCase(tag, "<Border ss:Position=")) {
        return false;
    }
    const std::string_view position = Attribute(tag, "ss:Position");
    const std::string_view line = Attribute(tag, "ss:LineStyle");
    return !StartsWithNoCase(position, "Diagonal") && Attribute(tag, "ss:Weight") == "1" &&
           (line.empty() || EqualsNoCase(line, "Continuous")) && Attribute(tag, "ss:Color").empty();
}

std::uint32_t InteriorLosses(std::string_view tag) {
    const std::string_view pattern = Attribute(tag, "ss:Pattern");
    const bool lost = (!pattern.empty() && !EqualsNoCase(pattern, "Solid")) ||
                      !Attribute(tag, "ss:PatternColor").empty();
    std::uint32_t kinds = lost ? Bit(kInteriorPatterns) : 0;
    if (ConverterValue(tag, "ss:Color").size() > structStyle::IntColorCapacity) {
        kinds |= Bit(kCutTexts);
    }
    return kinds;
}

// Reads one Style element's own losses; `element` runs from "<Style " to its end.
Style ReadStyle(std::string_view element) {
    Style style;
    const std::string_view start = TagAt(element, 0);
    style.id = ConverterValue(start, "ss:ID");
    FindValueAfterName(element, "ss:Parent", style.parent);
    for (std::size_t at = element.find('<', start.size()); at != npos;
         at = element.find('<', at + 1)) {
        const std::string_view tag = TagAt(element, at);
        if (StartsWithNoCase(tag, "<Alignment")) {
            style.own |= AlignmentLosses(tag);
        } else if (StartsWithNoCase(tag, "<Borders")) {
            continue;
        } else if (StartsWithNoCase(tag, "<Border")) {
            style.own |= PlainBorder(tag) ? 0 : Bit(kBorders);
        } else if (StartsWithNoCase(tag, "<Font")) {
            style.font = tag;
        } else if (StartsWithNoCase(tag, "<Interior")) {
            style.own |= InteriorLosses(tag);
        } else if (StartsWithNoCase(tag, "<NumberFormat")) {
            if (ConverterValue(tag, "ss:Format").size() > structStyle::NumFormatCapacity) {
                style.own |= Bit(kCutTexts);
            }
        } else if (StartsWithNoCase(tag, "<Protection")) {
            if (!Attribute(tag, "ss:Protected").empty() ||
                NonZero(Attribute(tag, "ss:HideFormula"))) {
                style.own |= Bit(kProtection);
            }
        }
    }
    return style;
}

} // namespace

StyleLosses::StyleLosses(std::string_view styleSheet) {
    std::vector<Style> styles;
    std::unordered_map<std::string, std::size_t> index; // first style of each folded ID
    static constexpr Marker kStyleStart("<Style ");
    static constexpr Marker kStyleEnd("</Style>");
    for (std::size_t at = FindNoCase(styleSheet, kStyleStart); at != npos;) {
        const std::size_t tagEnd = styleSheet.find('>', at);
        std::size_t end = npos;
        if (tagEnd != npos && styleSheet[tagEnd - 1] == '/') {
            end = tagEnd + 1;
        } else {
            const std::size_t close = FindNoCase(styleSheet, kStyleEnd, at);
            end = close == npos ? styleSheet.size() : close;
        }
        const std::size_t next = FindNoCase(styleSheet, kStyleStart, at + 1);
        // A style ends at its end tag, or where the next one starts when that comes first.
        end = std::min(end, next == npos ? styleSheet.size() : next);
        styles.push_back(ReadStyle(styleSheet.substr(at, end - at)));
        index.emplace(FoldText(styles.back().id), styles.size() - 1);
        at = next;
    }

    // The font every cell has unless its style says otherwise.
    std::array<std::string_view, kFontAttributes.size()> baseline{};
    if (const auto it = index.find("default"); it != index.end()) {
        for (std::size_t i = 0; i < kFontAttributes.size(); ++i) {
            baseline[i] = FontValue(styles[it->second].font, kFontAttributes[i]);
        }
    }
    for (Style& style : styles) {
        for (std::size_t i = 0; i < kFontAttributes.size() && !style.font.empty(); ++i) {
            const std::string_view value = FontValue(style.font, kFontAttributes[i]);
            if (!value.empty() && !EqualsNoCase(value, baseline[i])) {
                style.own |= Bit(kFonts);
                break;
            }
        }
    }

    // Each style takes on its parent's losses. Chains are followed without recursion and
    // each style is resolved once; a parent already on the chain counts as absent.
    enum State : std::uint8_t { kOpen, kOnChain, kDone };
    std::vector<State> state(styles.size(), kOpen);
    std::vector<std::uint32_t> resolved(styles.size(), 0);
    std::vector<std::size_t> chain;
    for (std::size_t first = 0; first < styles.size(); ++first) {
        for (std::size_t s = first; s != npos && state[s] == kOpen;) {
            state[s] = kOnChain;
            chain.push_back(s);
            const auto parent =
                styles[s].parent.empty() ? index.end() : index.find(FoldText(styles[s].parent));
            s = parent == index.end() ? npos : parent->second;
        }
        std::uint32_t inherited = 0;
        if (!chain.empty()) {
            const Style& top = styles[chain.back()];
            const auto parent = top.parent.empty() ? index.end() : index.find(FoldText(top.parent));
            if (parent != index.end() && state[parent->second] == kDone) {
                inherited = resolved[parent->second];
            }
        }
        while (!chain.empty()) {
            const std::size_t s = chain.back();
            chain.pop_back();
            inherited |= styles[s].own;
            resolved[s] = inherited;
            state[s] = kDone;
        }
    }
    for (std::size_t s = 0; s < styles.size(); ++s) {
        // An ID too long for the record's name field: the cells naming it get no style.
        const bool idCut = styles[s].id.size() > structStyle::NameCapacity;
        mKinds.emplace(FoldText(styles[s].id), resolved[s] | (idCut ? Bit(kCutTexts) : 0));
    }
}

bool StyleLosses::Find(std::string_view id, std::uint32_t& kinds) const {
    const auto it = mKinds.find(FoldText(id));
    if (it == mKinds.end()) {
        return false;
    }
    kinds = it->second;
    return true;
}

} // namespace vellorin::loss
