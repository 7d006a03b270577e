#pragma once
// The body of the preferences fuzz target, shared with the test that replays its findings.

#include <string>
#include <string_view>

namespace vellorin::fuzz {

// Writes `bytes` as the preferences file of a store in `dataFolder`, loads it, reads and
// assigns values, saves, and loads the saved file again. Aborts when a rule breaks.
void LoadAssignAndSavePrefs(std::string_view bytes, const std::string& dataFolder);

} // namespace vellorin::fuzz
