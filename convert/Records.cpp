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

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

void AssignCapped(std::string& field, std::string_view value, std::size_t capacity) {
    if (value.size() <= capacity) {
        field.assign(value);
        return;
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
        bool valid = length > back && start + length <= value.size();
        for (std::size_t i = 1; valid && i < length; ++i) {
            valid = IsContinuation(static_cast<unsigned char>(value[start + i]));
        }
        if (valid && start + length > capacity) {
            cut = start;
        }
    }
    field.assign(value.substr(0, cut));
}

} // namespace vellorin
