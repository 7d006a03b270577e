#pragma once
// Resolving the styles that cells name into flat records, following parent chains.
// The styles text is indexed once, so each lookup costs a few binary searches however
// large the text, and chains of any depth are followed without recursion.

#include "Records.h"
#include "StyleOverlay.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellorin {

class StyleResolver {
public:
    explicit StyleResolver(std::string_view styles);

    // The style's record resolved through its parents, with Name set to `id` (cut to its
    // capacity) and an empty NewName.
    structStyle Resolve(std::string_view id);

private:
    static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);

    struct Range {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    // Sorted start positions of every occurrence of one fragment.
    struct Occurrences {
        std::string_view fragment;
        std::vector<std::uint32_t> at;
    };

    std::size_t FindStyle(std::string_view id) const; // position of the style's start tag
    Range StyleRange(std::size_t stylePos) const;
    // First occurrence of `occ` lying wholly inside [begin, end), or NotFound.
    std::size_t FirstIn(const Occurrences& occ, std::size_t begin, std::size_t end) const;
    // The value of the attribute `name` found at `at`: what follows its `="` up to the next
    // quote before `end`.
    std::string_view AttributeValueIn(const Occurrences& name, std::size_t at,
                                      std::size_t end) const;
    // From `from` up to the next double quote inside [from, end); empty without one.
    std::string_view ValueUpToQuoteIn(std::size_t from, std::size_t end) const;
    // The element segment from `open` up to the first ">" after it, inside `within`.
    Range Segment(const Occurrences& open, Range within) const;
    bool ParentOf(Range style, std::string_view& parentId) const;
    OwnElements ReadOwnElements(Range style) const;
    // Resolves every style of a parent cycle as the first of the cycle that a chain meets,
    // and keeps the results. `cycle` lists the styles in chain order (each the parent of
    // the one before; the last one's parent is the first).
    void ResolveCycle(const std::vector<std::size_t>& cycle);
    std::string BorderFlags(Range style) const;

    std::string_view mText;
    Occurrences mStyleOpen, mStyleClose, mParent, mAlignment, mHorizontal, mVertical, mFont, mBold,
        mInterior, mColor, mNumberFormat, mFormat, mBorders, mBordersClose, mTop, mBottom, mLeft,
        mRight, mWeight, mQuote, mTagEnd;
    std::unordered_map<std::string, std::size_t> mStylePos; // folded ID -> start tag position
    std::size_t mLongestId = 0;
    // Results that hold wherever a chain reaches the style. A style of a parent cycle is
    // kept with its result as the first of the cycle met, since once its cycle is resolved
    // no chain goes past the first style of the cycle it meets.
    std::unordered_map<std::size_t, structStyle> mResolved;
};

} // namespace vellorin
