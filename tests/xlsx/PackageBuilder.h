#pragma once
// Builds small .xlsx packages for the tests: a minimal workbook by default, any part
// replaced or added by name.

#include <map>
#include <string>

namespace vellorin::test {

// Zips the parts (name -> content) with deflate; `stored` keeps them uncompressed.
std::string ZipParts(const std::map<std::string, std::string>& parts, bool stored = false);

// The parts of a workbook with the given worksheets (name -> <sheetData> inner XML), plus
// shared strings and a styles part with the given cellXfs.
struct WorkbookParts {
    std::map<std::string, std::string> Parts;
    void AddSheet(const std::string& name, const std::string& sheetXml,
                  const std::string& state = "");
    std::string Zip() const;

    WorkbookParts();
    int mCount = 0;
    std::string mSheets;
    std::string mRelationships;
    std::string mContentTypes;
    void Finish();
};

// A worksheet part whose <sheetData> holds `rows`, with `before` and `after` around it.
std::string WorksheetXml(const std::string& rows, const std::string& before = "",
                         const std::string& after = "");

// The engine's output for worksheet `index` of `bytes`, the way vellorin-convert gives it.
std::string ConvertBytes(const std::string& bytes, std::size_t index = 0);

} // namespace vellorin::test
