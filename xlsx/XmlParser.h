#pragma once
// A streaming XML reader on expat, for parts of any size. Element and attribute names are
// handed over as local names. A document type declaration is refused, so no entity can be
// declared: only the predefined entities and character references are expanded.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellorin::xlsx {

struct XmlAttribute {
    std::string_view Name; // local name
    const char* Value;     // decoded, ending in a NUL
};

// The attributes of one start tag: pairs of local name and decoded value.
class XmlAttributes {
public:
    XmlAttributes(const XmlAttribute* begin, std::size_t count)
        : mBegin(begin), mEnd(begin + count) {}

    class Iterator {
    public:
        explicit Iterator(const XmlAttribute* at) : mAt(at) {}
        std::pair<std::string_view, std::string_view> operator*() const {
            return {mAt->Name, std::string_view(mAt->Value)};
        }
        Iterator& operator++() {
            ++mAt;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return mAt != other.mAt; }

    private:
        const XmlAttribute* mAt;
    };
    Iterator begin() const { return Iterator(mBegin); }
    Iterator end() const { return Iterator(mEnd); }

    // The value of the attribute with this local name, or nullptr when absent.
    const char* Find(std::string_view name) const {
        for (const XmlAttribute* at = mBegin; at != mEnd; ++at) {
            if (at->Name == name) {
                return at->Value;
            }
        }
        return nullptr;
    }

private:
    const XmlAttribute* mBegin;
    const XmlAttribute* mEnd;
};

// The local part of an expat name ("uri\x01local" or "local").
std::string_view LocalName(const char* name);

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void StartElement(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void EndElement(std::string_view name) = 0;
    virtual void Characters(std::string_view text) = 0;
};

class XmlParser {
public:
    // `partName` names the part in error messages.
    XmlParser(XmlHandler& handler, std::string_view partName);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Feeds the next piece of the document; `last` on the final piece. Throws XlsxError for
    // malformed XML and rethrows whatever the handler threw.
    void Feed(std::string_view piece, bool last);

    struct State; // expat's callbacks reach it through their user data

private:
    std::unique_ptr<State> mState;
};

} // namespace vellorin::xlsx
