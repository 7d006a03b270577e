#pragma once
// The shared-string table of a package, each entry already in the form a 2003 cell holds:
// plain strings as escaped text, rich strings as the HTML-flavoured runs Excel writes
// inside <ss:Data>.

#include <string>
#include <string_view>
#include <vector>

namespace vellorin::xlsx {

struct CellText {
    std::string Content; // escaped, ready to stand between the Data tags
    bool Rich = false;
};

// Reads an <sst> part (or the <is> of an inline string, given as a document of its own).
std::vector<CellText> ReadSharedStrings(std::string_view xml, std::string_view partName);

// Collects one string item (<si> or <is>) from parser events, for the worksheet reader.
class StringItemBuilder {
public:
    void Start(); // at <si>/<is>
    void StartElement(std::string_view name, const char* val);
    void EndElement(std::string_view name);
    void Characters(std::string_view text);
    CellText Finish();

private:
    struct Run {
        std::string Text;
        bool Bold = false, Italic = false, Strike = false;
        std::string Underline, VertAlign, Face, Size, Color;
    };
    std::vector<Run> mRuns;
    std::string mPlain;
    bool mInText = false;
    bool mInRun = false;
    bool mInPhonetic = false;
    bool mInProperties = false;
};

} // namespace vellorin::xlsx
