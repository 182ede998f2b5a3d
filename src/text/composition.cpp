#include "text/composition.h"

#include <algorithm>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/unorm2.h>

namespace qw::text {
namespace {

struct Tables {
    std::vector<CanonicalPair> byBase, byComposed;
};

// Built once, on first use, by asking for the raw (one-step) canonical
// decomposition of every 16-bit code: about a thousand pairs.
const Tables& BuildTables() {
    static const Tables tables = [] {
        Tables t;
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
        if (U_FAILURE(status)) return t;
        for (UChar32 c = 0; c <= 0xFFFF; ++c) {
            UChar parts[4];
            status = U_ZERO_ERROR;
            const int32_t n = unorm2_getRawDecomposition(nfd, c, parts, 4, &status);
            if (U_FAILURE(status) || n != 2 || U16_IS_SURROGATE(parts[0]) || U16_IS_SURROGATE(parts[1]))
                continue;
            if ((U_GET_GC_MASK(parts[1]) & U_GC_M_MASK) == 0) continue;
            t.byBase.push_back({char16_t(c), char16_t(parts[0]), char16_t(parts[1])});
        }
        t.byComposed = t.byBase;  // enumerated in code order
        std::sort(t.byBase.begin(), t.byBase.end(), [](const CanonicalPair& a, const CanonicalPair& b) {
            return a.base != b.base ? a.base < b.base : a.mark < b.mark;
        });
        return t;
    }();
    return tables;
}

}  // namespace

std::span<const CanonicalPair> CanonicalPairsByBase() { return BuildTables().byBase; }
std::span<const CanonicalPair> CanonicalPairsByComposed() { return BuildTables().byComposed; }

std::optional<char16_t> ComposePair(char32_t base, char32_t mark) {
    if (base > 0xFFFF || mark > 0xFFFF) return std::nullopt;
    const auto pairs = CanonicalPairsByBase();
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), std::pair{base, mark},
                                     [](const CanonicalPair& p, std::pair<char32_t, char32_t> key) {
                                         return p.base != key.first ? p.base < key.first : p.mark < key.second;
                                     });
    if (it == pairs.end() || it->base != base || it->mark != mark) return std::nullopt;
    return it->composed;
}

const CanonicalPair* DecomposePair(char32_t composed) {
    const auto pairs = CanonicalPairsByComposed();
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), composed,
                                     [](const CanonicalPair& p, char32_t v) { return p.composed < v; });
    return it != pairs.end() && it->composed == composed ? &*it : nullptr;
}

}  // namespace qw::text
