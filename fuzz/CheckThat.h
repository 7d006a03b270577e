#pragma once
// The one way a fuzz check fails: a message naming the broken rule, then abort, which the
// fuzzer reports with the input.

#include <cstdio>
#include <cstdlib>

namespace vellorin::fuzz {

inline void CheckThat(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "broken rule: %s\n", rule);
        std::abort();
    }
}

} // namespace vellorin::fuzz
