#pragma once
// The key map: the definitions of keys, in two layers. The user layer holds
// what keys files, DEFINE, RECORD and the key editor put there (and is what
// SAVE writes); the host layer holds what the emulation installs when the
// host programs a key (never saved, and replayed as literal bytes).
//
// Entries are kept in key-map order: character keys by code, then the
// extended keys of OrderedKeys() by position, then any other code. A new
// entry goes in front of the first entry that sorts at or after it, so of
// two entries for the same key (one per layer) the newer comes first, and a
// lookup takes the first entry with the code, whatever its layer.
#include <cstdint>
#include <span>
#include <vector>

#include "keyboard/key_codes.h"

namespace qw::keyboard {

enum class KeyLayer : uint16_t { kUser = 0, kHost = 1 };

// Longest definition an entry can hold (an entry needs length + 15 < 65520).
constexpr size_t kMaxDefinitionLength = 65504;

struct KeyDefinition {
    KeyCode code = 0;
    KeyLayer layer = KeyLayer::kUser;
    bool text = false;  // bytes 0x80-0xFF are UTF-8 sequences, one character each
    std::vector<uint8_t> data;
};

struct KeyMap {
    std::vector<KeyDefinition> entries;  // in key-map order
    bool keysChanged = false;            // a user-layer entry changed its bytes
};

// Position of a code in key-map order.
unsigned KeySortValue(KeyCode code);

// Sets, replaces or (with empty bytes) deletes the definition of (code,
// layer). Defining a key with exactly its current bytes changes nothing.
// User-layer changes set keysChanged. Fails only when the definition is
// longer than kMaxDefinitionLength; the map is then unchanged.
bool Define(KeyMap& map, KeyCode code, std::span<const uint8_t> bytes, bool text, KeyLayer layer);

bool IsDefined(const KeyMap& map, KeyCode code);
// The first entry in map order with this code, or nullptr.
const KeyDefinition* Fetch(const KeyMap& map, KeyCode code);

// Removes every host-layer entry (the host reset its programmable keys).
void ClearHostLayer(KeyMap& map);

}  // namespace qw::keyboard
