#include "XmlParser.h"

#include "XlsxError.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <expat.h>
#include <limits>

namespace vellorin::xlsx {

namespace {
constexpr char NamespaceSeparator = '\x01';
}

std::string_view LocalName(const char* name) {
    const char* local = std::strrchr(name, NamespaceSeparator);
    return local ? std::string_view(local + 1) : std::string_view(name);
}

struct XmlParser::State {
    XML_Parser Parser = nullptr;
    XmlHandler* Handler = nullptr;
    std::string PartName;
    // Exceptions must not cross expat's C frames: the callbacks park them here and stop
    // the parser, and Feed rethrows them.
    std::exception_ptr Failure;
    std::vector<XmlAttribute> Attributes; // of the start tag at hand, kept to reuse its room

    void Stop(std::exception_ptr failure) {
        if (!Failure) {
            Failure = std::move(failure);
        }
        XML_StopParser(Parser, XML_FALSE);
    }
};

namespace {

XmlParser::State* StateOf(void* data) {
    return static_cast<XmlParser::State*>(data);
}

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* state = StateOf(data);
    try {
        state->Attributes.clear();
        for (const XML_Char** at = attributes; *at; at += 2) {
            state->Attributes.push_back({LocalName(at[0]), at[1]});
        }
        state->Handler->StartElement(
            LocalName(name), XmlAttributes(state->Attributes.data(), state->Attributes.size()));
    } catch (...) {
        state->Stop(std::current_exception());
    }
}

void OnEnd(void* data, const XML_Char* name) {
    auto* state = StateOf(data);
    try {
        state->Handler->EndElement(LocalName(name));
    } catch (...) {
        state->Stop(std::current_exception());
    }
}

void OnCharacters(void* data, const XML_Char* text, int length) {
    auto* state = StateOf(data);
    try {
        state->Handler->Characters(std::string_view(text, static_cast<std::size_t>(length)));
    } catch (...) {
        state->Stop(std::current_exception());
    }
}

void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* state = StateOf(data);
    state->Stop(std::make_exception_ptr(
        XlsxError(state->PartName + ": document type declarations are not allowed")));
}

} // namespace

XmlParser::XmlParser(XmlHandler& handler, std::string_view partName)
    : mState(std::make_unique<State>()) {
    mState->Parser = XML_ParserCreateNS(nullptr, NamespaceSeparator);
    if (!mState->Parser) {
        throw std::bad_alloc();
    }
    mState->Handler = &handler;
    mState->PartName = std::string(partName);
    XML_SetUserData(mState->Parser, mState.get());
    XML_SetElementHandler(mState->Parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(mState->Parser, OnCharacters);
    XML_SetStartDoctypeDeclHandler(mState->Parser, OnDoctype);
    XML_SetParamEntityParsing(mState->Parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlParser::~XmlParser() {
    XML_ParserFree(mState->Parser);
}

void XmlParser::Feed(std::string_view piece, bool last) {
    while (true) {
        const std::size_t size =
            std::min<std::size_t>(piece.size(), std::numeric_limits<int>::max() / 2);
        const bool final = last && size == piece.size();
        const XML_Status status = XML_Parse(mState->Parser, piece.data(), static_cast<int>(size),
                                            final ? XML_TRUE : XML_FALSE);
        if (mState->Failure) {
            std::rethrow_exception(mState->Failure);
        }
        if (status != XML_STATUS_OK) {
            const XML_Error code = XML_GetErrorCode(mState->Parser);
            throw XlsxError(mState->PartName + " is not well-formed XML (line " +
                            std::to_string(XML_GetCurrentLineNumber(mState->Parser)) + ": " +
                            XML_ErrorString(code) + ")");
        }
        piece.remove_prefix(size);
        if (piece.empty()) {
            return;
        }
    }
}

} // namespace vellorin::xlsx
