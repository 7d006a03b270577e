#pragma once
// What one style sets by its own elements, and the effect of a run of styles laid over
// each other, so that the styles of a parent cycle can be resolved from every entry point
// in one pass round the cycle.

#include "Records.h"

#include <array>
#include <optional>
#include <string>

namespace vellorin {

// The fields a style's own elements set, each value already cut to its field's capacity.
// A field that is present overrides the inherited value, even with empty text.
struct OwnElements {
    std::optional<std::string> Horiz;
    std::optional<std::string> Vert;
    std::optional<std::string> Borders;
    std::optional<std::string> IntColor;
    std::optional<std::string> NumFormat;
    bool Bold = false;
};

// Lays a style's own elements over the record it inherits: present fields replace, a
// bold font makes it bold, and a record left with no alignment, borders, colour or
// number format is left-aligned.
void ApplyOwnElements(const OwnElements& own, structStyle& record);

// The combined effect of laying several styles' own elements over a record, one after
// the other. Every field but Horiz is either set to a fixed value or passed through. The
// left-alignment default makes Horiz depend on which of the five fields the incoming
// record has empty, so Horiz is kept for each of the 32 such patterns.
class StyleOverlay {
public:
    StyleOverlay() = default; // changes nothing
    explicit StyleOverlay(const OwnElements& own);

    // The overlay of `inner` followed by `outer`.
    static StyleOverlay Then(const StyleOverlay& inner, const StyleOverlay& outer);

    void ApplyTo(structStyle& record) const;

private:
    static constexpr std::size_t kPatterns = 32;

    std::optional<std::string> mVert;
    std::optional<std::string> mBorders;
    std::optional<std::string> mIntColor;
    std::optional<std::string> mNumFormat;
    bool mBold = false;
    std::array<std::optional<std::string>, kPatterns> mHoriz; // by EmptyPattern of the input

    // Which of Vert, Borders, IntColor, NumFormat this overlay leaves empty when laid over
    // a record with the empty-pattern `input`. Horiz is left out: callers add its bit from
    // mHoriz.
    unsigned OutputPattern(unsigned input) const;
};

} // namespace vellorin
