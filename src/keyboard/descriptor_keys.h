#pragma once
// The default keys of a terminal descriptor, as the keyboard's key table.
#include <vector>

#include "engine/descriptor.h"
#include "keyboard/host_sequence.h"

namespace qw::keyboard {

// The key code of a key the descriptors name.
KeyCode DefaultKeyCode(engine::DefaultKey key);

// The key forms of a terminal type's emulation family (engine::EmulationFamily).
KeyForms KeyFormsOf(uint8_t emulationFamily);

// The descriptor's default keys keyed by key code, for TerminalKeys::table.
std::vector<KeySequence> DescriptorKeys(const engine::TerminalDescriptor& descriptor);

}  // namespace qw::keyboard
