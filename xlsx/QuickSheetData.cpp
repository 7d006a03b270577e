#include "QuickSheetData.h"

#include "HandOver.h"
#include "Package.h"
#include "SheetParts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellorin::xlsx {

namespace {

// Thrown through the part's reader to stop reading when the data is not of the plain shape.
struct NotPlain {};

// Whole rows are parsed once this much of them is held: little enough that the few runs
// under way stay small (memory touched for the first time is dear), and that a reader
// which stops early (the corners of merged areas) parses little in vain.
constexpr std::size_t kRun = std::size_t{256} << 10;
// Without a row end in this much text the data is not of the shape read here.
constexpr std::size_t kMostHeld = std::size_t{64} << 20;
// A tag split between two pieces is found again in this many bytes kept.
constexpr std::size_t kCarry = 256;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsBlankText(std::string_view text) {
    for (const char c : text) {
        if (!IsBlank(c)) {
            return false;
        }
    }
    return true;
}

// "x:row" -> "row"
std::string_view LocalPart(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsXmlCharacter(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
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

// What a run of rows tells a handler, in order; 16 bytes, as a run lists many. A start's
// attributes follow those of the starts before it in the run's list.
class Event {
public:
    enum Kind : std::uint32_t { Start, End, Text };

    // `name`: of an element; the text itself for Text. A run is far shorter than 4 GB.
    Event(Kind what, std::string_view name)
        : mName(name.data()), mLength(static_cast<std::uint32_t>(name.size())), mWhat(what) {}

    Kind What() const { return static_cast<Kind>(mWhat & 3); }
    std::string_view Name() const { return {mName, mLength}; }
    std::uint32_t Attributes() const { return mWhat >> 2; }
    void AddAttribute() { mWhat += 4; }

private:
    const char* mName;
    std::uint32_t mLength;
    std::uint32_t mWhat; // the kind, and above it the number of attributes
};

// A run of whole rows, parsed, with what comes before and after it. Names, values and texts
// are decoded in place in its text: a copy it keeps, or the part itself where it lies.
struct Run {
    bool StartsData = false; // the <sheetData> start tag comes first
    bool EndsData = false;   // its end tag follows
    std::string Text;        // the copy, when it has one
    char* Rows = nullptr;    // the text of its rows: in Text, or in the part
    std::size_t Size = 0;
    std::size_t PartEnd = 0; // read in the part: where the run ends in it (else 0)
    std::vector<Event> Events;
    std::vector<XmlAttribute> Attributes;
};

// Appends code point `c` as UTF-8 at `to`; returns the end.
char* PutUtf8(char* to, std::uint32_t c) {
    if (c < 0x80) {
        *to++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *to++ = static_cast<char>(0xC0 | (c >> 6));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *to++ = static_cast<char>(0xE0 | (c >> 12));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *to++ = static_cast<char>(0xF0 | (c >> 18));
        *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return to;
}

// What a byte may be in the plain shape, looked up rather than compared: rows are read a
// byte at a time.
enum CharClass : std::uint8_t { kNameStart = 1, kName = 2, kBlank = 4, kPlainValue = 8 };

constexpr std::array<std::uint8_t, 256> MakeCharClasses() {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool start =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        // Copied as it stands into an attribute value.
        const bool plain = c != '&' && c != '<' && c != '\t' && c != '\n' && c != '\r';
        classes[static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>((start ? kNameStart : 0) | (name ? kName : 0) |
                                      (blank ? kBlank : 0) | (plain ? kPlainValue : 0));
    }
    return classes;
}

constexpr std::array<std::uint8_t, 256> kCharClasses = MakeCharClasses();

bool Is(char c, CharClass what) {
    return (kCharClasses[static_cast<unsigned char>(c)] & what) != 0;
}

// Reads the rows of a run where they lie, as expat reads them: every start, end and text in
// document order, names as local names, references expanded, line ends as line feeds (as
// blanks in attribute values). Names and texts are decoded in place; attribute values end
// in a NUL. Anything else than elements, attributes and text, or text that is not
// well-formed, throws NotPlain, and expat reads the part instead.
class RunParser {
public:
    void Parse(Run& run) {
        mOpen.clear();
        // About one event in seven bytes of rows: room enough that the lists rarely grow.
        run.Events.reserve(run.Size / 6 + 16);
        run.Attributes.reserve(run.Size / 12 + 16);
        char* at = run.Rows;
        char* const end = at + run.Size;
        while (at < end) {
            if (*at != '<') {
                char* const next = static_cast<char*>(std::memchr(at, '<', end - at));
                char* const stop = next ? next : end;
                const std::string_view text = DecodeText(at, stop);
                // Blanks between rows are no one's text.
                if (!text.empty() && (!mOpen.empty() || !IsBlankText(text))) {
                    run.Events.emplace_back(Event::Text, text);
                }
                at = stop;
            } else if (at + 1 < end && at[1] == '/') {
                at = ReadEndTag(run, at + 2, end);
            } else {
                at = ReadStartTag(run, at + 1, end);
            }
        }
        if (!mOpen.empty()) {
            throw NotPlain{};
        }
    }

private:
    struct Open {
        std::string_view Name, Local;
    };

    static char* SkipBlanks(char* at, const char* end) {
        while (at < end && Is(*at, kBlank)) {
            ++at;
        }
        return at;
    }

    static char* NameEnd(char* at, const char* end) {
        if (at >= end || !Is(*at, kNameStart)) {
            throw NotPlain{};
        }
        while (at < end && Is(*at, kName)) {
            ++at;
        }
        return at;
    }

    char* ReadEndTag(Run& run, char* at, const char* end) {
        char* const nameEnd = NameEnd(at, end);
        const std::string_view name(at, static_cast<std::size_t>(nameEnd - at));
        at = SkipBlanks(nameEnd, end);
        if (at >= end || *at != '>' || mOpen.empty() || mOpen.back().Name != name) {
            throw NotPlain{};
        }
        run.Events.emplace_back(Event::End, mOpen.back().Local);
        mOpen.pop_back();
        return at + 1;
    }

    char* ReadStartTag(Run& run, char* at, const char* end) {
        char* const nameEnd = NameEnd(at, end);
        const std::string_view name(at, static_cast<std::size_t>(nameEnd - at));
        const std::string_view local = LocalPart(name);
        Event start(Event::Start, local);
        at = nameEnd;
        while (true) {
            char* const afterBlanks = SkipBlanks(at, end);
            if (afterBlanks >= end) {
                throw NotPlain{};
            }
            if (*afterBlanks == '>') {
                run.Events.push_back(start);
                mOpen.push_back({name, local});
                return afterBlanks + 1;
            }
            if (*afterBlanks == '/') {
                if (afterBlanks + 1 >= end || afterBlanks[1] != '>') {
                    throw NotPlain{};
                }
                run.Events.push_back(start);
                run.Events.emplace_back(Event::End, local);
                return afterBlanks + 2;
            }
            if (afterBlanks == at) {
                throw NotPlain{}; // attributes are set apart by blanks
            }
            at = ReadAttribute(run, start, afterBlanks, end);
        }
    }

    char* ReadAttribute(Run& run, Event& start, char* at, const char* end) {
        char* const nameEnd = NameEnd(at, end);
        const std::string_view name(at, static_cast<std::size_t>(nameEnd - at));
        at = SkipBlanks(nameEnd, end);
        if (at >= end || *at != '=') {
            throw NotPlain{};
        }
        at = SkipBlanks(at + 1, end);
        if (at >= end || (*at != '"' && *at != '\'')) {
            throw NotPlain{};
        }
        char* const value = at + 1;
        char* const close = static_cast<char*>(std::memchr(value, *at, end - value));
        if (!close) {
            throw NotPlain{};
        }
        *DecodeValue(value, close) = '\0';
        // Namespace declarations are not attributes to a namespace-aware reader.
        if (!(name.substr(0, 5) == "xmlns" && (name.size() == 5 || name[5] == ':'))) {
            run.Attributes.push_back({LocalPart(name), value});
            start.AddAttribute();
        }
        return close + 1;
    }

    // Expands the reference at `at` (its "&") into `to`; returns where the text goes on.
    static char* DecodeReference(char*& to, char* at, const char* end) {
        char* const semicolon = static_cast<char*>(
            std::memchr(at, ';', static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - at, 13))));
        if (!semicolon) {
            throw NotPlain{};
        }
        const std::string_view name(at + 1, static_cast<std::size_t>(semicolon - at - 1));
        char expanded = 0;
        if (name == "amp") {
            expanded = '&';
        } else if (name == "lt") {
            expanded = '<';
        } else if (name == "gt") {
            expanded = '>';
        } else if (name == "quot") {
            expanded = '"';
        } else if (name == "apos") {
            expanded = '\'';
        } else {
            if (name.size() < 2 || name[0] != '#') {
                throw NotPlain{};
            }
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t value = 0;
            const auto [stop, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
            if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size() ||
                !IsXmlCharacter(value)) {
                throw NotPlain{};
            }
            to = PutUtf8(to, value);
            return semicolon + 1;
        }
        *to++ = expanded;
        return semicolon + 1;
    }

    // Text between tags, decoded in place.
    static std::string_view DecodeText(char* begin, char* end) {
        char* at = begin;
        while (at < end && *at != '&' && *at != '\r') {
            ++at;
        }
        char* to = at;
        while (at < end) {
            if (*at == '&') {
                at = DecodeReference(to, at, end);
            } else if (*at == '\r') {
                *to++ = '\n';
                at += at + 1 < end && at[1] == '\n' ? 2 : 1;
            } else {
                *to++ = *at++;
            }
        }
        return {begin, static_cast<std::size_t>(to - begin)};
    }

    // An attribute value, decoded in place; returns its end.
    static char* DecodeValue(char* begin, char* end) {
        char* at = begin;
        while (at < end && Is(*at, kPlainValue)) {
            ++at;
        }
        char* to = at;
        while (at < end) {
            const char c = *at;
            if (c == '&') {
                at = DecodeReference(to, at, end);
            } else if (c == '<') {
                throw NotPlain{};
            } else if (c == '\r') {
                *to++ = ' ';
                at += at + 1 < end && at[1] == '\n' ? 2 : 1;
            } else {
                *to++ = c == '\n' || c == '\t' ? ' ' : c;
                ++at;
            }
        }
        return to;
    }

    std::vector<Open> mOpen; // the elements around the place at hand
};

// Tells a handler what a run holds.
void Tell(const Run& run, XmlHandler& handler) {
    if (run.StartsData) {
        handler.StartElement("sheetData", XmlAttributes(nullptr, 0));
    }
    const XmlAttribute* attributes = run.Attributes.data();
    for (const Event& event : run.Events) {
        switch (event.What()) {
        case Event::Start:
            handler.StartElement(event.Name(), XmlAttributes(attributes, event.Attributes()));
            attributes += event.Attributes();
            break;
        case Event::End:
            handler.EndElement(event.Name());
            break;
        case Event::Text:
            handler.Characters(event.Name());
            break;
        }
    }
    if (run.EndsData) {
        handler.EndElement("sheetData");
    }
}

// Cuts the inflated part into runs of whole rows and parses them.
class Cutter {
public:
    Cutter(std::function<std::unique_ptr<Run>()> obtain,
           std::function<void(std::unique_ptr<Run>)> deliver)
        : mObtain(std::move(obtain)), mDeliver(std::move(deliver)) {}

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

    void Finish() const {
        if (mState != State::After) {
            throw NotPlain{}; // no cell data, or no end to it
        }
    }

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
        mStarted = false;
        if (tag.SelfClosing) {
            std::unique_ptr<Run> run = mObtain();
            run->StartsData = run->EndsData = true;
            mDeliver(std::move(run));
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
            std::string after = mHeld.substr(end.End);
            Deliver(end.Begin, true);
            mHeld = std::move(after);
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
            Deliver(from + rowsEnd, false);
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

    // Parses the held text up to `length` as a run of its own, and keeps the rest.
    void Deliver(std::size_t length, bool endsData) {
        std::unique_ptr<Run> run = mObtain();
        run->StartsData = !mStarted;
        run->EndsData = endsData;
        mStarted = true;
        // The run takes the held text; what follows its rows moves to the run's old room.
        std::swap(run->Text, mHeld);
        mHeld.assign(run->Text, length);
        run->Text.resize(length);
        run->Rows = run->Text.data();
        run->Size = length;
        mHeld.reserve(kRun + kRun / 4);
        mParser.Parse(*run);
        mDeliver(std::move(run));
    }

    std::function<std::unique_ptr<Run>()> mObtain;
    std::function<void(std::unique_ptr<Run>)> mDeliver;
    State mState = State::Head;
    bool mDeclarationRead = false;
    bool mStarted = false; // a run with the data's start went out
    std::string mHeld;     // before the data: its last bytes; in it: rows not yet parsed
    std::size_t mRowEndsSought = 0;
    RunParser mParser;
};

// Cuts a part held whole into runs of whole rows where it lies, and parses them there: the
// same runs the Cutter makes of the part's pieces, without copying the part into them.
class InPlaceCutter {
public:
    InPlaceCutter(InflatedPart& part, std::function<std::unique_ptr<Run>()> obtain,
                  std::function<void(std::unique_ptr<Run>)> deliver)
        : mPart(part), mObtain(std::move(obtain)), mDeliver(std::move(deliver)) {}

    void Cut() {
        const std::string_view text = mPart.Text();
        const Declaration declaration = ReadDeclaration(text);
        if (declaration.Kind != Declaration::Utf8) {
            throw NotPlain{};
        }
        const SheetDataTag start = FindSheetDataStart(text, declaration.End);
        if (start.Begin == std::string_view::npos || start.End == std::string_view::npos) {
            throw NotPlain{};
        }
        // Markup that could hide a <sheetData> tag from a reader that knows XML, and
        // attributes on the tag: not a shape Excel writes.
        const std::string_view head = text.substr(declaration.End, start.Begin - declaration.End);
        const std::string_view startTag = text.substr(start.Begin, start.End - start.Begin);
        if (HasMarkupStartingWith(head, '!') || HasMarkupStartingWith(head, '?') ||
            startTag.find_first_of("\"'") != std::string_view::npos) {
            throw NotPlain{};
        }
        if (start.SelfClosing) {
            CheckNothingAfter(text, start.End);
            std::unique_ptr<Run> run = mObtain();
            run->StartsData = run->EndsData = true;
            mDeliver(std::move(run));
            return;
        }
        char* const data = mPart.Take(); // decoded in place from here on
        std::size_t from = start.End;
        bool started = false;
        while (true) {
            // A run's worth of rows, or up to the end of the cell data when that comes
            // first; more for a row longer than a run. Each stretch of the text is looked
            // through about once for the end tag.
            std::size_t cut = std::string_view::npos;
            std::size_t after = std::string_view::npos;
            for (std::size_t window = kRun; cut == std::string_view::npos; window *= 2) {
                const std::size_t reach = std::min(text.size(), from + window);
                const SheetDataTag end =
                    FindSheetDataEnd(text.substr(0, std::min(text.size(), reach + kCarry)), from);
                if (end.Begin != std::string_view::npos) {
                    cut = end.Begin;
                    after = end.End;
                } else if (const std::size_t rows =
                               AfterLastRowEnd(text.substr(from, reach - from));
                           rows != std::string_view::npos) {
                    cut = from + rows;
                } else if (reach == text.size() || window >= kMostHeld) {
                    throw NotPlain{}; // no end to the cell data, or a row without end
                }
            }
            std::unique_ptr<Run> run = mObtain();
            run->StartsData = !started;
            run->EndsData = after != std::string_view::npos;
            run->Rows = data + from;
            run->Size = cut - from;
            run->PartEnd = cut;
            started = true;
            mParser.Parse(*run);
            if (run->EndsData) {
                CheckNothingAfter(text, after);
            }
            mDeliver(std::move(run));
            if (after != std::string_view::npos) {
                return;
            }
            from = cut;
        }
    }

private:
    // A second cell data element is read by XmlParser, as it reads every shape.
    static void CheckNothingAfter(std::string_view text, std::size_t after) {
        if (text.find("sheetData", after) != std::string_view::npos) {
            throw NotPlain{};
        }
    }

    InflatedPart& mPart;
    std::function<std::unique_ptr<Run>()> mObtain;
    std::function<void(std::unique_ptr<Run>)> mDeliver;
    RunParser mParser;
};

// Runs handed from the thread that reads and parses to the one that tells the handler.
using RunQueue = HandOver<std::unique_ptr<Run>, 3>;

// A run to fill: one told already, whose room is warm, or a new one.
std::unique_ptr<Run> ObtainRun(RunQueue& queue) {
    std::optional<std::unique_ptr<Run>> spare = queue.Spare();
    return spare ? std::move(*spare) : std::make_unique<Run>();
}

void RecycleRun(RunQueue& queue, std::unique_ptr<Run> run) {
    run->StartsData = run->EndsData = false;
    run->Text.clear();
    run->Rows = nullptr;
    run->Size = run->PartEnd = 0;
    run->Events.clear();
    run->Attributes.clear();
    queue.GiveBack(std::move(run));
}

} // namespace

bool ReadSheetDataQuickly(const PartReader& part, XmlHandler& handler, bool lastReading) {
    // One thread reads the part (inflating it, when it comes as a stream), cuts it into runs
    // and parses them; this one tells the handler. The two sides take about as long.
    RunQueue queue;
    const auto& read = lastReading && part.ReadLast ? part.ReadLast : part.Read;
    // A part held whole is read where it lies on its last reading, and given back as its
    // runs are told.
    InflatedPart* const whole =
        lastReading && part.Whole && !part.Whole->Released() ? part.Whole : nullptr;
    const RunQueue::Maker reader(queue, [&read, &queue, whole] {
        const auto obtain = [&queue] { return ObtainRun(queue); };
        const auto deliver = [&queue](std::unique_ptr<Run> run) { queue.Push(std::move(run)); };
        if (whole) {
            InPlaceCutter(*whole, obtain, deliver).Cut();
            return;
        }
        Cutter cutter(obtain, deliver);
        read([&cutter, &queue](std::string_view piece) {
            // Once the teller has stopped listening, the rest of the part is not read.
            if (queue.IsStopped()) {
                throw RunQueue::Stopped{};
            }
            cutter.Add(piece);
        });
        cutter.Finish();
    });
    while (std::optional<std::unique_ptr<Run>> next = queue.Pop()) {
        std::unique_ptr<Run> run = std::move(*next);
        Tell(*run, handler);
        if (whole && run->PartEnd > 0) {
            whole->Release(run->PartEnd);
        }
        RecycleRun(queue, std::move(run));
    }
    if (const std::exception_ptr failure = queue.Failure()) {
        try {
            std::rethrow_exception(failure);
        } catch (const NotPlain&) {
            return false;
        }
    }
    return true;
}

} // namespace vellorin::xlsx
