#pragma once
// The workbook named on the command line, read within the input limit.

#include "FileBytes.h"
#include "Options.h"

namespace vellorin::cli {

// The bytes of options.workbook ("-" is standard input), refused past --max-input-size or
// the default limit (InputTooLarge).
FileBytes ReadInput(const Options& options);

// From here on, a SIGBUS from reading the mapped workbook (another program cut it short)
// ends the program with one line naming the file and exit status 1.
void ReportBusErrorsFor(const std::string& workbook);

} // namespace vellorin::cli
