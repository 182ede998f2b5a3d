#include "keyboard/key_files_state.h"

#include "keyboard/keys_file.h"
#include "platform/files.h"

namespace qw::keyboard {

namespace {

std::string DirectoryOf(const std::string& path) {
    const std::string p = platform::NormalizeSeparators(path);
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

}  // namespace

bool UseAlternateKeyMap(KeyboardState& kb, const std::string& fileName) {
    if (kb.primaryMap) return true;  // already current
    if (kb.alternateMap) {
        kb.primaryMap = std::move(kb.map);
        kb.map = std::move(*kb.alternateMap);
        kb.alternateMap.reset();
        return true;
    }
    const std::string dir = DirectoryOf(kb.keysFileName);
    const std::string path = dir.empty() ? fileName : platform::JoinPath(dir, fileName);
    KeyMap alternate;
    std::string name = kb.keysFileName;
    if (!LoadKeysFile(alternate, name, path, true)) return false;
    kb.primaryMap = std::move(kb.map);
    kb.map = std::move(alternate);
    return true;
}

void UsePrimaryKeyMap(KeyboardState& kb) {
    if (!kb.primaryMap) return;
    kb.alternateMap = std::move(kb.map);
    kb.map = std::move(*kb.primaryMap);
    kb.primaryMap.reset();
}

std::string FirstStartKeysFile(HostSystemKind host, const std::string& terminalTypeKeysFile) {
    switch (host) {
        case HostSystemKind::kRmcos: return "rmcos.kys";
        case HostSystemKind::kUnix: return terminalTypeKeysFile;
        case HostSystemKind::kOther: break;
    }
    return "sample.kys";
}

bool KeysExitCheck(KeyboardState& kb, platform::Dialogs& dialogs, bool keysFileReadOnly,
                   std::string_view caption) {
    // The user's own map, even while a terminal type's alternate map is current.
    KeyMap& map = kb.primaryMap ? *kb.primaryMap : kb.map;
    if (AnyRunActive(kb.runs) || !map.keysChanged || keysFileReadOnly) return true;
    const int answer = dialogs.Ask(kSaveKeysCaption, kSaveKeysQuestion, {"&Yes", "&No"});
    if (answer < 0) return false;
    if (answer == 1) return true;
    if (SaveKeysFile(map, kb.keysFileName, "", kb.keysFolder)) return true;
    dialogs.Message(caption, kDiskOrDirectoryFull);
    return false;
}

}  // namespace qw::keyboard
