#pragma once
// One TWorksheet of the reference model: the two texts, the five lists and the parse
// steps, named as the engine names them.

#include "ReferenceModel.h"
#include "ReferenceText.h"

#include <string>
#include <vector>

namespace vellorin::reference {

class Worksheet {
public:
    using Int = text::Int;

    Lists L;

    void Reset();
    // Setting one text parses when the other is not empty.
    void SetStyleSheet(const std::string& text);
    void SetSheet(const std::string& text);

private:
    std::string mSheet;
    std::string mStyleSheet;
    // The column that the last Column element reached, stored or not.
    Int mLastColumn = 0;

    void Process();

    // Stripping and columns (ReferenceWorksheet.cpp)
    static void StripWorksheet(std::string& text);
    static void StripTable(std::string& text);
    void StripColumns(std::string& text);
    static Int ColumnNumber(const std::string& element, Int match, Int skip);
    void AddColumn(const std::string& element);
    static void StripNames(std::string& text);
    static void StripWorksheetOptions(std::string& text);
    static void StripAutoHeight(std::string& text);

    // Conditional formats (ReferenceWorksheet.cpp)
    void DoConFormat(std::string& text);
    static Int QualifierCode(const std::string& qualifier);
    // Cuts the element <tag>...</tag> out of `text` and returns its content. Without
    // its start tag `text` stays as it is; without the end tag after it only the start
    // tag is cut out. Both give empty text.
    static std::string CutElement(std::string& text, const std::string& open,
                                  const std::string& close);
    void AddConFormat(const std::string& block);
    static void ReadFormatStyle(const std::string& condition, structCond& cond);

    // Rows and cells (ReferenceRowsAndStyles.cpp)
    void DoTheRows(const std::string& text);
    void WalkCells(std::string content, Int row);
    void AddCell(const std::string& element, Int row, Int col);

    // Styles (ReferenceRowsAndStyles.cpp)
    void CalculateStylesRequired();
    void DoStyles(const std::vector<std::string>& ids);
    std::string GetStyle(const std::string& id) const;
    // The parent chain is gathered first and decoded from its far end, which is the
    // recursion of ReturnNewStyle and PopStyleByParent without the stack depth.
    structStyle ReturnNewStyle(const std::string& id) const;
    structStyle DecodeStyle(const std::string& text, const std::string& id,
                            structStyle record) const;
};

} // namespace vellorin::reference
