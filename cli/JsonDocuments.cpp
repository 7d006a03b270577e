/*
 * Builds the --json documents with nlohmann's ordered_json, so keys come out in the order they are
 * inserted, and tells a worksheet's visibility from its 2003 text. ListingJson, ReportJson and
 * AllJson each number worksheets from 1 and end through Dump.
 */
#include "JsonDocuments.h"

#include "TextOps.h"

#include <nlohmann/json.hpp>

namespace vellorin::cli {

namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& document) {
    // Two-space indent, non-ASCII text kept as it is, and bad UTF-8 replaced by U+FFFD instead of
    // throwing; the newline ends the output.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string_view StateName(SheetState state) {
    switch (state) {
    case SheetState::Hidden:
        return "hidden";
    case SheetState::VeryHidden:
        return "veryHidden";
    case SheetState::Visible:
        break;
    }
    // Visible and any value outside the enum both reach this return.
    return "visible";
}

} // namespace

// Searches only from the first WorksheetOptions element, ignoring case; with no such element the
// worksheet is visible.
SheetState SheetStateOf(std::string_view sheetText) {
    const std::size_t options = FindNoCase(sheetText, "<WorksheetOptions");
    if (options == std::string_view::npos) {
        return SheetState::Visible;
    }
    const std::string_view rest = sheetText.substr(options);
    const std::size_t end = FindNoCase(rest, "</WorksheetOptions");
    // With no closing tag, end is npos and substr keeps the rest of the text.
    const std::string_view inside = rest.substr(0, end);
    // The closing '<' in each pattern makes the value end right there.
    if (FindNoCase(inside, "Visible>SheetVeryHidden<") != std::string_view::npos) {
        return SheetState::VeryHidden;
    }
    if (FindNoCase(inside, "Visible>SheetHidden<") != std::string_view::npos) {
        return SheetState::Hidden;
    }
    return SheetState::Visible;
}

std::string ListingJson(std::string_view workbook, const std::vector<ListedSheet>& sheets) {
    Json list = Json::array();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        list.push_back(
            {{"number", i + 1}, {"name", sheets[i].Name}, {"state", StateName(sheets[i].State)}});
    }
    return Dump({{"workbook", workbook}, {"worksheets", std::move(list)}});
}

std::string ReportJson(std::string_view workbook, std::size_t number, std::string_view name,
                       const LossReport& report) {
    Json losses = Json::array();
    for (const LossEntry& entry : report.Entries()) {
        const std::string_view unit = LossReport::UnitOf(entry.Kind);
        losses.push_back({{"kind", entry.Kind},
                          {"count", entry.Count},
                          {"unit", unit.empty() ? std::string_view("cells") : unit},
                          {"places", entry.Places},
                          {"more", entry.More}});
    }
    return Dump({{"workbook", workbook},
                 {"worksheet", {{"number", number}, {"name", name}}},
                 {"losses", std::move(losses)}});
}

std::string AllJson(std::string_view workbook, std::string_view folder,
                    const std::vector<WrittenSheet>& sheets) {
    Json list = Json::array();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        Json sheet = {{"number", i + 1}, {"name", sheets[i].Name}};
        // A failed worksheet carries only its error; a written one gets its file, and the report
        // key only when a report file was made.
        if (sheets[i].Error) {
            sheet["error"] = *sheets[i].Error;
        } else {
            sheet["file"] = sheets[i].File;
            if (!sheets[i].ReportFile.empty()) {
                sheet["report"] = sheets[i].ReportFile;
            }
        }
        list.push_back(std::move(sheet));
    }
    return Dump({{"workbook", workbook}, {"folder", folder}, {"worksheets", std::move(list)}});
}

} // namespace vellorin::cli
