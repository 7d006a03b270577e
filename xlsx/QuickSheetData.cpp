#include "QuickSheetData.h"

#include "SheetParts.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace vellorin::xlsx {

namespace {

// Thrown through the part's reader to stop reading when the data is not of the plain shape.
struct NotPlain {};

// Whole rows are parsed once this much of them is held.
constexpr std::size_t kRun = std::size_t{1} << 20;
// Without a row end in this much text the data is not of the shape read here.
constexpr std::size_t kMostHeld = std::size_t{64} << 20;
// A tag split between two pieces is found again in this many bytes kept.
constexpr std::size_t kCarry = 256;

constexpr unsigned kParseOptions = pugi::parse_fragment | pugi::parse_escapes | pugi::parse_eol |
                                   pugi::parse_wconv_attribute | pugi::parse_ws_pcdata;

// "x:row" -> "row"
std::string_view LocalPart(const char* name) {
    const std::string_view qualified(name);
    const std::size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool IsBlankText(const char* text) {
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') {
            return false;
        }
    }
    return true;
}

bool IsXmlCharacter(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// True when every "&" starts a reference that expat expands the way pugixml does: one of
// the five predefined entities or a character reference to a character XML allows.
bool ReferencesArePlain(std::string_view text) {
    for (std::size_t at = text.find('&'); at != std::string_view::npos;
         at = text.find('&', at + 1)) {
        const std::string_view rest = text.substr(at + 1, 12);
        const std::size_t semicolon = rest.find(';');
        if (semicolon == std::string_view::npos || semicolon == 0) {
            return false;
        }
        const std::string_view name = rest.substr(0, semicolon);
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
            continue;
        }
        if (name.size() < 2 || name[0] != '#') {
            return false;
        }
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            !IsXmlCharacter(value)) {
            return false;
        }
    }
    return true;
}

// True when `mark` follows a "<" anywhere in the text ("<!" or "<?").
bool HasMarkupStartingWith(std::string_view text, char mark) {
    for (std::size_t at = text.find(mark); at != std::string_view::npos;
         at = text.find(mark, at + 1)) {
        if (at > 0 && text[at - 1] == '<') {
            return true;
        }
    }
    return false;
}

// What the start of a part says of its encoding.
struct Declaration {
    enum { Utf8, Other, CutShort } Kind = CutShort;
    std::size_t End = 0; // after the declaration (and byte order mark), when Utf8
};

Declaration ReadDeclaration(std::string_view head) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    constexpr std::string_view opening = "<?xml";
    std::size_t at = 0;
    if (head.substr(0, bom.size()) == bom) {
        at = bom.size();
    } else if (head.size() < bom.size() && bom.substr(0, head.size()) == head) {
        return {};
    }
    const std::string_view rest = head.substr(at);
    if (rest.substr(0, opening.size()) != opening) {
        if (rest.size() < opening.size() && opening.substr(0, rest.size()) == rest) {
            return {};
        }
        return {Declaration::Utf8, at};
    }
    const std::size_t end = rest.find("?>");
    if (end == std::string_view::npos) {
        return {};
    }
    const std::string_view declaration = rest.substr(0, end);
    const Declaration utf8{Declaration::Utf8, at + end + 2};
    const std::size_t encoding = declaration.find("encoding");
    if (encoding == std::string_view::npos) {
        return utf8;
    }
    const std::size_t quote = declaration.find_first_of("\"'", encoding);
    if (quote == std::string_view::npos) {
        return {Declaration::Other};
    }
    std::string name(declaration.substr(quote + 1, 6));
    for (char& c : name) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return name == "utf-8" + std::string(1, declaration[quote]) ? utf8
                                                                : Declaration{Declaration::Other};
}

// The place after the last row end tag ("</row>" with any prefix) in the text, or npos.
std::size_t AfterLastRowEnd(std::string_view text) {
    for (std::size_t at = text.rfind("row>"); at != std::string_view::npos && at > 0;
         at = text.rfind("row>", at - 1)) {
        std::size_t p = at;
        if (text[p - 1] == ':') {
            --p;
            while (p > 0 && text[p - 1] != '/' && text[p - 1] != '<' && text[p - 1] != '>') {
                --p;
            }
        }
        if (p >= 2 && text[p - 1] == '/' && text[p - 2] == '<') {
            return at + 4;
        }
    }
    return std::string_view::npos;
}

class Reader {
public:
    explicit Reader(XmlHandler& handler) : mHandler(handler) {}

    void Add(std::string_view piece) {
        switch (mState) {
        case State::Head:
            AddToHead(piece);
            return;
        case State::Data:
            AddToData(piece);
            return;
        case State::After:
            AddAfter(piece);
            return;
        }
    }

    bool Finished() const { return mState == State::After; }

private:
    enum class State { Head, Data, After };

    void AddToHead(std::string_view piece) {
        mHeld.append(piece);
        if (!mDeclarationRead) {
            const Declaration declaration = ReadDeclaration(mHeld);
            if (declaration.Kind == Declaration::Other ||
                (declaration.Kind == Declaration::CutShort && mHeld.size() > kCarry)) {
                throw NotPlain{};
            }
            if (declaration.Kind == Declaration::CutShort) {
                return;
            }
            mHeld.erase(0, declaration.End);
            mDeclarationRead = true;
        }
        // Markup that could hide a <sheetData> tag from a reader that knows XML.
        if (HasMarkupStartingWith(mHeld, '!') || HasMarkupStartingWith(mHeld, '?')) {
            throw NotPlain{};
        }
        const SheetDataTag tag = FindSheetDataStart(mHeld, 0);
        if (tag.Begin == std::string_view::npos) {
            if (mHeld.size() > kCarry) {
                mHeld.erase(0, mHeld.size() - kCarry);
            }
            return;
        }
        if (tag.End == std::string_view::npos) {
            mHeld.erase(0, tag.Begin); // the start tag goes on in the next piece
            if (mHeld.size() > kCarry) {
                throw NotPlain{}; // attributes on <sheetData>: not a shape Excel writes
            }
            return;
        }
        const std::string_view startTag(mHeld.data() + tag.Begin, tag.End - tag.Begin);
        if (startTag.find_first_of("\"'") != std::string_view::npos) {
            throw NotPlain{};
        }
        mHandler.StartElement("sheetData", XmlAttributes(nullptr, 0));
        if (tag.SelfClosing) {
            mHandler.EndElement("sheetData");
            mState = State::After;
            mHeld.erase(0, tag.End);
            AddAfter({});
            return;
        }
        mState = State::Data;
        const std::string rest = mHeld.substr(tag.End);
        mHeld.clear();
        AddToData(rest);
    }

    void AddToData(std::string_view piece) {
        const std::size_t searchFrom = mHeld.size() > kCarry ? mHeld.size() - kCarry : 0;
        mHeld.append(piece);
        const SheetDataTag end = FindSheetDataEnd(mHeld, searchFrom);
        if (end.Begin != std::string_view::npos) {
            ReadRows(end.Begin);
            mHandler.EndElement("sheetData");
            mHeld.erase(0, end.End);
            mState = State::After;
            AddAfter({});
            return;
        }
        if (mHeld.size() < kRun) {
            return;
        }
        // Text before mRowEndsSought holds no row end: it was looked through before.
        const std::size_t from = mRowEndsSought > kCarry ? mRowEndsSought - kCarry : 0;
        mRowEndsSought = mHeld.size();
        const std::size_t rowsEnd = AfterLastRowEnd(std::string_view(mHeld).substr(from));
        if (rowsEnd != std::string_view::npos) {
            ReadRows(from + rowsEnd);
            mRowEndsSought = mHeld.size();
        } else if (mHeld.size() > kMostHeld) {
            throw NotPlain{};
        }
    }

    // A second cell data element is read by XmlParser, as it reads every shape.
    void AddAfter(std::string_view piece) {
        mHeld.append(piece);
        if (mHeld.find("sheetData") != std::string::npos) {
            throw NotPlain{};
        }
        if (mHeld.size() > kCarry) {
            mHeld.erase(0, mHeld.size() - kCarry);
        }
    }

    // Parses the held text up to `length` and hands its events over; drops it.
    void ReadRows(std::size_t length) {
        const std::string_view text(mHeld.data(), length);
        if (HasMarkupStartingWith(text, '!') || HasMarkupStartingWith(text, '?') ||
            !ReferencesArePlain(text)) {
            throw NotPlain{};
        }
        const pugi::xml_parse_result parsed =
            mDocument.load_buffer_inplace(mHeld.data(), length, kParseOptions, pugi::encoding_utf8);
        if (parsed.status != pugi::status_ok) {
            throw NotPlain{};
        }
        Walk(mDocument);
        mDocument.reset();
        mHeld.erase(0, length);
    }

    void Walk(const pugi::xml_node root) {
        pugi::xml_node node = root.first_child();
        while (node) {
            if (node.type() == pugi::node_element) {
                Start(node);
                if (const pugi::xml_node child = node.first_child()) {
                    node = child;
                    continue;
                }
                mHandler.EndElement(LocalPart(node.name()));
            } else if (node.type() == pugi::node_pcdata &&
                       (node.parent() != root || !IsBlankText(node.value()))) {
                // Blanks between rows are no one's text, and are not told at the very end.
                mHandler.Characters(node.value());
            }
            while (!node.next_sibling()) {
                node = node.parent();
                if (node == root) {
                    return;
                }
                mHandler.EndElement(LocalPart(node.name()));
            }
            node = node.next_sibling();
        }
    }

    void Start(const pugi::xml_node node) {
        mAttributes.clear();
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const char* name = attribute.name();
            // Namespace declarations are not attributes to a namespace-aware reader.
            if (std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':')) {
                continue;
            }
            mAttributes.push_back({LocalPart(name), attribute.value()});
        }
        mHandler.StartElement(LocalPart(node.name()),
                              XmlAttributes(mAttributes.data(), mAttributes.size()));
    }

    XmlHandler& mHandler;
    State mState = State::Head;
    bool mDeclarationRead = false;
    std::string mHeld; // before the data: its last bytes; in it: rows not yet read
    std::size_t mRowEndsSought = 0;
    pugi::xml_document mDocument;
    std::vector<XmlAttribute> mAttributes;
};

} // namespace

bool ReadSheetDataQuickly(const PartReader& part, XmlHandler& handler) {
    Reader reader(handler);
    try {
        part.Read([&reader](std::string_view piece) { reader.Add(piece); });
    } catch (const NotPlain&) {
        return false;
    }
    return reader.Finished();
}

} // namespace vellorin::xlsx
