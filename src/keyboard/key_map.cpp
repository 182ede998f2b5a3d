#include "keyboard/key_map.h"

#include <algorithm>

namespace qw::keyboard {

unsigned KeySortValue(KeyCode code) {
    if (code < 256) return code;
    const int index = OrderedKeyIndex(code);
    if (index >= 0) return 256 + static_cast<unsigned>(index);
    return code + 4096u;
}

bool Define(KeyMap& map, KeyCode code, std::span<const uint8_t> bytes, bool text, KeyLayer layer) {
    if (bytes.size() > kMaxDefinitionLength) return false;
    auto& e = map.entries;
    auto old = std::find_if(e.begin(), e.end(),
                            [&](const KeyDefinition& d) { return d.code == code && d.layer == layer; });
    if (old != e.end()) {
        if (std::equal(old->data.begin(), old->data.end(), bytes.begin(), bytes.end())) return true;
        e.erase(old);
        if (layer == KeyLayer::kUser) map.keysChanged = true;
    }
    if (bytes.empty()) return true;
    const unsigned sort = KeySortValue(code);
    auto at = std::find_if(e.begin(), e.end(),
                           [&](const KeyDefinition& d) { return KeySortValue(d.code) >= sort; });
    e.insert(at, KeyDefinition{code, layer, text, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    if (layer == KeyLayer::kUser) map.keysChanged = true;
    return true;
}

const KeyDefinition* Fetch(const KeyMap& map, KeyCode code) {
    for (const auto& d : map.entries)
        if (d.code == code) return &d;
    return nullptr;
}

bool IsDefined(const KeyMap& map, KeyCode code) { return Fetch(map, code) != nullptr; }

void ClearHostLayer(KeyMap& map) {
    std::erase_if(map.entries, [](const KeyDefinition& d) { return d.layer == KeyLayer::kHost; });
}

}  // namespace qw::keyboard
