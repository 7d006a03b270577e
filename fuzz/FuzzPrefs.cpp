// Fuzz target: arbitrary bytes as a preferences file.

#include "PrefsChecks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// One temporary data folder for the whole run, removed at exit. The name is never freed,
// so the exit handler can still use it after static objects are gone.
const std::string& DataFolder() {
    static const std::string* const folder = [] {
        const char* base = std::getenv("TMPDIR");
        auto* pattern =
            new std::string(std::string(base && *base ? base : "/tmp") + "/vellorin-fuzz-XXXXXX");
        if (::mkdtemp(pattern->data()) == nullptr) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(DataFolder(), ignored);
        });
        return pattern;
    }();
    return *folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vellorin::fuzz::LoadAssignAndSavePrefs({reinterpret_cast<const char*>(data), size},
                                           DataFolder());
    return 0;
}
