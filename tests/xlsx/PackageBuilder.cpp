#include "PackageBuilder.h"

#include "TWorksheet.h"
#include "WorkbookSource.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <zip.h>

namespace vellorin::test {

std::string ZipParts(const std::map<std::string, std::string>& parts, bool stored) {
    char path[] = "/tmp/vellorin-package-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        throw std::runtime_error("cannot make a temporary file");
    }
    ::close(fd);
    int error = 0;
    zip_t* zip = zip_open(path, ZIP_TRUNCATE, &error);
    if (!zip) {
        throw std::runtime_error("cannot create a zip file");
    }
    for (const auto& [name, content] : parts) {
        zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE);
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                 stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    zip_close(zip);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::remove(path);
    return bytes.str();
}

WorkbookParts::WorkbookParts() {
    Parts["_rels/.rels"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    Parts["xl/styles.xml"] =
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/></numFmts><fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts><fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/></patternFill></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="1" fillId="2" borderId="0" xfId="0" applyFont="1" applyFill="1"><alignment horizontal="center"/></xf><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles><dxfs count="1"><dxf><font><b/></font><fill><patternFill><bgColor rgb="FFFFC7CE"/></patternFill></fill></dxf></dxfs></styleSheet>)";
    Parts["xl/sharedStrings.xml"] =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Total</t></si><si><t xml:space="preserve"> a &amp; b &lt;c&gt; "q"
next</t></si><si><r><t xml:space="preserve">plain </t></r><r><rPr><b/></rPr><t>bold</t></r></si></sst>)";
}

void WorkbookParts::AddSheet(const std::string& name, const std::string& sheetXml,
                             const std::string& state) {
    ++mCount;
    const std::string n = std::to_string(mCount);
    Parts["xl/worksheets/sheet" + n + ".xml"] = sheetXml;
    mSheets += "<sheet name=\"" + name + "\" sheetId=\"" + n + "\"" +
               (state.empty() ? "" : " state=\"" + state + "\"") + " r:id=\"rId" + n + "\"/>";
    mRelationships +=
        "<Relationship Id=\"rId" + n +
        "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet" +
        n + ".xml\"/>";
}

void WorkbookParts::Finish() {
    Parts["xl/workbook.xml"] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
        mSheets + "</sheets></workbook>";
    Parts["xl/_rels/workbook.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
        mRelationships +
        "<Relationship Id=\"rS\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/><Relationship Id=\"rT\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" "
        "Target=\"sharedStrings.xml\"/></Relationships>";
    Parts["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
}

std::string WorkbookParts::Zip() const {
    WorkbookParts copy = *this;
    copy.Finish();
    return ZipParts(copy.Parts);
}

std::string WorksheetXml(const std::string& rows, const std::string& before,
                         const std::string& after) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
           before + "<sheetData>" + rows + "</sheetData>" + after + "</worksheet>";
}

std::string ConvertBytes(const std::string& bytes, std::size_t index) {
    WorkbookSource source = WorkbookSource::Open(bytes, "test.xlsx");
    WorkbookSource::SheetTexts texts = source.Sheet(index);
    TWorksheet worksheet;
    worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles));
    return worksheet.SourceCode();
}

} // namespace vellorin::test
