#pragma once
// Conversions the .xls tests compare: a binary workbook read through the .xls reader, a 2003
// text read as the converter reads it.

#include <filesystem>
#include <string>
#include <vector>

namespace vellorin::test {

std::string ReadBytes(const std::filesystem::path& path);
std::vector<std::string> ListXls(std::string bytes, const std::string& fileName);
std::string ConvertXls(std::string bytes, const std::string& fileName, std::size_t sheet);
// The parts of the .xlsx package the .xls reader builds for the sheet, one after another.
std::string PackageText(std::string bytes, const std::string& fileName, std::size_t sheet);
std::vector<std::string> ListText(std::string bytes, const std::string& fileName);
std::string ConvertText(std::string bytes, const std::string& fileName, std::size_t sheet);

} // namespace vellorin::test
