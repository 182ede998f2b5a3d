#include "text/lines.h"
#include "settings/character_info.h"

#include <charconv>
#include <cstdio>

namespace qw::settings {

namespace {

bool Hex(std::string_view s, char32_t& out) {
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || p != s.data() + s.size() || v > 0x10FFFF) return false;
    out = char32_t(v);
    return true;
}

std::string Field(std::string_view line, int index) {
    for (int i = 0; i < index; ++i) {
        size_t semi = line.find(';');
        if (semi == std::string_view::npos) return {};
        line.remove_prefix(semi + 1);
    }
    return std::string(line.substr(0, line.find(';')));
}

std::string HexCode(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(c));
    return buf;
}

}  // namespace

void CharacterNames::LoadUnicodeDat(std::string_view text) {
    std::string abbreviations[128];
    for (std::string_view line : text::Lines(text)) {
        if (line.empty() || line[0] == '#') continue;
        const auto lead = uint8_t(line[0]);
        if (lead >= 0x80) {
            abbreviations[lead - 0x80] = std::string(line.substr(1));
            continue;
        }
        const size_t semi = line.find(';');
        char32_t code;
        if (semi == std::string_view::npos || !Hex(line.substr(0, semi), code)) continue;
        std::string name;
        for (char ch : line.substr(semi + 1)) {
            const auto b = uint8_t(ch);
            if (b >= 0x80) name += abbreviations[b - 0x80] + " ";
            else name += ch;
        }
        while (!name.empty() && name.back() == ' ') name.pop_back();
        names_.emplace(code, std::move(name));  // the first line for a code holds
    }
}

void CharacterNames::LoadUnicodeData(std::string_view text) {
    char32_t rangeStart = 0;
    for (std::string_view line : text::Lines(text)) {
        char32_t code;
        if (!Hex(line.substr(0, line.find(';')), code)) continue;
        std::string name = Field(line, 1);
        if (name == "<control>") {
            name = Field(line, 10);
        } else if (name.size() > 2 && name.front() == '<') {
            const size_t comma = name.find(", ");
            const std::string label = name.substr(1, comma - 1);
            if (name.ends_with("First>")) {
                rangeStart = code;
                continue;
            }
            if (name.ends_with("Last>")) {
                std::string upper;
                for (char ch : label) upper += char(std::toupper(uint8_t(ch)));
                ranges_.push_back({rangeStart, code, upper});
                continue;
            }
        }
        if (!name.empty()) names_.emplace(code, std::move(name));
    }
}

std::string CharacterNames::Name(char32_t code) const {
    if (auto it = names_.find(code); it != names_.end()) return it->second;
    for (const Range& r : ranges_)
        if (code >= r.first && code <= r.last)
            return r.name.starts_with("CJK IDEOGRAPH") ? "CJK UNIFIED IDEOGRAPH-" + HexCode(code)
                                                       : r.name + "-" + HexCode(code);
    return {};
}

std::vector<std::string> CharacterInfoLines(const CharacterFacts& f, const CharacterNames& names) {
    std::vector<std::string> lines;
    // The line-drawing range stands for the box-drawing characters.
    const char32_t code = f.code >= 0xE600 && f.code <= 0xE6FF ? 0x2500 + (f.code & 0xFF) : f.code;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Unicode = %X (hex), %u (decimal) ", unsigned(code), unsigned(code));
    lines.emplace_back(buf);
    if (!f.components.empty()) {
        std::string parts = "Unicode (hex) = ";
        for (size_t i = 0; i < f.components.size(); ++i) {
            if (i) parts += ", ";
            parts += HexCode(f.components[i]);
            if (auto n = names.Name(f.components[i]); !n.empty()) parts += " " + n;
        }
        lines.push_back(parts);
    } else if (auto n = names.Name(code); !n.empty()) {
        lines.push_back(n);
    }
    if (!f.sequence.empty()) lines.push_back(f.sequence);
    lines.push_back("Line " + std::to_string(f.line) + ", position " + std::to_string(f.position));
    lines.push_back(f.font.empty() ? std::string("Displayed in internal bitmap") : "Displayed in " + f.font);
    return lines;
}

}  // namespace qw::settings
