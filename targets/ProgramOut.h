#pragma once
// The text of a program as it is written: lines gathered in a buffer handed on in pieces of
// about a megabyte, so that a program for a huge worksheet is never held whole.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vellorin::targets {

using CodeSink = std::function<void(std::string_view)>;

class ProgramOut {
public:
    explicit ProgramOut(const CodeSink& sink) : mSink(sink) { mBuffer.reserve(kPiece + 4096); }
    ~ProgramOut() { Flush(); }
    ProgramOut(const ProgramOut&) = delete;
    ProgramOut& operator=(const ProgramOut&) = delete;

    ProgramOut& operator<<(std::string_view text) {
        mBuffer += text;
        return *this;
    }
    ProgramOut& operator<<(char c) {
        mBuffer += c;
        return *this;
    }
    ProgramOut& operator<<(std::int64_t number) {
        mBuffer += std::to_string(number);
        return *this;
    }
    ProgramOut& operator<<(int number) {
        mBuffer += std::to_string(number);
        return *this;
    }
    // Ends a line; hands the buffer on once it holds a piece.
    void Line() {
        mBuffer += '\n';
        if (mBuffer.size() >= kPiece) {
            Flush();
        }
    }
    void Flush() {
        if (!mBuffer.empty()) {
            mSink(mBuffer);
            mBuffer.clear();
        }
    }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    const CodeSink& mSink;
    std::string mBuffer;
};

} // namespace vellorin::targets
