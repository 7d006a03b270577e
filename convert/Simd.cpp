#include "Simd.h"

#include <cstdlib>

namespace vellorin::simd {

Level ChosenLevel() {
    Level level = Level::kNone;
#if VELLORIN_X86
#if defined(__SSE2__)
    level = Level::kSse2;
#endif
    __builtin_cpu_init();
    if (level == Level::kSse2 && __builtin_cpu_supports("avx2")) {
        level = Level::kAvx2;
    }
#endif
    const char* wanted = std::getenv("VELLORIN_SIMD");
    if (wanted != nullptr) {
        const std::string_view name(wanted);
        if (name == "none") {
            level = Level::kNone;
        } else if (name == "sse2" && level == Level::kAvx2) {
            level = Level::kSse2;
        }
    }
    return level;
}

} // namespace vellorin::simd
