/*
 * Converts shared-string items into the content a 2003 cell holds. StringItemBuilder takes the
 * start, end and character events of one item, bracketed by Start and Finish. It tracks whether it
 * is inside a run, a run's properties, a text element or a phonetic guide, and keeps text before
 * any run apart from the runs themselves. SharedStringsReader is the XmlHandler that opens the
 * builder at each si (or an outermost is), forwards the events nested inside, and appends Finish's
 * result when the item closes. Items therefore land in document order, so index k of the result is
 * shared string k.
 */
#include "SharedStrings.h"

#include "TextOut.h"
#include "XmlEscape.h"
#include "XmlParser.h"

namespace vellorin::xlsx {

// Must run before each item: it clears the runs, plain text and flags, so nothing carries over
// from the previous item.
void StringItemBuilder::Start() {
    mRuns.clear();
    mPlain.clear();
    mInText = mInRun = mInPhonetic = mInProperties = false;
}

void StringItemBuilder::StartElement(std::string_view name, const char* val) {
    if (name == "rPh" || name == "phoneticPr") {
        mInPhonetic = true; // phonetic guides are not part of the visible text
    } else if (name == "r") {
        mInRun = true;
        mRuns.emplace_back();
    } else if (name == "rPr") {
        mInProperties = true;
    } else if (name == "t") {
        mInText = true;
    } else if (mInRun && mInProperties && !mRuns.empty()) {
        Run& run = mRuns.back();
        const std::string value = val ? val : "";
        // A property with no val is on, and so is any val other than "0" or "false". For example,
        // <b/> gives Bold true and <b val="0"/> gives Bold false.
        const bool on = !val || (value != "0" && value != "false");
        if (name == "b") {
            run.Bold = on;
        } else if (name == "i") {
            run.Italic = on;
        } else if (name == "strike") {
            run.Strike = on;
        } else if (name == "u") {
            // A bare <u/> means a single underline.
            run.Underline = val ? value : "single";
        } else if (name == "vertAlign") {
            run.VertAlign = value;
        } else if (name == "rFont") {
            run.Face = value;
        } else if (name == "sz") {
            run.Size = value;
        }
    }
}

void StringItemBuilder::EndElement(std::string_view name) {
    if (name == "rPh" || name == "phoneticPr") {
        mInPhonetic = false;
    } else if (name == "r") {
        mInRun = false;
    } else if (name == "rPr") {
        mInProperties = false;
    } else if (name == "t") {
        mInText = false;
    }
}

void StringItemBuilder::Characters(std::string_view text) {
    // Text counts only inside a t element and outside phonetic guides, so the reading in an rPh
    // never reaches the cell.
    if (!mInText || mInPhonetic) {
        return;
    }
    if (mInRun && !mRuns.empty()) {
        mRuns.back().Text += text;
    } else if (!mRuns.empty()) {
        // Text outside a run after runs began: keep it as a run of its own.
        mRuns.emplace_back();
        mRuns.back().Text += text;
    } else {
        // Text before any run becomes the plain part, which Finish writes ahead of the runs.
        mPlain += text;
    }
}

// An item without runs becomes escaped plain text with Rich false. Otherwise plain text leads, and
// each run becomes a Font element wrapped in its style tags.
CellText StringItemBuilder::Finish() {
    CellText cell;
    if (mRuns.empty()) {
        AppendXmlEscaped(cell.Content, DecodedEscapes(mPlain), XmlEscaping::Text);
        return cell;
    }
    cell.Rich = true;
    std::string& out = cell.Content;
    if (!mPlain.empty()) {
        AppendXmlEscaped(out, DecodedEscapes(mPlain), XmlEscaping::Text);
    }
    for (const Run& run : mRuns) {
        std::string open;
        std::string close;
        // Opening tags are appended and closing tags are prepended, so they nest properly. For
        // example, Bold and Italic give <B><I><Font>…</Font></I></B>.
        const auto wrap = [&](const char* tag) {
            open += std::string("<") + tag + ">";
            close.insert(0, std::string("</") + tag + ">");
        };
        if (run.Bold) {
            wrap("B");
        }
        if (run.Italic) {
            wrap("I");
        }
        // An underline of "none" counts as no underline.
        if (!run.Underline.empty() && run.Underline != "none") {
            wrap("U");
        }
        if (run.Strike) {
            wrap("S");
        }
        if (run.VertAlign == "subscript") {
            wrap("Sub");
        } else if (run.VertAlign == "superscript") {
            wrap("Sup");
        }
        out += open;
        // Font is always written, even when a run has neither face nor size.
        out += "<Font";
        if (!run.Face.empty()) {
            AppendEscapedAttribute(out, "html:Face", run.Face);
        }
        if (!run.Size.empty()) {
            AppendEscapedAttribute(out, "html:Size", run.Size);
        }
        out += '>';
        AppendXmlEscaped(out, DecodedEscapes(run.Text), XmlEscaping::Text);
        out += "</Font>";
        out += close;
    }
    return cell;
}

namespace {

class SharedStringsReader : public XmlHandler {
public:
    explicit SharedStringsReader(std::vector<CellText>& out) : mOut(out) {}

    void StartElement(std::string_view name, const XmlAttributes& attributes) override {
        // An is met while an item is already open does not restart it; it reaches the builder,
        // which ignores it. An si always starts a fresh item.
        if (name == "si" || (name == "is" && !mInItem)) {
            mInItem = true;
            mBuilder.Start();
            return;
        }
        if (mInItem) {
            mBuilder.StartElement(name, attributes.Find("val"));
        }
    }
    void EndElement(std::string_view name) override {
        // Only a closing si or is ends the item and stores the finished CellText.
        if (mInItem && (name == "si" || name == "is")) {
            mInItem = false;
            mOut.push_back(mBuilder.Finish());
            return;
        }
        if (mInItem) {
            mBuilder.EndElement(name);
        }
    }
    void Characters(std::string_view text) override {
        if (mInItem) {
            mBuilder.Characters(text);
        }
    }

private:
    std::vector<CellText>& mOut;
    StringItemBuilder mBuilder;
    bool mInItem = false;
};

} // namespace

std::vector<CellText> ReadSharedStrings(std::string_view xml, std::string_view partName) {
    std::vector<CellText> strings;
    SharedStringsReader reader(strings);
    XmlParser parser(reader, partName);
    // The whole part is handed to the parser in a single call, so the vector is complete when it
    // returns.
    parser.Feed(xml, true);
    return strings;
}

} // namespace vellorin::xlsx
