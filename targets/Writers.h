#pragma once
// The writers of the library targets: each turns a plan into one complete program.

#include "ProgramOut.h"
#include "SheetPlan.h"

namespace vellorin::targets {

// A Python program for XlsxWriter 3.0.2: `python3 PROGRAM [OUT.xlsx]`.
void WritePython(const Plan& plan, const CodeSink& sink);
// A C99 program for libxlsxwriter 1.1.4: built with
// `cc -std=c99 -Wall -Werror PROGRAM.c $(pkg-config --cflags --libs xlsxwriter)`, run as
// `PROGRAM [OUT.xlsx]`.
void WriteC(const Plan& plan, const CodeSink& sink);

// What the writers share: the lines of the header comment.
std::vector<std::string> HeaderLines(const Plan& plan, std::string_view library,
                                     std::string_view run);

} // namespace vellorin::targets
