#pragma once
// What the command line asked for, as the parser leaves it.

#include <cstdint>
#include <optional>
#include <string>

namespace vellorin::cli {

struct Options {
    std::string workbook;
    std::optional<long long> sheet;
    std::optional<std::string> name;
    bool list = false;
    bool report = false;
    bool all = false;
    bool json = false;
    bool xml = false;
    bool quiet = false;
    std::optional<std::string> output;
    std::optional<std::uint64_t> maxInputSize;
    std::string target = "basic"; // a name from targets::Targets()
    std::string command;          // the command line, for a program's header
};

} // namespace vellorin::cli
