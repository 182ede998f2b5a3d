#pragma once
// The value syntax of the print markup: lengths with their units, colours,
// paper names, character entities and tags.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw::print {

// A length: an optional sign, digits with an optional decimal point, and an
// optional unit (in, mm, cm, pt, px, em, ex, li, %). The result is in target
// units, of which there are `perInch` to the inch; a bare number (and px,
// em, ex) is one target unit, "li" is `lineUnits` target units. A leading
// sign makes the value relative to `current`; with "%" a plus sign
// multiplies `current` by 1 + n/100, a minus sign by 1 - n/100, and no sign
// by n/100. Nullopt when the text is no length.
std::optional<double> ParseLength(std::string_view text, double current, double perInch, double lineUnits = 0);
// A plain number: an optional sign and digits.
std::optional<int> ParseNumber(std::string_view text);

// "#RRGGBB", "GREY" or "GRAY" with a percentage (default 75), or an HTML
// colour name; anything else is white. 0xRRGGBB.
uint32_t ParseColour(std::string_view text);

// A paper size code from a number or one of the names LETTER ... QUARTO
// (codes 1 to 15); nullopt for anything else.
std::optional<int> ParsePaper(std::string_view text);

// The character an entity name stands for (HTML 4.01 names, plus "Euro");
// a numeric reference "#233", "#D233", "#XE9" or "#HE9". Case matters for
// names, not for the letters of numeric forms.
std::optional<char32_t> EntityCharacter(std::string_view name);

// An entity is "&", at most kMaxEntity characters without a blank, and ";".
inline constexpr std::size_t kMaxEntity = 32;
// The length of the entity at text[0] == '&' up to and including its ";",
// or 0 when none ends there in time (it is then printed as written).
std::size_t EntityLength(std::u16string_view text);

// The name ends with one of the extensions (".PCL"), without regard to case.
bool HasExtension(std::string_view name, std::initializer_list<std::string_view> extensions);

struct Tag {
    std::string name;      // upper case, without the "/" of a closing tag
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> attributes;  // names upper case, values unquoted
    const std::string* Find(std::string_view attribute) const;
};

// A META tag whose CONTENT holds "CHARSET=UTF-8" (any case, blanks
// ignored): the text after it is UTF-8.
bool SelectsUtf8(const Tag& tag);
// The length of the META tag at text[0] == '<', 0 when there is none there
// (another tag, or one not ended in the text).
std::size_t MetaTagLength(std::u16string_view text);

// A tag may be no longer than this; a "<" without its ">" in time is text.
inline constexpr std::size_t kMaxTag = 4096;
// Reads the tag at text[0] == '<'; its length through ">" in `length`.
// Nullopt when it is no tag (no name, or no ">" in time).
std::optional<Tag> ParseTag(std::u16string_view text, std::size_t* length);

}  // namespace qw::print
