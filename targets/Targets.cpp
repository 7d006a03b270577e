/*
 * Dispatches the three targets. The basic target uses TWorksheet for code and LossReport::Compute
 * for its report, while the Python and C targets read each worksheet into a model, turn the models
 * into a plan with BuildPlan and hand it to the matching writer. The target table is a
 * function-local static, so the pointers and references FindTarget and DefaultTarget return stay
 * valid for the program's life. A library target's report comes from the same BuildPlan pass,
 * given a report to fill, plus the package losses neither library writes.
 */
#include "Targets.h"

#include "PlanBuilder.h"
#include "TWorksheet.h"
#include "WorksheetModel.h"
#include "Writers.h"

#include <algorithm>

namespace vellorin::targets {
namespace {

// What a package held that neither library program writes: the kinds the 2003 text has no
// place for.
bool LibraryCannotWrite(std::string_view kind) {
    static const std::string_view kinds[] = {"charts",        "images",       "data-bars",
                                             "colour-scales", "icon-sets",    "tables",
                                             "sparklines",    "pivot-tables", "threaded-comments"};
    // Exact match only: a kind spelled otherwise is not counted.
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

Language LanguageOf(const Target& target) {
    // Any kind but C maps to Python; the shown callers reach this only after returning for the
    // basic target.
    return target.Kind == TargetKind::C ? Language::C : Language::Python;
}

void WriteProgram(const Target& target, const Plan& plan, const CodeSink& sink) {
    if (target.Kind == TargetKind::C) {
        WriteC(plan, sink);
    } else {
        WritePython(plan, sink);
    }
}

// `whole` is false for one worksheet and true only from WriteWorkbookCode.
PlanRequest RequestFor(const Target& target, const CodeRequest& request, bool whole) {
    PlanRequest plan;
    plan.Lang = LanguageOf(target);
    plan.WorkbookName = request.WorkbookName;
    plan.Command = request.Command;
    plan.OutputName = request.OutputName;
    plan.WholeWorkbook = whole;
    return plan;
}

void AddPackageLosses(const SheetInput& sheet, LossReport& report) {
    if (!sheet.PackageLosses) {
        return;
    }
    for (const LossEntry& entry : sheet.PackageLosses->Entries()) {
        if (LibraryCannotWrite(entry.Kind)) {
            report.Add(entry);
        }
    }
}

} // namespace

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {TargetKind::Basic, "basic", "xlWorkbook BASIC", "txt", false},
        {TargetKind::Python, "python", "Python XlsxWriter", "py", true},
        {TargetKind::C, "c", "C libxlsxwriter", "c", true},
    };
    return targets;
}

const Target* FindTarget(std::string_view name) {
    for (const Target& target : Targets()) {
        if (target.Name == name) {
            return &target;
        }
    }
    return nullptr;
}

const Target& DefaultTarget() {
    // The first entry of the table, the basic target.
    return Targets().front();
}

void WriteSheetCode(const Target& target, const SheetInput& sheet, const CodeRequest& request,
                    const CodeSink& sink) {
    if (target.Kind == TargetKind::Basic) {
        TWorksheet worksheet;
        // TWorksheet takes owned strings, so the views are copied here.
        worksheet.Convert(std::string(sheet.Sheet), std::string(sheet.Styles));
        worksheet.WriteSourceCode([&sink](std::string_view piece) { sink(piece); });
        return;
    }
    const model::WorksheetModel model =
        model::ReadWorksheetModel(sheet.Sheet, sheet.Styles, request.WorkbookText);
    const Plan plan = BuildPlan({&model}, RequestFor(target, request, false), nullptr);
    WriteProgram(target, plan, sink);
}

void WriteWorkbookCode(const Target& target, const std::vector<SheetInput>& sheets,
                       const CodeRequest& request, const CodeSink& sink) {
    if (target.Kind == TargetKind::Basic) {
        for (const SheetInput& sheet : sheets) {
            // The basic target makes no single program: each worksheet's source goes to the same
            // sink one after another.
            WriteSheetCode(target, sheet, request, sink);
        }
        return;
    }
    // Styles and the workbook text are read once and shared by every model; the first input's
    // styles stand for all, and no inputs gives empty styles.
    std::shared_ptr<const model::WorkbookParts> parts = model::ReadWorkbookParts(
        sheets.empty() ? std::string_view() : sheets.front().Styles, request.WorkbookText);
    std::vector<model::WorksheetModel> models;
    models.reserve(sheets.size());
    for (const SheetInput& sheet : sheets) {
        models.push_back(model::ReadWorksheetModel(sheet.Sheet, parts));
    }
    // Pointers are taken only after every model is in place, so the vector's growth cannot leave
    // them dangling.
    std::vector<const model::WorksheetModel*> pointers;
    for (const model::WorksheetModel& model : models) {
        pointers.push_back(&model);
    }
    const Plan plan = BuildPlan(pointers, RequestFor(target, request, true), nullptr);
    WriteProgram(target, plan, sink);
}

LossReport TargetReport(const Target& target, const SheetInput& sheet, const CodeRequest& request) {
    if (target.Kind == TargetKind::Basic) {
        // The report is computed from the texts, then all package losses are added unfiltered.
        LossReport report = LossReport::Compute(sheet.Sheet, sheet.Styles);
        if (sheet.PackageLosses) {
            report.Add(*sheet.PackageLosses);
        }
        return report;
    }
    LossReport report;
    const model::WorksheetModel model =
        model::ReadWorksheetModel(sheet.Sheet, sheet.Styles, request.WorkbookText);
    // The plan is discarded: this call runs only to fill `report`.
    BuildPlan({&model}, RequestFor(target, request, false), &report);
    // Only the kinds LibraryCannotWrite lists are added from the package's losses.
    AddPackageLosses(sheet, report);
    // A package's workbook-level names are not in its worksheets' texts: without the
    // workbook's text they are not written.
    if (request.WorkbookText.empty() && sheet.PackageLosses) {
        for (const LossEntry& entry : sheet.PackageLosses->Entries()) {
            if (entry.Kind == "named-ranges") {
                report.Add(entry);
            }
        }
    }
    return report;
}

} // namespace vellorin::targets
