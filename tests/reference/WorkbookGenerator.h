#pragma once
// Small Excel-shaped workbooks from a seed: styles with parents and borders,
// worksheets with columns, rows, cells, merges, formulas and conditional formats,
// values close to the field capacities, then random damage to the tokens (dropped,
// doubled, case-flipped, cut, spliced into each other) and to the line layout.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vellorin::reference {

class WorkbookGenerator {
public:
    explicit WorkbookGenerator(std::uint64_t seed) : mRandom(seed) {}

    std::string Next();

private:
    std::mt19937_64 mRandom;
    std::vector<std::string> mTokens;

    int Below(int n);
    bool Chance(int percent);
    const char* Pick(const std::vector<const char*>& choices);

    void Emit(std::string token) { mTokens.push_back(std::move(token)); }
    void Attribute(const std::string& name, const std::string& value);

    std::string StyleId();
    std::string NearCapacity(std::size_t capacity);
    std::string Value(std::size_t capacity);
    std::string Number();

    void Styles();
    void Style();
    void Worksheet(int index);
    void Column();
    void Row();
    void Cell();
    void ConditionalFormat();
    void Condition();
    std::string FormatStyle();

    void Soup();
    void Damage();
    std::string Join();
};

} // namespace vellorin::reference
