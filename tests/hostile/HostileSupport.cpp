#include "HostileSupport.h"

#include "WorkbookScan.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vellorin::hostile {

namespace {

std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    mPath = fs::temp_directory_path() /
            ("vellorin-hostile-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(mPath);
    fs::create_directories(mPath);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
}

fs::path TempFolder::Write(const std::string& name, std::string_view bytes) const {
    const fs::path path = mPath / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Outcome RunConvert(const std::vector<std::string>& args, const fs::path& scratch,
                   const fs::path& stdinPath, const std::string& shellPrefix) {
    std::string command = shellPrefix + " exec " + Quote(VELLORIN_CONVERT_BIN);
    for (const auto& arg : args) {
        command += " " + Quote(arg);
    }
    const fs::path out = scratch / "run.stdout", err = scratch / "run.stderr";
    command += " <" + Quote(stdinPath.empty() ? "/dev/null" : stdinPath.string()) + " >" +
               Quote(out.string()) + " 2>" + Quote(err.string());
    const int raw = std::system(command.c_str());
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(out), ReadBytes(err)};
    fs::remove(out);
    fs::remove(err);
    return outcome;
}

std::string StyleBlock(int index, const std::string& horiz, const std::string& vert, bool bold,
                       const std::string& color, const std::string& format,
                       const std::string& borders) {
    char name[16];
    std::snprintf(name, sizeof name, "KXS%06d", index);
    std::string text = "xl.AddStyle(\"" + std::string(name) + "\")\n";
    if (!horiz.empty()) {
        text += "xl.StyleHorizontal = xlAlign" + horiz + "\n";
    }
    if (!vert.empty()) {
        text += "xl.StyleVertical = xlAlign" + vert + "\n";
    }
    if (bold) {
        text += "xl.StyleBold = true\n";
    }
    if (!color.empty()) {
        text += "xl.StyleInteriorColor = \"" + color + "\"\n";
    }
    if (!format.empty()) {
        text += "xl.StyleNumberFormat = \"" + format + "\"\n";
    }
    if (!borders.empty()) {
        text += "xl.SetStyleBorders(" + borders + ")\n";
    }
    return text + "\n";
}

const std::string& ExcelStyles() {
    static const std::string styles =
        "  <Style ss:ID=\"Default\" ss:Name=\"Normal\">\r\n"
        "   <Alignment ss:Vertical=\"Bottom\"/>\r\n"
        "  </Style>\r\n"
        "  <Style ss:ID=\"s21\" ss:Parent=\"Default\">\r\n"
        "   <Font ss:FontName=\"Calibri\" ss:Bold=\"1\"/>\r\n"
        "   <Interior ss:Color=\"#FFFF00\" ss:Pattern=\"Solid\"/>\r\n"
        "  </Style>\r\n"
        "  <Style ss:ID=\"s22\">\r\n"
        "   <Borders>\r\n"
        "    <Border ss:Position=\"Top\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>\r\n"
        "   </Borders>\r\n"
        "  </Style>\r\n";
    return styles;
}

const std::string& ExcelStyleBlocks() {
    static const std::string blocks =
        StyleBlock(0, "", "", true, "#FFFF00") +
        StyleBlock(1, "", "", false, "", "", "true,false,false,false");
    return blocks;
}

Converted ConvertWorkbook(std::string workbook, std::size_t index) {
    const WorkbookScan scan = ScanWorkbook(std::move(workbook));
    Converted converted;
    converted.names = scan.SheetNames;
    if (index >= scan.Sheets.size()) {
        ADD_FAILURE() << "the workbook has " << scan.Sheets.size() << " worksheets";
        return converted;
    }
    TWorksheet sheet;
    sheet.Convert(scan.Sheets[index], scan.RawStyles);
    converted.cells = sheet.CellRecords();
    converted.styles = sheet.StyleRecords();
    converted.columns = sheet.ColumnRecords();
    converted.source = sheet.SourceCode();
    return converted;
}

std::string Workbook(std::string_view styles, const std::vector<std::string_view>& worksheets) {
    constexpr std::string_view start =
        "<?xml version=\"1.0\"?>\r\n"
        "<?mso-application progid=\"Excel.Sheet\"?>\r\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
        " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\r\n"
        " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n"
        " <Styles>\r\n";
    constexpr std::string_view stylesEnd = " </Styles>\r\n";
    constexpr std::string_view end = "</Workbook>\r\n";
    std::size_t size = start.size() + styles.size() + stylesEnd.size() + end.size();
    for (const std::string_view sheet : worksheets) {
        size += sheet.size();
    }
    std::string text;
    text.reserve(size);
    text.append(start).append(styles).append(stylesEnd);
    for (const std::string_view sheet : worksheets) {
        text.append(sheet);
    }
    return text.append(end);
}

std::string Worksheet(std::string_view name, const std::vector<std::string_view>& parts) {
    const std::string start = " <Worksheet ss:Name=\"" + std::string(name) + "\">\r\n";
    constexpr std::string_view end = " </Worksheet>\r\n";
    std::size_t size = start.size() + end.size();
    for (const std::string_view part : parts) {
        size += part.size();
    }
    std::string text;
    text.reserve(size);
    text.append(start);
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text.append(end);
}

TinyFilesystem::TinyFilesystem(const fs::path& where, std::size_t bytes) : mWhere(where) {
    fs::create_directories(where);
    const std::string options = "size=" + std::to_string(bytes);
    mMounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

TinyFilesystem::~TinyFilesystem() {
    if (mMounted) {
        ::umount2(mWhere.c_str(), MNT_DETACH);
    }
}

bool TinyFilesystem::MakeReadOnly() {
    return ::mount("tmpfs", mWhere.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void TinyFilesystem::Fill() const {
    std::ofstream filler(mWhere / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 1024 && filler.write(block.data(), block.size()); ++i) {
        filler.flush();
    }
}

} // namespace vellorin::hostile
