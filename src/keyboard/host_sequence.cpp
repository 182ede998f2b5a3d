#include "keyboard/host_sequence.h"

namespace qw::keyboard {

namespace {

constexpr uint8_t ESC = 0x1B;

KeySequence Seq(KeyCode code, std::initializer_list<uint8_t> bytes) {
    KeySequence s;
    s.code = code;
    for (uint8_t b : bytes) s.bytes[s.length++] = b;
    return s;
}

}  // namespace

const KeySequence* FindKeySequence(const TerminalKeys& terminal, KeyCode code) {
    for (const auto& s : terminal.table)
        if (s.code == code) return &s;
    return nullptr;
}

bool InKeyTable(const TerminalKeys& terminal, KeyCode code) {
    return FindKeySequence(terminal, code) != nullptr ||
           (Normalize(code) != code && FindKeySequence(terminal, Normalize(code)) != nullptr);
}

std::vector<uint8_t> HostSequence(const TerminalKeys& terminal, KeyCode code) {
    if (code == key::kBackspace) return {terminal.backspace};
    if (code == key::kCtrlSpace) return {0x00};
    const KeySequence* s = FindKeySequence(terminal, code);
    if (!s && Normalize(code) != code) {
        const KeyCode generic = Normalize(code);
        s = FindKeySequence(terminal, generic);
        if (!s) return HostSequence(terminal, generic);
    }
    if (s) {
        std::vector<uint8_t> out(s->bytes, s->bytes + std::min<size_t>(s->length, 5));
        if (out.size() == 3 && out[0] == ESC && out[1] == 'O' && out[2] < 'P' &&
            !terminal.applicationCursorKeys)
            out[1] = '[';
        return out;
    }
    if (code == key::kShiftBackspace) return {0x7F};
    if (code >= 256 || code == 0) return {};
    return {static_cast<uint8_t>(code)};
}

std::span<const KeySequence> Vt220DefaultKeys() {
    static const KeySequence keys[] = {
        Seq(key::kHome, {ESC, '[', '1', '~'}), Seq(key::kUp, {ESC, 'O', 'A'}),
        Seq(key::kDown, {ESC, 'O', 'B'}),      Seq(key::kRight, {ESC, 'O', 'C'}),
        Seq(key::kLeft, {ESC, 'O', 'D'}),      Seq(key::kEnd, {ESC, '[', '4', '~'}),
        Seq(key::kDel, {0x7F}),                Seq(key::kPgUp, {ESC, '[', '5', '~'}),
        Seq(key::kPgDn, {ESC, '[', '6', '~'}), Seq(key::kIns, {ESC, '[', '2', '~'}),
        Seq(315, {ESC, 'O', 'P'}),             Seq(316, {ESC, 'O', 'Q'}),
        Seq(317, {ESC, 'O', 'R'}),             Seq(318, {ESC, 'O', 'S'}),
        Seq(319, {ESC, 'O', 'T'}),             Seq(320, {ESC, '[', '1', '7', '~'}),
        Seq(321, {ESC, '[', '1', '8', '~'}),   Seq(322, {ESC, '[', '1', '9', '~'}),
        Seq(323, {ESC, '[', '2', '0', '~'}),   Seq(324, {ESC, '[', '2', '1', '~'}),
    };
    return keys;
}

}  // namespace qw::keyboard
