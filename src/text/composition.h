#pragma once
// Canonical composition of one base character and one combining mark, from
// ICU's copy of the Unicode character database.
#include <optional>
#include <span>

namespace qw::text {

// A precomposed character whose canonical decomposition is exactly one base
// and one combining mark, all three within the 16-bit range. The
// decomposition is taken as the database gives it, so characters that
// normalization never composes (Devanagari QA, the Hebrew presentation
// forms, ...) are included: hosts send them, and a base with its mark must
// come back as the character the host meant.
struct CanonicalPair {
    char16_t composed;
    char16_t base;
    char16_t mark;
};

// Every such pair, ordered by (base, mark), and the same again by composed code.
std::span<const CanonicalPair> CanonicalPairsByBase();
std::span<const CanonicalPair> CanonicalPairsByComposed();

// The precomposed character for a base and a mark, when there is one.
std::optional<char16_t> ComposePair(char32_t base, char32_t mark);
// The base and mark a precomposed character stands for.
const CanonicalPair* DecomposePair(char32_t composed);

}  // namespace qw::text
