#include "Records.h"

namespace vellorin {

namespace {

// Length of the UTF-8 sequence that starts with `lead`, or 1 for a byte that cannot
// start one.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0xC2) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    if (lead < 0xF5) {
        return 4;
    }
    return 1;
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The second byte of a sequence is narrower for some leads: this rules out overlong forms,
// surrogates and code points above U+10FFFF, which are not valid UTF-8.
bool ValidSecondByte(unsigned char lead, unsigned char second) {
    switch (lead) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return IsContinuation(second);
    }
}

} // namespace

void AssignCapped(std::string& field, std::string_view value, std::size_t capacity) {
    field.assign(CappedPrefix(value, capacity));
}

std::string_view CappedPrefix(std::string_view value, std::size_t capacity) {
    if (value.size() <= capacity) {
        return value;
    }
    // Walk back from the cut to the start of the sequence it falls into; drop that
    // sequence when it does not fit whole.
    std::size_t start = capacity;
    std::size_t back = 0;
    while (start > 0 && back < 3 && IsContinuation(static_cast<unsigned char>(value[start]))) {
        --start;
        ++back;
    }
    std::size_t cut = capacity;
    if (back > 0) {
        const auto lead = static_cast<unsigned char>(value[start]);
        const std::size_t length = SequenceLength(lead);
        bool valid = length > back && start + length <= value.size() &&
                     ValidSecondByte(lead, static_cast<unsigned char>(value[start + 1]));
        for (std::size_t i = 2; valid && i < length; ++i) {
            valid = IsContinuation(static_cast<unsigned char>(value[start + i]));
        }
        if (valid && start + length > capacity) {
            cut = start;
        }
    }
    return value.substr(0, cut);
}

} // namespace vellorin
