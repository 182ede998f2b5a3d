#include "charset/composition.h"

#include <algorithm>

#include "charset/charset_state.h"
#include "charset/charset_tables.h"
#include "text/composition.h"

namespace qw::charset {
namespace {

bool InRanges(std::span<const tables::CodeRange> ranges, char16_t c) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                               [](char16_t v, const tables::CodeRange& r) { return v < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->last;
}

const tables::Combination* FindComposed(std::span<const tables::Combination> sorted, char16_t code) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), code,
                               [](const tables::Combination& c, char16_t v) { return c.composed < v; });
    return it != sorted.end() && it->composed == code ? &*it : nullptr;
}

bool IsPrivateCombination(char16_t c) { return c >= 0xE800 && c <= kLastDynamicCombination; }

// Private codes may stack (a made-up base with another mark); a host could
// even build a cycle from codes not yet allocated, so the depth is bounded.
constexpr int kMaxStacking = 16;

std::u16string DecomposeDepth(const CharsetState& state, char16_t code, int depth) {
    std::u16string parts;
    if (code >= kFirstDynamicCombination && code <= kLastDynamicCombination) {
        size_t index = code - kFirstDynamicCombination;
        if (index < state.dynamicCombinations.size()) parts = state.dynamicCombinations[index];
    } else if (code >= kFirstPrivateCombination && code < kFirstDynamicCombination) {
        if (auto* c = FindComposed(tables::PrivateCombinations(), code)) parts = {c->base, c->mark};
    } else {
        if (auto* c = text::DecomposePair(code)) return {c->base, c->mark};
        return std::u16string(1, code);
    }
    if (parts.empty()) return std::u16string(1, code);
    if (IsPrivateCombination(parts[0]) && depth < kMaxStacking)
        parts = DecomposeDepth(state, parts[0], depth + 1) + parts.substr(1);
    return parts;
}

}  // namespace

bool IsCombiningMark(char16_t c) { return InRanges(tables::CombiningMarkRanges(), c); }
bool IsAboveMark(char16_t c) { return InRanges(tables::AboveMarkRanges(), c); }

char16_t SpacingFormOf(char16_t mark) {
    for (const auto& p : tables::SpacingPartners())
        if (p.mark == mark) return p.spacing;
    return 0;
}

char16_t CombiningFormOf(char16_t c) {
    for (const auto& p : tables::SpacingPartners())
        if (p.spacing == c && c != 0) return p.mark;
    return 0;
}

char16_t Compose(CharsetState& state, std::u16string_view pair, bool allowNew) {
    if (pair.size() != 2) return kNoCharacter;
    const char16_t base = pair[0], mark = pair[1];
    if (auto canonical = text::ComposePair(base, mark)) return *canonical;
    if (!allowNew) return kNoCharacter;
    for (const auto& c : tables::PrivateCombinations())
        if (c.base == base && c.mark == mark) return c.composed;
    std::u16string key(pair);
    if (auto found = state.dynamicCodes.find(key); found != state.dynamicCodes.end()) return found->second;
    // The list only grows; once the private range is used up, the mark is
    // dropped rather than running into codes that mean something else.
    size_t index = state.dynamicCombinations.size();
    if (index > size_t(kLastDynamicCombination - kFirstDynamicCombination)) return base;
    char16_t code = char16_t(kFirstDynamicCombination + index);
    state.dynamicCombinations.push_back(key);
    state.dynamicCodes.emplace(std::move(key), code);
    return code;
}

std::u16string Decompose(const CharsetState& state, char16_t code) {
    return DecomposeDepth(state, code, 0);
}

std::u16string DisplayForm(const CharsetState& state, std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c >= 0xE600 && c <= 0xE6FF)
            out.push_back(char16_t(0x2500 + (c & 0xFF)));
        else if (IsPrivateCombination(c))
            out += Decompose(state, c);
        else if (c != 0x200B)
            out.push_back(c);
    }
    return out;
}

}  // namespace qw::charset
