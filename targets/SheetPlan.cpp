/*
 * Two helpers for writers of plans: CellsOf turns a vector of cell plans into a factory of
 * cursors, and HeaderLines makes the lines of a generated program's opening comment. Every cursor
 * from one factory reads the same cells, but each keeps its own position, so the cells can be
 * walked more than once.
 */
#include "SheetPlan.h"
#include "Quoting.h"
#include "Writers.h"

#include <memory>

namespace vellorin::targets {

std::function<CellCursor()> CellsOf(std::vector<CellPlan> cells) {
    // The cells are held by shared pointer, so the factory and every cursor it makes read one
    // copy, and that copy lives as long as any of them does.
    auto shared = std::make_shared<const std::vector<CellPlan>>(std::move(cells));
    return [shared] {
        // Each call of the factory starts a new cursor at 0; `next` lives in the mutable lambda
        // and moves only for that cursor.
        return CellCursor([shared, next = std::size_t{0}](CellPlan& cell) mutable {
            if (next >= shared->size()) {
                return false;
            }
            cell = (*shared)[next++];
            return true;
        });
    };
}

std::vector<std::string> HeaderLines(const Plan& plan, std::string_view library,
                                     std::string_view run) {
    // Comment text is made safe for both languages at once: the names come from the file.
    const auto safe = [](std::string_view text) {
        return CommentText(Language::C, CommentText(Language::Python, text));
    };
    std::string book = plan.WorkbookName;
    // Only the file name is kept: for "dir/sub\Book.xls" the last separator of either kind is
    // found and everything up to it is erased, leaving "Book.xls".
    const std::size_t slash = book.find_last_of("/\\");
    if (slash != std::string::npos) {
        book.erase(0, slash + 1);
    }
    std::vector<std::string> lines;
    if (plan.WholeWorkbook) {
        lines.push_back("Rebuilds every worksheet of workbook \"" + safe(book) + "\" with " +
                        std::string(library) + ".");
    } else {
        // A plan with no worksheets still gets a header, naming an empty worksheet.
        const std::string sheet = plan.Sheets.empty() ? std::string() : plan.Sheets[0].Name;
        lines.push_back("Rebuilds worksheet \"" + safe(sheet) + "\" of workbook \"" + safe(book) +
                        "\" with " + std::string(library) + ".");
        lines.push_back("References to other worksheets are written as they are: they need");
        lines.push_back("those worksheets (write the whole workbook with --all).");
    }
    if (!plan.Command.empty()) {
        lines.push_back("Written by: " + safe(plan.Command));
    }
    lines.push_back("Run: " + std::string(run));
    lines.push_back("Without OUT.xlsx it writes \"" + safe(plan.OutputName) + "\".");
    return lines;
}

} // namespace vellorin::targets
