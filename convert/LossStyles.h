#pragma once
// The losses each style of a styles text carries once its parent chain is followed:
// fonts beyond bold, alignment the source cannot express, borders beyond on/off, fills
// other than solid, protection, and texts cut to their fields. Internal to the loss report.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellorin::loss {

class StyleLosses {
public:
    explicit StyleLosses(std::string_view styleSheet);

    // The kinds (bits 1 << Kind) of the style with this ID, ignoring case; false when
    // no style has the ID.
    bool Find(std::string_view id, std::uint32_t& kinds) const;

private:
    std::unordered_map<std::string, std::uint32_t> mKinds; // by case-folded ID
};

} // namespace vellorin::loss
