// The generated source of the reference model.

#include "ReferenceModel.h"
#include "ReferenceText.h"

#include <string>
#include <vector>

namespace vellorin::reference {

using namespace text;

namespace {

class Writer {
public:
    void Line(const std::string& text) {
        mText += text;
        mText += "\n";
    }
    void Blank() { mText += "\n"; }
    std::string Text() const { return mText; }

private:
    std::string mText;
};

std::string BordersLine(const std::string& start, const std::vector<std::string>& items) {
    std::string line = start;
    for (const auto& item : items) {
        line += SameText(item, "Y") ? "true," : "false,";
    }
    line = Left(line, Len(line) - 1);
    return line + ")";
}

std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> items;
    Int p = 1;
    for (;;) {
        const Int q = Find(text, ",", p);
        if (q == 0) {
            items.push_back(From(text, p));
            return items;
        }
        items.push_back(Mid(text, p, q - p));
        p = q + 1;
    }
}

// A stored text between double quotes: each double quote inside is written twice.
std::string Lit(const std::string& text) {
    return "\"" + ReplaceAll(text, "\"", "\"\"") + "\"";
}

std::string Alignment(const std::string& value) {
    if (SameText(value, "Left")) {
        return "xlAlignLeft";
    }
    if (SameText(value, "Right")) {
        return "xlAlignRight";
    }
    if (SameText(value, "Center")) {
        return "xlAlignCenter";
    }
    return "";
}

} // namespace

std::string StyleNewName(const std::vector<structStyle>& styles, const std::string& id) {
    for (const auto& style : styles) {
        if (SameText(style.Name, id)) {
            return style.NewName;
        }
    }
    return id;
}

std::string RenderSource(const Lists& lists) {
    Writer out;
    out.Line("dim fn As FolderItem = GetExcelFileName(\"Untitled\")");
    out.Line("if fn = nil then exit sub");
    out.Blank();
    out.Line("dim xl As new xlWorkbook");
    out.Line("xl.OutputFile = fn");
    out.Line("xl.SetZoom(125)");
    out.Line("xl.SheetDisplayGrid = false");
    out.Line("xl.SheetDisplayZeroes = false");
    out.Blank();

    out.Line("' Column Widths");
    for (const auto& col : lists.Cols) {
        out.Line("xl.SetColumnWidth(" + Decimal(col.Col) + ", " + Decimal(col.Width) + ")");
    }
    if (!lists.Cols.empty()) {
        out.Blank();
    }

    out.Line("' Styles");
    for (const auto& style : lists.Styles) {
        out.Line("xl.AddStyle(" + Lit(style.NewName) + ")");
        if (!style.Horiz.empty() && !Alignment(style.Horiz).empty()) {
            out.Line("xl.StyleHorizontal = " + Alignment(style.Horiz));
        }
        if (!style.Vert.empty() && !Alignment(style.Vert).empty()) {
            out.Line("xl.StyleVertical = " + Alignment(style.Vert));
        }
        if (SameText(style.Bold, "Y")) {
            out.Line("xl.StyleBold = true");
        }
        if (!style.IntColor.empty()) {
            out.Line("xl.StyleInteriorColor = " + Lit(style.IntColor));
        }
        if (!style.NumFormat.empty()) {
            out.Line("xl.StyleNumberFormat = " + Lit(style.NumFormat));
        }
        if (!style.Borders.empty()) {
            out.Line(BordersLine("xl.SetStyleBorders(", SplitAtCommas(style.Borders)));
        }
        out.Blank();
    }

    out.Line("' Cells");
    for (const auto& cell : lists.Cells) {
        const std::string at = Decimal(cell.Col) + ", " + Decimal(cell.Row);
        std::vector<std::string> lines;
        const bool noValue = cell.Data == "0" && cell.Formula.empty();
        if (!noValue && !cell.Data.empty()) {
            if (SameText(cell.Type, "DateTime") || SameText(cell.Type, "String")) {
                lines.push_back("xl.SetCellValue(" + at + ", " + Lit(cell.Data) + ")");
            } else if (SameText(cell.Type, "Number")) {
                lines.push_back("xl.SetCellValue(" + at + ", " + cell.Data + ")");
            }
        }
        if (!cell.Formula.empty()) {
            lines.push_back("xl.SetCellFormula(" + at + ", " + Lit(cell.Formula) + ")");
        }
        if (cell.MergeAcross != 0) {
            lines.push_back("xl.SetCellMergeAcross(" + at + ", " + Decimal(cell.MergeAcross) + ")");
        }
        if (cell.MergeDown != 0) {
            lines.push_back("xl.SetCellMergeDown(" + at + ", " + Decimal(cell.MergeDown) + ")");
        }
        if (!cell.Style.empty()) {
            lines.push_back("xl.SetCellStyleID(" + at + ", " +
                            Lit(StyleNewName(lists.Styles, cell.Style)) + ")");
        }
        // A cell without value or formula still keeps its merges and style; one that
        // is left with nothing to say writes nothing, not even the blank line.
        if (noValue && lines.empty()) {
            continue;
        }
        for (const auto& line : lines) {
            out.Line(line);
        }
        out.Blank();
    }

    if (!lists.ConFormats.empty()) {
        out.Line("' Conditional Formatting");
        for (std::size_t i = 0; i < lists.ConFormats.size(); ++i) {
            out.Line("xl.AddConditionalFormat(" + Lit(lists.ConFormats[i].Range) + ")");
            for (const auto& cond : lists.Conditions) {
                if (cond.ConFormatIndex != static_cast<Int>(i)) {
                    continue;
                }
                out.Line("xl.AddConFormatCondition(" + Decimal(cond.Qualifier) + ")");
                if (cond.Bold) {
                    out.Line("xl.SetConFormatConditionBold");
                }
                std::string value = "xl.AddConFormatConditionValue(" + Lit(cond.Value1);
                value += cond.Value2.empty() ? ")" : ", " + Lit(cond.Value2) + ")";
                out.Line(value);
                if (!cond.Backcolor.empty()) {
                    out.Line("xl.SetConFormatConditionBackColor(" + Lit(cond.Backcolor) + ")");
                }
                const auto flag = [](bool set) { return std::string(set ? "Y" : "N"); };
                out.Line(BordersLine("xl.SetConFormatConditionBorder(",
                                     {flag(cond.BorderTop), flag(cond.BorderBottom),
                                      flag(cond.BorderLeft), flag(cond.BorderRight)}));
            }
            out.Blank();
        }
    }

    out.Line("SaveExcelFile(xl, True)");
    return out.Text();
}

} // namespace vellorin::reference
