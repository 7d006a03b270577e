#pragma once
// Builds small .xlsb packages for the tests: BIFF12 records written field by field, and a
// workbook of one or more worksheets around them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vellorin::test {

// One record's data, written field by field.
class Data {
public:
    Data& U8(std::uint32_t v);
    Data& U16(std::uint32_t v);
    Data& U32(std::uint32_t v);
    Data& F64(double v);
    Data& Wide(const std::string& ascii); // XLWideString of ASCII text
    Data& Raw(const std::string& bytes);
    const std::string& Bytes() const { return mBytes; }

private:
    std::string mBytes;
};

// A record: its type and size as varints, then its data.
std::string Rec(std::uint32_t type, const std::string& data = {});
inline std::string Rec(std::uint32_t type, const Data& data) {
    return Rec(type, data.Bytes());
}

// A cell's first 8 bytes: column and style.
Data CellHead(std::uint32_t col, std::uint32_t style = 0);
// A row header for `row` with the default height.
std::string RowRec(std::uint32_t row);

// A workbook package: sheets with their record streams (between BrtBeginSheetData and
// BrtEndSheetData; `after` follows BrtEndSheetData), shared strings, any part replaced.
struct XlsbParts {
    std::map<std::string, std::string> Parts;
    std::vector<std::string> SstItems; // plain strings
    void AddSheet(const std::string& name, const std::string& cells, const std::string& after = {},
                  std::uint32_t state = 0);
    std::string WorkbookRecords; // extra records of the workbook part (names)
    std::string Zip() const;

private:
    int mCount = 0;
    std::string mSheets, mRelationships;
};

} // namespace vellorin::test
