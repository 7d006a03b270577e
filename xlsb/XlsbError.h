#pragma once
// The one exception the .xlsb reader throws for bytes it cannot read: its message is a single
// line meant for the user.

#include <stdexcept>

namespace vellorin::xlsb {

class XlsbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vellorin::xlsb
