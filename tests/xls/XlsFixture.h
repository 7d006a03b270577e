#pragma once
// Small binary workbooks built in the tests: BIFF8 records, a workbook stream made of a
// globals substream and worksheet substreams, and the compound file (written by CfbWriter)
// that holds it.

#include <cstdint>
#include <string>
#include <vector>

namespace vellorin::test {

std::string U16(std::uint16_t value);
std::string U32(std::uint32_t value);
std::string F64(double value);
std::string Record(std::uint16_t type, const std::string& data);
// An XLUnicodeString (16-bit count, compressed characters); `shortCount` for an 8-bit count.
std::string BiffText(const std::string& ascii, bool shortCount = false);

struct FixtureSheet {
    std::string Name;
    std::string Records; // between the sheet's BOF and EOF
    std::uint8_t State = 0, Kind = 0;
};
// A workbook stream: globals (BOF, `globals`, a FONT, XFs 0 and 1, `xfs` after them, the
// BOUNDSHEETs, EOF) and the sheets.
std::string WorkbookStream(const std::vector<FixtureSheet>& sheets, const std::string& globals = {},
                           const std::string& xfs = {});
// The stream in a compound file, under `streamName`.
// `application`, when given, is the saving application its summary information names.
std::string CompoundFileWith(const std::string& stream, const char* streamName = "Workbook",
                             const char* application = nullptr);

} // namespace vellorin::test
