#pragma once
// The one step that turns a chosen worksheet into generated source, shared by the single
// worksheet and `--all`. A kind of generated code other than the default hooks in here.

#include "Options.h"
#include "Progress.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace vellorin {
class LossReport;
class WorkbookSource;
struct SheetTexts;
} // namespace vellorin

namespace vellorin::cli {

using Sink = std::function<void(std::string_view)>;

// How a worksheet is to be taken from its source.
enum class Taking {
    Copy, // the source stays whole for further worksheets
    Last, // no worksheet is asked for afterwards: a 2003 text's buffer may be given up
};

// The texts of worksheet `index` (0-based) of `source`, taken as `taking` allows.
SheetTexts TakeSheetTexts(WorkbookSource& source, std::size_t index, Taking taking);

// Writes the generated source of worksheet `index` of `source` to `write`. When `report` is
// not null, the loss report of the same worksheet is put there before any source is
// written (it reads the worksheet's texts whole; without it a worksheet is converted as its
// text comes, never held). `progress` follows the converting and the writing.
void WriteSheetSource(WorkbookSource& source, std::size_t index, const Options& options,
                      Taking taking, const Sink& write, LossReport* report = nullptr,
                      const Progress& progress = {});

// The extension, without the dot, of the files `--all` writes the source to.
std::string_view SourceExtension(const Options& options);

} // namespace vellorin::cli
