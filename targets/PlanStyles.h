#pragma once
// Styles of the model as the libraries' formats: properties mapped to the libraries' terms,
// and a short description of what a format does, which its name is made from.

#include "SheetPlan.h"
#include "WorksheetModel.h"

#include <string>

namespace vellorin::targets {

// The format of a cell style. `defaultFont` fills in what the style leaves unset.
FormatTraits FormatOf(const model::StyleProperties& style,
                      const model::FontProperties& defaultFont);
// The format of a conditional format's differential style: only what it sets.
FormatTraits DiffFormatOf(const model::StyleProperties& style);
// The format of a rich text run: its font alone.
FormatTraits FontFormatOf(const model::FontProperties& font,
                          const model::FontProperties& defaultFont);

// "bold centre yellow fill", made from what the format sets beyond the default font.
std::string Describe(const FormatTraits& format, const std::string& defaultFontName,
                     double defaultFontSize);

// The workbook's default font name and size (Calibri 11 when the workbook names none).
std::string DefaultFontName(const model::FontProperties& font);
double DefaultFontSize(const model::FontProperties& font);
// x:Family as the libraries number it: 0 when the font names none.
int FontFamilyNumber(std::string_view family);

} // namespace vellorin::targets
