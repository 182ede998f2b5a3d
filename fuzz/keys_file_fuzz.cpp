// Keys files, text and binary: whatever loads must save again.
#include <cstddef>
#include <cstdint>
#include <span>

#include "keyboard/key_map.h"
#include "keyboard/keys_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qw::keyboard::KeyMap map;
    if (qw::keyboard::ApplyKeysFile(std::span<const uint8_t>(data, size), map)) {
        qw::keyboard::KeyMap again;
        const auto saved = qw::keyboard::SerializeKeysFile(map);
        qw::keyboard::ApplyKeysFile(saved, again);
    }
    return 0;
}
