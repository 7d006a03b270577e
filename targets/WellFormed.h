#pragma once
// A small lexical check of the programs the targets write, of the project's own: brackets
// balanced, every string literal closed on its line and holding only what the language lets
// it hold raw, every escape one the language knows, no C trigraph, comments closed, valid
// UTF-8, and the names the program defines valid and not keywords. It is not a parser: a
// program it passes may still fail to compile, but one it refuses would.

#include "Quoting.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vellorin::targets {

struct CheckResult {
    bool Ok = true;
    std::size_t Line = 0; // 1-based, of the first problem
    std::string Problem;
    explicit operator bool() const { return Ok; }
};

CheckResult CheckProgram(Language language, std::string_view program);

} // namespace vellorin::targets
