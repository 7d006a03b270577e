#pragma once
// The fixed parts of a generated workbook: its start, its styles block, and the options
// block that ends each worksheet.

#include "XmlOut.h"

#include <cstdint>

namespace vellorin::bench {

// XML declaration, processing instruction, Workbook start tag with its namespaces,
// DocumentProperties, OfficeDocumentSettings and ExcelWorkbook.
void WriteWorkbookStart(XmlOut& out);

// The Styles block. The style IDs that the ledger cells use are named in LedgerStyles.
void WriteStyles(XmlOut& out);

// The WorksheetOptions block of a worksheet whose first `frozenRows` rows are frozen.
void WriteWorksheetOptions(XmlOut& out, bool selected, int frozenRows);

namespace LedgerStyles {
inline constexpr std::string_view Title = "m1860473216";
inline constexpr std::string_view SectionTitle = "m1860473236";
inline constexpr std::string_view Header = "s63";
inline constexpr std::string_view Id = "s64";
inline constexpr std::string_view Date = "s65";
inline constexpr std::string_view Text = "s66";
inline constexpr std::string_view Quantity = "s67";
inline constexpr std::string_view Price = "s68";
inline constexpr std::string_view Computed = "s69";
inline constexpr std::string_view Rate = "s70";
inline constexpr std::string_view Flag = "s71";
inline constexpr std::string_view FlagGood = "s72";
inline constexpr std::string_view Running = "s73";
inline constexpr std::string_view GrandTotal = "s74";
inline constexpr std::string_view LongDate = "s75";
inline constexpr std::string_view Centred = "s76";
inline constexpr std::string_view Note = "s77";
inline constexpr std::string_view Scientific = "s78";
inline constexpr std::string_view FlagBad = "s79";
inline constexpr std::string_view Label = "s80";
} // namespace LedgerStyles

} // namespace vellorin::bench
