#include "StyleOverlay.h"

namespace vellorin {

namespace {

// Bits of an empty-pattern: which of the five fields of the default test are empty.
constexpr unsigned kHoriz = 1, kVert = 2, kBorders = 4, kIntColor = 8, kNumFormat = 16;
constexpr unsigned kAllEmpty = kHoriz | kVert | kBorders | kIntColor | kNumFormat;

unsigned EmptyPattern(const structStyle& record) {
    return (record.Horiz.empty() ? kHoriz : 0) | (record.Vert.empty() ? kVert : 0) |
           (record.Borders.empty() ? kBorders : 0) | (record.IntColor.empty() ? kIntColor : 0) |
           (record.NumFormat.empty() ? kNumFormat : 0);
}

// The empty bit of a field that is either set to `value` or passed through from `input`.
unsigned FieldPattern(const std::optional<std::string>& value, unsigned input, unsigned bit) {
    return value ? (value->empty() ? bit : 0) : (input & bit);
}

void Assign(std::string& field, const std::optional<std::string>& value) {
    if (value) {
        field = *value;
    }
}

} // namespace

void ApplyOwnElements(const OwnElements& own, structStyle& record) {
    Assign(record.Horiz, own.Horiz);
    Assign(record.Vert, own.Vert);
    if (own.Bold) {
        record.Bold.assign(1, 'Y');
    }
    Assign(record.IntColor, own.IntColor);
    Assign(record.NumFormat, own.NumFormat);
    Assign(record.Borders, own.Borders);
    if (EmptyPattern(record) == kAllEmpty) {
        record.Horiz = "Left";
    }
}

StyleOverlay::StyleOverlay(const OwnElements& own)
    : mVert(own.Vert), mBorders(own.Borders), mIntColor(own.IntColor), mNumFormat(own.NumFormat),
      mBold(own.Bold) {
    for (unsigned input = 0; input < kPatterns; ++input) {
        const unsigned after = FieldPattern(own.Horiz, input, kHoriz) | OutputPattern(input);
        mHoriz[input] = after == kAllEmpty ? std::optional<std::string>("Left") : own.Horiz;
    }
}

unsigned StyleOverlay::OutputPattern(unsigned input) const {
    // Horiz is left out here; callers add it from the table.
    return FieldPattern(mVert, input, kVert) | FieldPattern(mBorders, input, kBorders) |
           FieldPattern(mIntColor, input, kIntColor) | FieldPattern(mNumFormat, input, kNumFormat);
}

StyleOverlay StyleOverlay::Then(const StyleOverlay& inner, const StyleOverlay& outer) {
    StyleOverlay both;
    both.mVert = outer.mVert ? outer.mVert : inner.mVert;
    both.mBorders = outer.mBorders ? outer.mBorders : inner.mBorders;
    both.mIntColor = outer.mIntColor ? outer.mIntColor : inner.mIntColor;
    both.mNumFormat = outer.mNumFormat ? outer.mNumFormat : inner.mNumFormat;
    both.mBold = outer.mBold || inner.mBold;
    for (unsigned input = 0; input < kPatterns; ++input) {
        const unsigned middle =
            FieldPattern(inner.mHoriz[input], input, kHoriz) | inner.OutputPattern(input);
        both.mHoriz[input] = outer.mHoriz[middle] ? outer.mHoriz[middle] : inner.mHoriz[input];
    }
    return both;
}

void StyleOverlay::ApplyTo(structStyle& record) const {
    const std::optional<std::string>& horiz = mHoriz[EmptyPattern(record)];
    Assign(record.Horiz, horiz);
    Assign(record.Vert, mVert);
    if (mBold) {
        record.Bold.assign(1, 'Y');
    }
    Assign(record.IntColor, mIntColor);
    Assign(record.NumFormat, mNumFormat);
    Assign(record.Borders, mBorders);
}

} // namespace vellorin
