#include "FormatReader.h"

namespace vellorin {

LossReport WorksheetReport(std::string_view sheet, std::string_view styles,
                           const LossReport& packageLosses) {
    LossReport losses = LossReport::Compute(sheet, styles);
    losses.Add(packageLosses);
    return losses;
}

} // namespace vellorin
