#include "keyboard/host_sequence.h"

namespace qw::keyboard {

namespace {
constexpr uint8_t ESC = 0x1B;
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
        std::vector<uint8_t> out(s->bytes, s->bytes + std::min<size_t>(s->length, sizeof s->bytes));
        if (out.size() == 3 && out[0] == ESC && out[1] == 'O' && out[2] < 'P' &&
            !terminal.applicationCursorKeys)
            out[1] = '[';
        return out;
    }
    const KeyboardLayout& layout = terminal.layout ? *terminal.layout : UsLayout();
    if (auto seq = XtermKeySequence(code, terminal.forms, terminal.altSendsEsc, layout)) return *seq;
    if (code == key::kShiftBackspace) return {0x7F};
    if (code >= 256 || code == 0) return {};
    return {static_cast<uint8_t>(code)};
}

}  // namespace qw::keyboard
