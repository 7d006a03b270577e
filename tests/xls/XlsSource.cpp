#include "XlsSource.h"

#include "TWorksheet.h"
#include "WorkbookScan.h"
#include "XlsWorkbook.h"

#include <fstream>
#include <sstream>

namespace vellorin::test {

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> ListXls(std::string bytes, const std::string& fileName) {
    xls::XlsWorkbook workbook(std::move(bytes), fileName);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < workbook.SheetCount(); ++i) {
        names.push_back(WorksheetDisplayName(workbook.WorksheetStartTag(i)));
    }
    return names;
}

std::string ConvertXls(std::string bytes, const std::string& fileName, std::size_t sheet) {
    xls::XlsWorkbook workbook(std::move(bytes), fileName);
    xls::XlsWorkbook::Texts texts = workbook.Worksheet(sheet);
    NormaliseWorkbookTextInPlace(texts.Styles);
    NormaliseWorkbookTextInPlace(texts.Sheet.Text);
    TWorksheet worksheet;
    worksheet.Convert(std::move(texts.Sheet.Text), std::move(texts.Styles));
    return worksheet.SourceCode();
}

std::string PackageText(std::string bytes, const std::string& fileName, std::size_t sheet) {
    xls::XlsWorkbook workbook(std::move(bytes), fileName);
    std::string out;
    for (const auto& [name, content] : workbook.PackageParts(sheet)) {
        out += "==== " + name + "\n" + content + "\n";
    }
    return out;
}

std::vector<std::string> ListText(std::string bytes, const std::string& fileName) {
    (void)fileName;
    return ScanWorkbook(bytes).SheetNames;
}

std::string ConvertText(std::string bytes, const std::string& fileName, std::size_t sheet) {
    (void)fileName;
    WorkbookScan scan = ScanWorkbook(bytes);
    TWorksheet worksheet;
    worksheet.Convert(scan.Sheets.at(sheet), scan.RawStyles);
    return worksheet.SourceCode();
}

} // namespace vellorin::test
