#include "Records.h"

#include "TextOps.h"

namespace vellorin {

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
    while (start > 0 && back < 3 && IsUtf8Continuation(static_cast<unsigned char>(value[start]))) {
        --start;
        ++back;
    }
    std::size_t cut = capacity;
    if (back > 0 && Utf8SequenceLength(value, start) > back &&
        start + Utf8SequenceLength(value, start) > capacity) {
        cut = start;
    }
    return value.substr(0, cut);
}

} // namespace vellorin
