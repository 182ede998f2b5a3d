#include "keyboard/descriptor_keys.h"

#include <algorithm>

#include "engine/terminal_types.h"

namespace qw::keyboard {

KeyCode DefaultKeyCode(engine::DefaultKey key) {
    using engine::DefaultKey;
    switch (key) {
        case DefaultKey::Home: return key::kHome;
        case DefaultKey::Up: return key::kUp;
        case DefaultKey::Down: return key::kDown;
        case DefaultKey::Left: return key::kLeft;
        case DefaultKey::Right: return key::kRight;
        case DefaultKey::End: return key::kEnd;
        case DefaultKey::Delete: return key::kDel;
        case DefaultKey::PageUp: return key::kPgUp;
        case DefaultKey::PageDown: return key::kPgDn;
        case DefaultKey::Insert: return key::kIns;
        case DefaultKey::BackTab: return key::kBackTab;
        case DefaultKey::CtrlHome: return key::kCtrlHome;
        default: break;
    }
    const int f = static_cast<int>(key) - static_cast<int>(DefaultKey::F1);
    return f >= 0 && f < 10 ? static_cast<KeyCode>(key::kF1 + f) : 0;
}

KeyForms KeyFormsOf(uint8_t emulationFamily) {
    switch (emulationFamily) {
        case engine::kEmulationVt: return KeyForms::kXterm;
        case engine::kEmulationNative: return KeyForms::kNative;
        case engine::kEmulationLinux: return KeyForms::kLinux;
        case engine::kEmulationSco: return KeyForms::kSco;
        case engine::kEmulationAt386: return KeyForms::kAt386;
        default: return KeyForms::kNone;
    }
}

std::vector<KeySequence> DescriptorKeys(const engine::TerminalDescriptor& descriptor) {
    std::vector<KeySequence> out;
    for (const auto& k : descriptor.keys) {
        KeySequence s;
        s.code = DefaultKeyCode(k.key);
        if (s.code == 0) continue;
        s.length = static_cast<uint8_t>(std::min<size_t>(k.length, sizeof s.bytes));
        std::copy(k.bytes, k.bytes + s.length, s.bytes);
        out.push_back(s);
    }
    return out;
}

}  // namespace qw::keyboard
