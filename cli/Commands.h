#pragma once
// What vellorin-convert does once its options are parsed: one function per kind of run.
// Each returns the exit status; errors are thrown as exceptions whose text is the one line
// the user reads (main adds the program name).

#include "Options.h"
#include "TerminalProgress.h"

namespace vellorin::cli {

int RunCommand(const Options& options, TerminalProgress& progress);

} // namespace vellorin::cli
