#pragma once
// The VT220 terminal type's default keys, from its descriptor; shared by the
// keyboard's unit and end-to-end tests.
#include <span>
#include <vector>

#include "engine/descriptor.h"
#include "keyboard/descriptor_keys.h"

namespace qw::keyboard::testing {

inline std::span<const KeySequence> Vt220Keys() {
    static const std::vector<KeySequence> keys = DescriptorKeys(*engine::FindDescriptor("VT220"));
    return keys;
}

}  // namespace qw::keyboard::testing
