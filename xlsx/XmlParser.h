#pragma once
// A streaming XML reader on expat, for parts of any size. Element and attribute names are
// handed over as local names. A document type declaration is refused, so no entity can be
// declared: only the predefined entities and character references are expanded.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace vellorin::xlsx {

// The attributes of one start tag: pairs of local name and decoded value.
class XmlAttributes {
public:
    explicit XmlAttributes(const char** raw) : mRaw(raw) {}

    class Iterator {
    public:
        explicit Iterator(const char** at) : mAt(at) {}
        std::pair<std::string_view, std::string_view> operator*() const;
        Iterator& operator++() {
            mAt += 2;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return mAt != other.mAt; }

    private:
        const char** mAt;
    };
    Iterator begin() const { return Iterator(mRaw); }
    Iterator end() const;

    // The value of the attribute with this local name, or nullptr-like empty when absent.
    const char* Find(std::string_view name) const;

private:
    const char** mRaw;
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
