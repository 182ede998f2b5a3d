#include "keyboard/keys_file.h"

#include "platform/files.h"

namespace qw::keyboard {

namespace {

// Text-format key characters: the high bytes that name the extended keys the
// PC BIOS had no single-byte scan code for.
KeyCode TextKeyCode(uint8_t b) {
    if (b == 0x00) return 26;
    if (b == 0xAA) return key::kCtrlDel;
    if (b >= 0xB3 && b <= 0xBA) return static_cast<KeyCode>(key::kF11 + (b - 0xB3));  // F11, F12 and their variants
    if (b == 0xF2) return key::kAltDel;
    if (b == 0xFE) return key::kCtrlPgUp;
    if (b >= 0x80) return b + 128;
    return b;
}

bool ApplyTextFile(std::span<const uint8_t> bytes, KeyMap& map) {
    size_t i = 0;
    while (i < bytes.size()) {
        size_t end = i;
        // Ctrl-Z ends a text file; that is why a NUL in the data stands for 26.
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != 0x1A)
            ++end;
        if (end > i) {
            const KeyCode code = TextKeyCode(bytes[i]);
            std::vector<uint8_t> data;
            for (size_t k = i + 1; k < end && k <= i + 255; ++k) {
                const uint8_t c = bytes[k];
                if (c == 0x00) {
                    data.push_back(26);
                } else if (c >= 0x80) {
                    data.push_back(0x00);
                    data.push_back(static_cast<uint8_t>(c - 128));
                } else {
                    data.push_back(c);
                }
            }
            Define(map, code, data, false, KeyLayer::kUser);
        }
        if (end >= bytes.size() || bytes[end] == 0x1A) break;
        // CR, LF or CR LF end a line.
        i = end + 1;
        if (bytes[end] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
    }
    return true;
}

bool ApplyBinaryFile(std::span<const uint8_t> bytes, KeyMap& map) {
    if (bytes.size() < 2) return false;
    const uint8_t version = bytes[1];
    if (version != 1 && version != 2) return false;
    const size_t head = version == 2 ? 5 : 4;
    size_t i = 2;
    while (i < bytes.size()) {
        if (bytes.size() - i < head) return false;
        const KeyCode code = static_cast<KeyCode>(bytes[i] | bytes[i + 1] << 8);
        const size_t length = bytes[i + 2] | bytes[i + 3] << 8;
        const bool text = version == 2 && bytes[i + 4] != 0;
        i += head;
        if (bytes.size() - i < length) return false;
        if (!Define(map, code, bytes.subspan(i, length), text, KeyLayer::kUser)) return false;
        i += length;
    }
    return true;
}

void PutWord(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8 & 0xFF));
}

}  // namespace

bool ApplyKeysFile(std::span<const uint8_t> bytes, KeyMap& map) {
    if (bytes.empty()) return true;
    return bytes[0] == 0x00 ? ApplyBinaryFile(bytes, map) : ApplyTextFile(bytes, map);
}

std::vector<uint8_t> SerializeKeysFile(const KeyMap& map) {
    std::vector<uint8_t> out = {0x00, 0x02};
    for (const auto& d : map.entries) {
        if (d.layer != KeyLayer::kUser) continue;
        PutWord(out, d.code);
        PutWord(out, static_cast<unsigned>(d.data.size()));
        out.push_back(d.text ? 1 : 0);
        out.insert(out.end(), d.data.begin(), d.data.end());
    }
    return out;
}

bool LoadKeysFile(KeyMap& map, std::string& currentName, const std::string& path, bool replace) {
    if (path.empty()) return false;
    const auto found = platform::FindFile(path);
    if (!found) return false;
    const auto bytes = platform::ReadFile(*found);
    if (!bytes) return false;
    KeyMap next;
    if (!replace) next = map;
    if (!ApplyKeysFile(*bytes, next)) return false;
    if (replace) {
        next.keysChanged = false;
        currentName = path;
    }
    map = std::move(next);
    return true;
}

bool SaveKeysFile(KeyMap& map, std::string& currentName, const std::string& name, const std::string& folder) {
    if (!name.empty()) currentName = name;
    if (currentName.empty()) currentName = kDefaultKeysFileName;
    if (!folder.empty() && platform::NormalizeSeparators(currentName).find('/') == std::string::npos)
        currentName = platform::JoinPath(folder, currentName);
    const std::string target =
        platform::FindFile(currentName).value_or(platform::NormalizeSeparators(currentName));
    if (!platform::WriteFileAtomic(target, SerializeKeysFile(map))) return false;
    map.keysChanged = false;
    return true;
}

}  // namespace qw::keyboard
