#pragma once
// CONDFMT and CF records written as the conditionalFormatting elements of an .xlsx worksheet
// part and the differential formats (<dxf>) of its styles part.

#include "FormulaDecoder.h"
#include "Globals.h"
#include "RecordReader.h"

#include <string>

namespace vellorin::xls {

class ConditionalFormatReader {
public:
    // A CONDFMT record starts a block; the CF records after it are its rules. A CF record
    // shorter than its fixed 6 bytes is the caller's to step over (RecordFields.h).
    void Add(const Record& record, const Globals& globals, FormulaContext& context);

    std::string Xml() const { return mOpen ? mXml + "</conditionalFormatting>" : mXml; }
    const std::string& DifferentialFormats() const { return mDxfs; }
    std::size_t DifferentialCount() const { return mDxfCount; }

private:
    std::string mXml;
    std::string mDxfs;
    std::size_t mDxfCount = 0;
    std::size_t mPriority = 0;
    bool mOpen = false;
    std::uint16_t mRow = 0, mCol = 0; // first cell of the block's range
};

} // namespace vellorin::xls
