#pragma once
// The character information box: what the character under the mouse is,
// by its code and its name, where it stands and what draws it. Names come
// from "unicode.dat" beside the program or, without it, from the Unicode
// data the system ships (UnicodeData.txt).
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qw::settings {

class CharacterNames {
public:
    // "unicode.dat": "#" comments; a line whose first byte is 0x80 or above
    // makes that byte stand for the rest of the line; other lines are a
    // hexadecimal code, ";" and the name, where each such byte stands for
    // its text and a blank.
    void LoadUnicodeDat(std::string_view text);
    // UnicodeData.txt: code;name;...; a "<control>" takes its old name
    // (field 10); "<..., First>"/"<..., Last>" pairs name a range.
    void LoadUnicodeData(std::string_view text);
    // The name, or empty when none is known.
    std::string Name(char32_t code) const;
    bool Empty() const { return names_.empty() && ranges_.empty(); }

private:
    struct Range {
        char32_t first, last;
        std::string name;  // "CJK UNIFIED IDEOGRAPH": the code follows it
    };
    std::unordered_map<char32_t, std::string> names_;
    std::vector<Range> ranges_;
};

struct CharacterFacts {
    char32_t code = 0;              // what the cell holds
    std::u32string components;      // a composed character's parts (empty otherwise)
    std::string sequence;           // "UTF8 sequence (hex): E4 B8 AD", empty when the set is single-byte
    int line = 1, position = 1;
    std::string font;               // the screen font's name; empty: the internal bitmap
};

std::vector<std::string> CharacterInfoLines(const CharacterFacts& facts, const CharacterNames& names);

}  // namespace qw::settings
