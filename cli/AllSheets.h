#pragma once
// --all -o DIR: every worksheet of the workbook, one file each in DIR.

#include "Options.h"
#include "TerminalProgress.h"

namespace vellorin::cli {

// Writes each worksheet's source to DIR/SheetFileName(...), and with --report its report
// beside it. A worksheet that cannot be converted is reported in one line and the rest are
// still written (exit status 1); a file that cannot be written stops the run, since the
// folder would refuse the others too.
int ConvertAll(const Options& options, TerminalProgress& progress);

} // namespace vellorin::cli
