#include "TestSupport.h"

#include "WorkbookScan.h"

#include <sstream>

namespace vellorin::test {

std::string Workbook(const std::string& styles, const std::string& tableBody,
                     const std::string& afterTable) {
    return "<?xml version=\"1.0\"?>\r\n"
           "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
           " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n"
           " <Styles>\r\n" +
           styles +
           "\r\n </Styles>\r\n"
           " <Worksheet ss:Name=\"Sheet1\">\r\n"
           "  <Table ss:ExpandedColumnCount=\"9\" x:FullRows=\"1\">\r\n   " +
           tableBody + "\r\n  </Table>\r\n  " + afterTable + "\r\n </Worksheet>\r\n</Workbook>\r\n";
}

void Convert(TWorksheet& sheet, const std::string& workbook) {
    WorkbookScan scan = ScanWorkbook(workbook);
    sheet.Convert(std::move(scan.Sheets.at(0)), std::move(scan.RawStyles));
}

Parsed Parse(const std::string& styles, const std::string& tableBody,
             const std::string& afterTable) {
    TWorksheet sheet;
    Convert(sheet, Workbook(styles.empty() ? "<Style ss:ID=\"Default\"/>" : styles, tableBody,
                            afterTable));
    return Parsed{sheet.CellRecords(),      sheet.StyleRecords(), sheet.ColumnRecords(),
                  sheet.ConFormatRecords(), sheet.Conditions,     sheet.SourceCode()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace vellorin::test
