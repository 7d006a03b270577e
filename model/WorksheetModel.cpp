/*
 * Gives fixed, empty answers: no ranges, no style found (kNoStyle), null formulas, runs and
 * styles, and a workbook parts object with no styles or names. EffectiveStyle returns the cell's
 * own style only, and ReadWorksheetModel returns a model that holds nothing but the workbook
 * pointer it was given.
 */
#include "WorksheetModel.h"

namespace vellorin::model {

std::vector<CellRange> ReadRangeList(std::string_view) {
    return {};
}

std::int32_t WorkbookParts::FindStyle(std::string_view) const {
    return kNoStyle;
}

const Formula* WorksheetModel::FormulaOf(std::size_t) const {
    return nullptr;
}

const RichText* WorksheetModel::RunsOf(std::size_t) const {
    return nullptr;
}

std::int32_t WorksheetModel::EffectiveStyle(const Cell& cell) const {
    return cell.Style;
}

const Style* WorksheetModel::StyleAt(std::int32_t) const {
    return nullptr;
}

std::shared_ptr<const WorkbookParts> ReadWorkbookParts(std::string_view, std::string_view) {
    return std::make_shared<WorkbookParts>();
}

// The shared pointer is moved into the model, so the caller's copy is not kept.
WorksheetModel ReadWorksheetModel(std::string_view, std::shared_ptr<const WorkbookParts> workbook) {
    WorksheetModel model;
    model.Workbook = std::move(workbook);
    return model;
}

WorkbookModel ReadWorkbookModel(std::string_view) {
    return {};
}

} // namespace vellorin::model
