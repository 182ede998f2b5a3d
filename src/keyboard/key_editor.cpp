#include "keyboard/key_editor.h"

#include "keyboard/key_event.h"
#include "text/case.h"
#include "text/utf8.h"

namespace qw::keyboard {

namespace {

constexpr char32_t kCommandStart = 0xAB;  // «
constexpr char32_t kNestedEnd = 0xBB;     // »

std::u32string Ascii(const std::string& s) { return std::u32string(s.begin(), s.end()); }

std::string Label(KeyCode code, const KeyboardLayout& layout) {
    if (code >= 32 && code < 127) return std::string(1, static_cast<char>(code));
    return "<" + NameOf(code, layout) + ">";
}

// Step 1: bytes to text.
std::u32string BytesToText(std::span<const uint8_t> d, bool text, const KeyboardLayout& layout) {
    std::u32string t;
    for (size_t i = 0; i < d.size(); ++i) {
        const uint8_t b = d[i];
        if (b == 0x00 && i + 1 < d.size()) {
            const KeyCode code = static_cast<KeyCode>(256 + d[++i]);
            if (code == key::kF6) {
                t.push_back(kCommandStart);
            } else {
                t += Ascii("<" + NameOf(code, layout) + ">");
            }
        } else if (b == '<') {
            t += U"<<>";
        } else if ((b >= 32 && b < 127) || b == '\r' || b == '\n') {
            t.push_back(b);
        } else if (b < 32 || b == 127) {
            t += Ascii("<" + NameOf(b, layout) + ">");
        } else if (char32_t c = 0; text && text::DecodeUtf8At(d, i, c)) {
            t.push_back(c);
            i += text::Utf8SequenceLength(b) - 1;
        } else {
            t.push_back(b);  // an 8-bit character, as Latin-1
        }
    }
    return t;
}

void FlushText(std::u32string& text, std::vector<std::u32string>& lines) {
    if (text.empty()) return;
    if (text.back() == U'|') {
        text.pop_back();
        lines.push_back(U"send \"" + text + U"\"|");
    } else {
        lines.push_back(U"send/n \"" + text + U"\"|");
    }
    text.clear();
}

}  // namespace

std::vector<KeyEditorEntry> KeyEditorList(const KeyMap& map, bool allKeys, const KeyboardLayout& layout) {
    std::vector<KeyEditorEntry> out;
    if (allKeys) out.push_back({kUserKeysSeparator, 0});
    KeyCode last = 0;
    for (const auto& d : map.entries) {
        if (d.code == last) continue;  // one line per key, whatever its layers
        last = d.code;
        out.push_back({Label(d.code, layout), d.code});
    }
    if (!allKeys) return out;
    out.push_back({kAvailableKeysSeparator, 0});
    for (KeyCode c = 33; c <= 126; ++c) out.push_back({std::string(1, static_cast<char>(c)), c});
    for (unsigned scan = kScanDigit1; scan < kScanDigit1 + 10; ++scan) {
        const KeyCode code = AltKeyCode(scan);  // Alt-1 .. Alt-0
        const char digit = scan == 11 ? '0' : static_cast<char>('0' + scan - 1);
        out.push_back({std::string("<alt") + digit + ">", code});
    }
    for (KeyCode c = 1; c <= 31; ++c) out.push_back({Label(c, layout), c});
    for (KeyCode c : OrderedKeys()) out.push_back({Label(c, layout), c});
    return out;
}

std::string DefinitionToScript(std::span<const uint8_t> data, bool text, const KeyboardLayout& layout) {
    const std::u32string t = BytesToText(data, text, layout);
    std::vector<std::u32string> lines;
    std::u32string pending;
    for (size_t i = 0; i < t.size(); ++i) {
        const char32_t c = t[i];
        if (c == U'~' && i + 1 < t.size()) {
            pending += t.substr(i, 2);
            ++i;
        } else if (c == kCommandStart) {
            FlushText(pending, lines);
            std::u32string command;
            int depth = 1;
            bool quoted = false;
            size_t j = i + 1;
            for (; j < t.size(); ++j) {
                const char32_t x = t[j];
                if (x == U'~' && j + 1 < t.size()) {
                    command += t.substr(j++, 2);
                } else if (x == U'"') {
                    quoted = !quoted;
                    command.push_back(x);
                } else if (x == kCommandStart) {
                    ++depth;
                    command.push_back(x);
                } else if (x == U'|') {
                    if (depth == 1) break;
                    if (!quoted) --depth;
                    command.push_back(kNestedEnd);
                } else {
                    command.push_back(x);
                }
            }
            lines.push_back(command);
            i = j;
        } else if (c == U'|') {
            pending.push_back(c);
            FlushText(pending, lines);
        } else if (c == U'{') {
            FlushText(pending, lines);
            const size_t close = t.find(U'}', i);
            const size_t end = close == std::u32string::npos ? t.size() : close + 1;
            lines.push_back(t.substr(i, end - i));
            i = end - 1;
        } else if (c == U'#') {
            FlushText(pending, lines);
            lines.push_back(U"#");
        } else {
            pending.push_back(c);
        }
    }
    FlushText(pending, lines);
    std::string out;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k) out += '\n';
        out += text::Utf8(lines[k]);
    }
    return out;
}

std::vector<uint8_t> ScriptToDefinition(const std::string& script, const KeyboardLayout& layout) {
    const std::u32string s = text::DecodeUtf8(script, true);
    std::vector<std::u32string> lines;
    std::u32string line;
    for (char32_t c : s) {
        if (c == U'\r' || c == U'\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) lines.push_back(line);

    std::vector<uint8_t> out;
    auto put = [&](char32_t c) {
        std::string u;
        text::AppendUtf8(u, c);
        out.insert(out.end(), u.begin(), u.end());
    };
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::u32string& l = lines[k];
        // A pause and a local action are statements of the definition itself;
        // every other line is an embedded command ending with its Return.
        const bool statement = l == U"#" || l.front() == U'{';
        const bool command = !statement && l.front() != kCommandStart && (k > 0 || s.size() > 1);
        if (command) {
            out.push_back(0x00);
            out.push_back(0x40);
        }
        for (size_t i = 0; i < l.size(); ++i) {
            const char32_t c = l[i];
            if (c == U'~' && i + 1 < l.size()) {
                put(c);
                put(l[++i]);
            } else if (c == kCommandStart) {
                out.push_back(0x00);
                out.push_back(0x40);
            } else if (c == kNestedEnd) {
                out.push_back('|');
            } else if (c == U'<') {
                const size_t close = l.find(U'>', i + 1);
                std::string name;
                bool ascii = close != std::u32string::npos;
                for (size_t j = i + 1; ascii && j < close; ++j) {
                    ascii = l[j] < 0x80;
                    name += static_cast<char>(l[j]);
                }
                KeyCode code = 0;
                if (ascii) {
                    const std::string upper = text::AsciiUpper(name);
                    if (name == "<") code = '<';
                    else if (upper == "TAB") code = key::kTab;
                    else if (upper == "ESC") code = key::kEsc;
                    else code = CodeOf(name, layout);
                }
                if (code == 0) {
                    out.push_back('<');
                    continue;
                }
                if (code < 256) {
                    out.push_back(static_cast<uint8_t>(code));
                } else {
                    out.push_back(0x00);
                    out.push_back(static_cast<uint8_t>(code - 256));
                }
                i = close;
            } else {
                put(c);
            }
        }
        if (command && (out.empty() || out.back() != '|')) out.push_back('|');
    }
    if (!out.empty() && out.back() != '|') out.push_back('|');
    return out;
}

std::string KeyBoxSelection(const KeyEvent& ev, const KeyboardLayout& layout) {
    KeyTranslator tr;
    TranslateKeyEvent(tr, ev);
    const auto code = ReadKey(tr);
    // A character outside ASCII is more than one key word: not a key of its own.
    if (!code || (*code >= 128 && *code < 256)) return {};
    return Label(*code, layout);
}

std::string KeyEditorButtonText(std::string_view button, bool ctrl, bool shift) {
    struct Button {
        const char* caption;
        const char* plain;
        const char* withCtrl;
        const char* withCtrlShift;
    };
    static const Button kButtons[] = {
        {"Ins", "<Ins>", "<^Ins>", "<aIns>"},    {"Del", "<Del>", "<^Del>", "<aDel>"},
        {"Home", "<Home>", "<^Hom>", "<aHom>"},  {"End", "<End>", "<^End>", "<aEnd>"},
        {"PgUp", "<PgUp>", "<^Pup>", "<aPUp>"},  {"PgDn", "<PgDn>", "<^Pdn>", "<aPDn>"},
        {"Up", "<Up>", "<^Up>", "<aUp>"},        {"Down", "<Down>", "<^Dn>", "<aDwn>"},
        {"Left", "<Left>", "<^Lt>", "<aLft>"},   {"Right", "<Rt>", "<^Rt>", "<aRit>"},
        {"Tab", "<Tab>", "<^Tab>", "<aTab>"},    {"BTab", "<Btab>", nullptr, nullptr},
        {"Esc", "<Esc>", nullptr, nullptr},      {"Bksp", "<Bs>", nullptr, nullptr},
        {"NumLk", "<nLok>", nullptr, nullptr},
    };
    for (const auto& b : kButtons) {
        if (button != b.caption) continue;
        if (b.caption == std::string_view("Tab") && shift && !ctrl) return "<BTab>";
        if (b.caption == std::string_view("Bksp") && shift) return "<sBs>";
        if (ctrl && shift && b.withCtrlShift) return b.withCtrlShift;
        if (ctrl && b.withCtrl) return b.withCtrl;
        return b.plain;
    }
    if (button == "&Begin embedded command") return "\xc2\xab";
    if (button == "&End embedded command") return "\xc2\xbb";
    return {};
}

}  // namespace qw::keyboard

namespace qw::keyboard {

std::string DefineQuestionText(const KeyMap& map, KeyCode code) {
    const KeyDefinition* d = Fetch(map, code);
    return " " + (d ? std::string(d->data.begin(), d->data.end()) : std::string());
}

DefineResult DefineFromCommand(KeyMap& map, std::string_view line, KeyCode extendedKey) {
    constexpr size_t kKeyAt = 7;  // after "DEFINE "
    if (line.size() < kKeyAt + (extendedKey ? 0 : 1)) return DefineResult::kInvalid;
    KeyCode code = extendedKey;
    size_t textAt = kKeyAt;
    if (!code) {
        code = static_cast<uint8_t>(line[kKeyAt]);
        textAt = kKeyAt + 1;
    }
    if (code == 0) return DefineResult::kInvalid;
    if (textAt < line.size() && line[textAt] == ' ') ++textAt;
    const std::string_view text = line.substr(std::min(textAt, line.size()));
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (!Define(map, code, std::span<const uint8_t>(bytes, text.size()), true, KeyLayer::kUser))
        return DefineResult::kNoMemory;
    return DefineResult::kDefined;
}

}  // namespace qw::keyboard
