#include "StyleResolver.h"

#include "TagReader.h"
#include "TextOps.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace vellorin {

namespace {

// IDs longer than this never name a style; it bounds the work a hostile text can cause.
constexpr std::size_t kMaxStyleId = 1024;

} // namespace

StyleResolver::StyleResolver(std::string_view styles) : mText(styles) {
    if (styles.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("the styles block is too large");
    }
    const auto index = [this](Occurrences& occ, std::string_view fragment) {
        occ.fragment = fragment;
        if (fragment.size() == 1) {
            for (std::size_t at = mText.find(fragment[0]); at != npos;
                 at = mText.find(fragment[0], at + 1)) {
                occ.at.push_back(static_cast<std::uint32_t>(at));
            }
            return;
        }
        for (std::size_t at = FindNoCase(mText, fragment); at != npos;
             at = FindNoCase(mText, fragment, at + 1)) {
            occ.at.push_back(static_cast<std::uint32_t>(at));
        }
    };
    index(mStyleOpen, "<Style ss:ID=\"");
    index(mStyleClose, "</Style>");
    index(mParent, "ss:Parent");
    index(mAlignment, "<Alignment");
    index(mHorizontal, "ss:Horizontal");
    index(mVertical, "ss:Vertical");
    index(mFont, "<Font");
    index(mBold, "ss:Bold=\"1\"");
    index(mInterior, "<Interior");
    index(mColor, "ss:Color");
    index(mNumberFormat, "<NumberFormat");
    index(mFormat, "ss:Format");
    index(mBorders, "<Borders>");
    index(mBordersClose, "</Borders>");
    index(mTop, "<Border ss:Position=\"Top\"");
    index(mBottom, "<Border ss:Position=\"Bottom\"");
    index(mLeft, "<Border ss:Position=\"Left\"");
    index(mRight, "<Border ss:Position=\"Right\"");
    index(mWeight, "ss:Weight=\"1\"");
    index(mQuote, "\"");
    index(mTagEnd, ">");

    // A style is found by "<Style ss:ID=" + quote + ID + quote; the first such tag wins.
    for (const std::uint32_t at : mStyleOpen.at) {
        const std::size_t idStart = at + mStyleOpen.fragment.size();
        const std::size_t quote = FirstIn(mQuote, idStart, mText.size());
        if (quote == NotFound || quote - idStart > kMaxStyleId) {
            continue;
        }
        mLongestId = std::max(mLongestId, quote - idStart);
        mStylePos.emplace(FoldText(mText.substr(idStart, quote - idStart)), at);
    }
}

std::size_t StyleResolver::FirstIn(const Occurrences& occ, std::size_t begin,
                                   std::size_t end) const {
    const auto it = std::lower_bound(occ.at.begin(), occ.at.end(), begin,
                                     [](std::uint32_t at, std::size_t b) { return at < b; });
    if (it == occ.at.end() || *it + occ.fragment.size() > end) {
        return NotFound;
    }
    return *it;
}

std::string_view StyleResolver::ValueUpToQuoteIn(std::size_t from, std::size_t end) const {
    if (from > end) {
        return {};
    }
    const std::size_t quote = FirstIn(mQuote, from, end);
    return quote == NotFound ? std::string_view() : mText.substr(from, quote - from);
}

std::string_view StyleResolver::AttributeValueIn(const Occurrences& name, std::size_t at,
                                                 std::size_t end) const {
    return ValueUpToQuoteIn(SkipCharacters(mText, at + name.fragment.size(), kEqualsAndQuote), end);
}

std::size_t StyleResolver::FindStyle(std::string_view id) const {
    if (id.size() > mLongestId) {
        return NotFound;
    }
    const auto it = mStylePos.find(FoldText(id));
    return it == mStylePos.end() ? NotFound : it->second;
}

StyleResolver::Range StyleResolver::StyleRange(std::size_t stylePos) const {
    const std::size_t close = FirstIn(mStyleClose, stylePos, mText.size());
    return close == NotFound ? Range{stylePos, stylePos} : Range{stylePos, close};
}

StyleResolver::Range StyleResolver::Segment(const Occurrences& open, Range within) const {
    const std::size_t at = FirstIn(open, within.begin, within.end);
    if (at == NotFound) {
        return {};
    }
    const std::size_t tagEnd = FirstIn(mTagEnd, at, within.end);
    return tagEnd == NotFound ? Range{} : Range{at, tagEnd};
}

bool StyleResolver::ParentOf(Range style, std::string_view& parentId) const {
    const std::size_t at = FirstIn(mParent, style.begin, style.end);
    if (at == NotFound) {
        return false;
    }
    parentId = AttributeValueIn(mParent, at, style.end);
    return true;
}

std::string StyleResolver::BorderFlags(Range style) const {
    const std::size_t open = FirstIn(mBorders, style.begin, style.end);
    Range block{open + mBorders.fragment.size(), open + mBorders.fragment.size()};
    const std::size_t close = FirstIn(mBordersClose, block.begin, style.end);
    if (close != NotFound) {
        block.end = close;
    }
    const auto flag = [&](const Occurrences& position) {
        const std::size_t at = FirstIn(position, block.begin, block.end);
        if (at == NotFound) {
            return "N";
        }
        const std::size_t tagEnd = FirstIn(mTagEnd, at, block.end);
        if (tagEnd == NotFound) {
            return "N";
        }
        return FirstIn(mWeight, at, tagEnd + 1) == NotFound ? "N" : "Y";
    };
    std::string flags;
    flags.append(flag(mTop)).append(",");
    flags.append(flag(mBottom)).append(",");
    flags.append(flag(mLeft)).append(",");
    flags.append(flag(mRight));
    return flags;
}

OwnElements StyleResolver::ReadOwnElements(Range style) const {
    OwnElements own;
    const auto capped = [](std::string_view value, std::size_t capacity) {
        std::string field;
        AssignCapped(field, value, capacity);
        return field;
    };
    const Range alignment = Segment(mAlignment, style);
    if (alignment.end > alignment.begin) {
        const std::size_t horizontal = FirstIn(mHorizontal, alignment.begin, alignment.end);
        if (horizontal != NotFound) {
            own.Horiz = capped(AttributeValueIn(mHorizontal, horizontal, alignment.end),
                               structStyle::HorizCapacity);
        }
        const std::size_t vertical = FirstIn(mVertical, alignment.begin, alignment.end);
        if (vertical != NotFound) {
            own.Vert = capped(AttributeValueIn(mVertical, vertical, alignment.end),
                              structStyle::VertCapacity);
        }
    }
    const Range font = Segment(mFont, style);
    own.Bold = font.end > font.begin && FirstIn(mBold, font.begin, font.end) != NotFound;
    const Range interior = Segment(mInterior, style);
    if (interior.end > interior.begin) {
        const std::size_t color = FirstIn(mColor, interior.begin, interior.end);
        if (color != NotFound) {
            own.IntColor = capped(AttributeValueIn(mColor, color, interior.end),
                                  structStyle::IntColorCapacity);
        }
    }
    const Range numberFormat = Segment(mNumberFormat, style);
    if (numberFormat.end > numberFormat.begin) {
        const std::size_t format = FirstIn(mFormat, numberFormat.begin, numberFormat.end);
        if (format != NotFound) {
            own.NumFormat = capped(AttributeValueIn(mFormat, format, numberFormat.end),
                                   structStyle::NumFormatCapacity);
        }
    }
    if (FirstIn(mBorders, style.begin, style.end) != NotFound) {
        own.Borders = capped(BorderFlags(style), structStyle::BordersCapacity);
    }
    return own;
}

void StyleResolver::ResolveCycle(const std::vector<std::size_t>& cycle) {
    // Entered at cycle[i], the chain runs round to cycle[i - 1], whose parent is then
    // absent; the styles are laid over each other from that deepest one back to cycle[i].
    // In the order of laying, cycle[m - 1], ..., cycle[0] repeated twice, every entry point
    // is a window of m styles: a tail of the first round followed by a head of the second.
    // The tails are laid over the plain base from the inside out, the heads are combined
    // into one overlay as they grow, so the whole cycle costs a pass each way.
    const std::size_t m = cycle.size();
    std::vector<OwnElements> own(m); // own[t] belongs to cycle[m - 1 - t]
    for (std::size_t t = 0; t < m; ++t) {
        own[t] = ReadOwnElements(StyleRange(cycle[m - 1 - t]));
    }
    structStyle base;
    base.Bold = "N";
    std::vector<structStyle> tails(m);
    StyleOverlay tail;
    for (std::size_t s = m; s-- > 0;) {
        tail = StyleOverlay::Then(StyleOverlay(own[s]), tail);
        tails[s] = base;
        tail.ApplyTo(tails[s]);
    }
    StyleOverlay head;
    for (std::size_t s = 0; s < m; ++s) {
        structStyle record = std::move(tails[s]);
        head.ApplyTo(record);
        mResolved.emplace(cycle[(m - s) % m], std::move(record));
        head = StyleOverlay::Then(head, StyleOverlay(own[s]));
    }
}

structStyle StyleResolver::Resolve(std::string_view id) {
    struct Level {
        Range range;
        std::size_t pos;
    };
    std::vector<Level> chain;
    std::unordered_set<std::size_t> inChain;
    structStyle base;
    base.Bold = "N";
    std::size_t cacheable = 0; // levels [0, cacheable) resolve the same in any chain

    std::size_t pos = FindStyle(id);
    while (true) {
        if (pos != NotFound) {
            const auto cached = mResolved.find(pos);
            if (cached != mResolved.end()) {
                base = cached->second;
                cacheable = chain.size();
                break;
            }
        }
        const Range range = pos == NotFound ? Range{} : StyleRange(pos);
        chain.push_back({range, pos});
        if (pos != NotFound) {
            inChain.insert(pos);
        }
        std::string_view parentId;
        if (!ParentOf(range, parentId)) {
            cacheable = chain.size();
            break;
        }
        const std::size_t parentPos = FindStyle(parentId);
        if (parentPos != NotFound && inChain.count(parentPos) != 0) {
            // A parent already being resolved further up is treated as absent. A chain
            // that meets a cycle always meets it first at one of its styles and then goes
            // all the way round, so each style of the cycle has one result as the first
            // one met; they are all worked out at once and kept, like any other result.
            std::size_t entry = 0;
            while (chain[entry].pos != parentPos) {
                ++entry;
            }
            std::vector<std::size_t> cycle;
            for (std::size_t i = entry; i < chain.size(); ++i) {
                cycle.push_back(chain[i].pos);
            }
            ResolveCycle(cycle);
            base = mResolved.at(parentPos);
            chain.resize(entry);
            cacheable = entry;
            break;
        }
        pos = parentPos;
    }

    structStyle record = base;
    for (std::size_t i = chain.size(); i-- > 0;) {
        record.Name.clear();
        record.NewName.clear();
        ApplyOwnElements(ReadOwnElements(chain[i].range), record);
        if (i < cacheable && chain[i].pos != NotFound) {
            mResolved.emplace(chain[i].pos, record);
        }
    }
    record.NewName.clear();
    AssignCapped(record.Name, id, structStyle::NameCapacity);
    return record;
}

} // namespace vellorin
