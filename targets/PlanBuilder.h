#pragma once
// The model of one or more worksheets turned into a plan for a library program: styles
// folded into distinct formats with names, formulas in A1, values as the libraries take
// them, and what a library cannot hold cut or left out and counted in a report.

#include "LossReport.h"
#include "Quoting.h"
#include "SheetPlan.h"
#include "WorksheetModel.h"

#include <string>
#include <vector>

namespace vellorin::targets {

struct PlanRequest {
    Language Lang = Language::Python;
    std::string WorkbookName;
    std::string Command;
    std::string OutputName; // empty: "<worksheet>.xlsx" (or the workbook's stem for all)
    bool WholeWorkbook = false;
};

// `losses` (may be null) gets what the program will not rebuild, in the report's
// KIND/COUNT/WHERE terms.
Plan BuildPlan(const std::vector<const model::WorksheetModel*>& sheets, const PlanRequest& request,
               LossReport* losses);

} // namespace vellorin::targets
