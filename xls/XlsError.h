#pragma once
// The one exception the .xls reader throws for bytes it cannot read: its message is a single
// line meant for the user.

#include <stdexcept>
#include <string>

namespace vellorin::xls {

class XlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vellorin::xls
