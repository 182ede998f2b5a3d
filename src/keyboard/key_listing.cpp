#include "keyboard/key_listing.h"

#include "text/utf8.h"

namespace qw::keyboard {

namespace {

constexpr size_t kLabelWidth = 5;  // the text starts in column 6

void Append(ListingLine& line, const std::string& text, bool highlighted) {
    if (!line.empty() && line.back().highlighted == highlighted) {
        line.back().text += text;
    } else {
        line.push_back({text, highlighted});
    }
}

ListingLine Labelled(KeyCode code, const KeyboardLayout& layout, ListingLine body) {
    std::string label = KeyLabel(code, layout);
    if (label.size() < kLabelWidth) label.resize(kLabelWidth, ' ');
    ListingLine line{{label + " ", false}};
    for (auto& s : body) Append(line, s.text, s.highlighted);
    return line;
}

void AppendByte(ListingLine& line, uint8_t b, const KeyboardLayout& layout) {
    if (b < 32 || b == 127) {
        Append(line, b == 127 ? "Del" : NameOf(b, layout), true);
    } else if (b < 128) {
        Append(line, std::string(1, static_cast<char>(b)), false);
    } else {
        // A byte standing for itself: shown as its Latin-1 character.
        std::string s;
        text::AppendUtf8(s, b);
        Append(line, s, false);
    }
}

}  // namespace

std::string KeyLabel(KeyCode code, const KeyboardLayout& layout) {
    if (code > 32 && code < 127) return std::string(1, static_cast<char>(code));
    if (code == 32) return "Spc";
    return NameOf(code, layout);
}

ListingLine FormatDefinition(const KeyDefinition& def, const KeyboardLayout& layout) {
    ListingLine line;
    const auto& d = def.data;
    for (size_t i = 0; i < d.size(); ++i) {
        const uint8_t b = d[i];
        if (b == 0x00 && i + 1 < d.size()) {
            Append(line, NameOf(static_cast<KeyCode>(256 + d[++i]), layout), true);
            continue;
        }
        char32_t c = 0;
        if (b >= 0x80 && def.text && text::DecodeUtf8At(d, i, c)) {
            const size_t n = text::Utf8SequenceLength(b);
            Append(line, std::string(d.begin() + i, d.begin() + i + n), false);
            i += n - 1;
            continue;
        }
        AppendByte(line, b, layout);
    }
    return line;
}

std::vector<ListingLine> ListKeys(const TerminalKeys& terminal, const KeyMap& map,
                                  const KeyboardLayout& layout) {
    std::vector<ListingLine> out;
    out.push_back({{kSystemKeysHeading, false}});
    for (const auto& s : terminal.table) {
        ListingLine body;
        for (size_t i = 0; i < s.length && i < sizeof s.bytes; ++i) AppendByte(body, s.bytes[i], layout);
        out.push_back(Labelled(s.code, layout, body));
    }
    out.push_back({{kUserKeysHeading, false}});
    for (const auto& d : map.entries) out.push_back(Labelled(d.code, layout, FormatDefinition(d, layout)));
    return out;
}

}  // namespace qw::keyboard
