// The quick reader of cell data must tell a handler exactly what expat tells it, or give up.

#include "QuickSheetData.h"
#include "XmlParser.h"

#include <gtest/gtest.h>

#include <string>

using namespace vellorin::xlsx;

namespace {

// Writes every event inside <sheetData> as a line; text handed over in several calls (as
// expat does around references) as one, and blanks between rows not at all.
class EventLog : public XmlHandler {
public:
    void StartElement(std::string_view name, const XmlAttributes& attributes) override {
        EndText();
        if (name == "sheetData") {
            mDepth = 1;
        } else if (mDepth > 0) {
            ++mDepth;
        } else {
            return;
        }
        Text += "<" + std::string(name);
        for (const auto& [key, value] : attributes) {
            Text += " " + std::string(key) + "=[" + std::string(value) + "]";
        }
        Text += ">\n";
    }
    void EndElement(std::string_view name) override {
        EndText();
        if (mDepth > 0) {
            Text += "</" + std::string(name) + ">\n";
        }
        if (mDepth > 0) {
            --mDepth;
        }
    }
    void Characters(std::string_view text) override {
        if (mDepth > 0) {
            mText += text;
        }
    }

    std::string Text;

private:
    void EndText() {
        if (mDepth == 1 && mText.find_first_not_of(" \t\r\n") == std::string::npos) {
            mText.clear();
        }
        if (!mText.empty()) {
            Text += "[" + mText + "]\n";
            mText.clear();
        }
    }

    std::string mText;
    int mDepth = 0;
};

PartReader InPieces(const std::string& part, std::size_t size) {
    return PartReader{[&part, size](const PartReader::Sink& sink) {
                          for (std::size_t at = 0; at < part.size(); at += size) {
                              sink(std::string_view(part).substr(at, size));
                          }
                      },
                      part.size(),
                      {}};
}

std::string ExpatEvents(const std::string& part) {
    EventLog log;
    XmlParser parser(log, "sheet.xml");
    try {
        parser.Feed(part, true);
    } catch (const std::exception& e) {
        return e.what();
    }
    return log.Text;
}

struct Shape {
    const char* name;
    std::string data; // the inside of <sheetData>, or the whole part when it names "worksheet"
    bool quick;       // read quickly, or left to expat
};

std::string PartOf(const Shape& shape) {
    if (shape.data.find("worksheet") != std::string::npos) {
        return shape.data;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           shape.data + "</sheetData><mergeCells count=\"0\"/></worksheet>";
}

class QuickReading : public testing::TestWithParam<Shape> {};

TEST_P(QuickReading, TellsWhatExpatTellsOrGivesUpWherePiecesAreCut) {
    const Shape& shape = GetParam();
    const std::string part = PartOf(shape);
    const std::string expected = ExpatEvents(part);
    for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{64}, part.size()}) {
        EventLog log;
        const bool quick = ReadSheetDataQuickly(InPieces(part, size), log);
        ASSERT_EQ(quick, shape.quick) << "pieces of " << size;
        if (quick) {
            ASSERT_EQ(log.Text, expected) << "pieces of " << size;
        }
    }
}

const std::string Cell = "<c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c>";

INSTANTIATE_TEST_SUITE_P(
    Shapes, QuickReading,
    testing::Values(
        Shape{"Plain", "<row r=\"1\" spans=\"1:2\">" + Cell + "<c r=\"B1\"/></row>", true},
        Shape{"Empty", "", true},
        Shape{"SelfClosed", "<worksheet xmlns=\"urn:x\"><sheetData/><mergeCells/></worksheet>",
              true},
        Shape{"Prefixed",
              "<x:worksheet xmlns:x=\"urn:x\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" "
              "x:s=\"2\"><x:v>3</x:v></x:c></x:row></x:sheetData></x:worksheet>",
              true},
        Shape{"PredefinedAndCharacterReferences",
              "<row><c t=\"inlineStr\"><is><t>a &amp; b &lt;&gt; &quot;&apos; &#10;&#x41;</t>"
              "</is></c></row>",
              true},
        Shape{"BlankTextKeptWhereItIsTheOnlyText",
              "<row>\n  <c t=\"inlineStr\"><is><t xml:space=\"preserve\">  </t></is></c>\n"
              "</row>\n",
              true},
        Shape{
            "LineEndsAndBlanksInAttributes",
            "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>1\r\n+1</f><v>a\rb</v></c></row>"
            "<row r=\"2\" xmlns:x14ac=\"urn:a\" x14ac:dyDescent=\"0.&#10;25\" note=\"a\tb\r\nc\"/>",
            true},
        Shape{"NamespaceDeclarationsAreNoAttributes",
              "<row xmlns:q=\"urn:q\" r=\"1\"><q:c q:r=\"A1\"/></row>", true},
        Shape{"QuotesAndBlanksInsideTags",
              "<row r = '1' ><c r='A1' t = \"str\"\n><v>it's</v></c ><c r=\"B1\"\t/></row>", true},
        Shape{"TextBeyondAscii",
              "<row><c t=\"inlineStr\"><is><t>\xC3\xA9 \xE2\x82\xAC &#xE9;&#8364;&#x1F600;"
              "</t></is></c></row>x",
              true},
        Shape{"MismatchedEndTag", "<row><c><v>1</f></c></row>", false},
        Shape{"AttributesNotSetApart", "<row><c r=\"A1\"t=\"s\"/></row>", false},
        Shape{"UnquotedAttribute", "<row r=1></row>", false},
        Shape{"LessThanInAttribute", "<row><c r=\"<\"/></row>", false},
        Shape{"NameStartingWithADigit", "<row><1c/></row>", false},
        Shape{"Comment", "<row><!-- a --><c/></row>", false},
        Shape{"Cdata", "<row><c t=\"str\"><v><![CDATA[<x>]]></v></c></row>", false},
        Shape{"ProcessingInstruction", "<row><?pi x?><c/></row>", false},
        Shape{"UnknownEntity", "<row><c t=\"str\"><v>&nbsp;</v></c></row>", false},
        Shape{"ReferenceToAForbiddenCharacter", "<row><c t=\"str\"><v>&#1;</v></c></row>", false},
        Shape{"UnclosedCell", "<row><c></row>", false},
        Shape{"NoEndOfTheData", "<worksheet><sheetData><row r=\"1\"></row></worksheet>", false},
        Shape{"SecondDataElement",
              "<worksheet><sheetData/><sheetData><row/></sheetData></worksheet>", false},
        Shape{"OtherEncoding",
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><sheetData><row>"
              "<c t=\"str\"><v>\xE9</v></c></row></sheetData></worksheet>",
              false},
        Shape{"DataTagInsideAComment", "<worksheet><!-- <sheetData> --><sheetData/></worksheet>",
              false}),
    [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

TEST(QuickReading, ReadsManyRunsOfRowsAsOne) {
    // Several megabytes of rows, so that the data is parsed in more than one run, with rows
    // long enough to be cut by most pieces.
    std::string data;
    for (int row = 1; data.size() < (std::size_t{3} << 20); ++row) {
        data += "<row r=\"" + std::to_string(row) + "\">";
        for (int col = 0; col < 20; ++col) {
            data += "<c r=\"" + std::string(1, static_cast<char>('A' + col)) + std::to_string(row) +
                    "\" t=\"inlineStr\"><is><t>cell &amp; " + std::to_string(col) + "</t></is></c>";
        }
        data += "</row>";
    }
    const std::string part = PartOf(Shape{"", data, true});
    const std::string expected = ExpatEvents(part);
    for (const std::size_t size : {std::size_t{4093}, std::size_t{64} << 10}) {
        EventLog log;
        ASSERT_TRUE(ReadSheetDataQuickly(InPieces(part, size), log));
        ASSERT_TRUE(log.Text == expected) << "pieces of " << size; // too long to show a diff
    }
}

} // namespace
