#pragma once
// The one exception the package reader throws for a file it cannot read: its message is
// a single line meant for the user and names the file.

#include <stdexcept>
#include <string>

namespace vellorin::xlsx {

class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vellorin::xlsx
