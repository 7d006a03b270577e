#pragma once
// A format reader's worksheet converted as its text is written must give the source that its
// whole text gives. (A 2003 text has no reader; converting it so would spend the source.)

#include "TWorksheet.h"
#include "WorkbookSource.h"

#include <cstddef>
#include <string>

namespace vellorin::fuzz {

inline void CheckConvertedAsItComes(WorkbookSource& source, std::size_t i,
                                    const std::string& wholeSource) {
    if (!source.IsTranslated()) {
        return;
    }
    TWorksheet streamed;
    source.ConvertSheetInto(i, streamed);
    if (streamed.SourceCode() != wholeSource) {
        __builtin_trap();
    }
}

} // namespace vellorin::fuzz
