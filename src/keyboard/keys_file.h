#pragma once
// Keys files (.kys): reading, merging and saving the user layer of the key map.
//
// Two formats share the extension. A file whose first byte is not 0x00 is
// text: one definition per line, the first character naming the key and the
// rest of the line (at most 255 characters) its data, with bytes 0x80-0xFF
// standing for extended keys. A file starting with 0x00 is binary: the header
// 0x00, version (1 or 2), then records of key code (16 bits little-endian),
// length (16 bits little-endian), a text flag (version 2 only) and the data.
// SAVE always writes version 2 with the user layer only.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "keyboard/key_map.h"

namespace qw::keyboard {

inline constexpr char kDefaultKeysFileName[] = "quill.kys";
inline constexpr char kUnableToReadKeyfile[] = "UNABLE TO READ KEYFILE: ";
inline constexpr char kDiskOrDirectoryFull[] = "DISK OR DIRECTORY FULL";

// Applies the definitions of a keys file's bytes to `map` (user layer; a
// binary record of length 0 deletes the key). Returns false for a bad binary
// version, a truncated record or an over-long definition; `map` may then hold
// part of the file, so callers parse into a copy.
bool ApplyKeysFile(std::span<const uint8_t> bytes, KeyMap& map);

// The binary (version 2) form of the user layer, in key-map order.
std::vector<uint8_t> SerializeKeysFile(const KeyMap& map);

// READ (replace = true) and MERGE (replace = false) of the file at `path`
// (looked up case-insensitively when the exact name is absent). The file is
// parsed into a new map that replaces `map` only when the whole file was good,
// so a bad file loses nothing. READ makes `path` the current keys-file name
// and clears keysChanged; on failure everything is left as it was.
bool LoadKeysFile(KeyMap& map, std::string& currentName, const std::string& path, bool replace);

// SAVE: `name` (when not empty) becomes the current name; with no name at all
// "quill.kys" is used and becomes current. A name without a folder is saved
// in `folder` when one is given (the current name then carries it), not in
// the current folder. Writes atomically; on success clears keysChanged. On
// failure keysChanged stays set.
bool SaveKeysFile(KeyMap& map, std::string& currentName, const std::string& name, const std::string& folder = {});

}  // namespace qw::keyboard
