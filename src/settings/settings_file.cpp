#include "settings/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "settings/desktop_launcher.h"
#include "settings/password.h"
#include "text/case.h"

namespace qw::settings {
namespace {

using platform::BaseName;
using platform::DirName;

bool HasDrive(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' && std::isalpha(uint8_t(name[0]));
}

// Copies a window rectangle of the record into the loaded image.
void TakeRect(SettingsState& s, SWordsField f) {
    std::copy_n(s.record.begin() + f.offset, 2 * f.count, s.loaded.begin() + f.offset);
}

bool PasswordStored(const Record& r) { return r[kPassword.offset] != 0; }

constexpr const char* kSaveFailed = "DISK OR DIRECTORY FULL";

}  // namespace

Lookup LookUpSettingsFile(std::string_view name, uint8_t origin, bool named,
                          const platform::ProgramDirs& dirs, std::string_view defaultName) {
    using platform::FindFile;
    using platform::JoinPath;
    using platform::MakeAbsolute;
    if (origin == kOriginNone) return {"", "", FileState::None, dirs};
    if (origin == kOriginNew) {
        auto here = FindFile(MakeAbsolute(std::string(defaultName)));
        return {"", here ? *here : JoinPath(dirs.configDir, defaultName), FileState::New, dirs};
    }

    std::string n = platform::NormalizeSeparators(name);
    bool byDefault = n.empty();
    if (byDefault) n = std::string(defaultName);
    bool absolute = n[0] == '/';

    if (!byDefault) {
        if (auto p = FindFile(MakeAbsolute(n))) return {*p, *p, FileState::Named, dirs};
        if (!absolute)
            if (auto p = FindFile(MakeAbsolute("../" + n))) return {*p, *p, FileState::Named, dirs};
    }
    if (!absolute) {
        // The program's directory: the user's own folder first (where saves
        // go), then the read-only defaults installed with the program.
        std::string own = JoinPath(dirs.configDir, n);
        if (auto p = FindFile(own)) return {*p, *p, FileState::Named, dirs};
        for (const std::string& dir : {dirs.programDir, dirs.shareDir})
            if (!dir.empty())
                if (auto p = FindFile(JoinPath(dir, n))) return {*p, own, FileState::Named, dirs};
    }
    if (named && !byDefault) {
        std::string p = MakeAbsolute(n);
        return {p, p, FileState::NotFound, dirs};
    }
    return {"", JoinPath(dirs.configDir, absolute ? BaseName(n) : n), FileState::DefaultName, dirs};
}

bool LooksLikeSettingsFile(std::span<const uint8_t> b) {
    constexpr std::size_t kMinimum = kTerminalType.offset + kTerminalType.capacity + 1;
    if (b.size() > kRecordSize || b.size() < kMinimum) return false;
    unsigned dataBits = b[1] | b[2] << 8, stopBits = b[3] | b[4] << 8;
    if (dataBits < 5 || dataBits > 8 || stopBits > 3) return false;
    unsigned len = b[kTerminalType.offset];
    if (len > kTerminalType.capacity) return false;
    for (unsigned i = 1; i <= len; ++i) {
        uint8_t c = b[kTerminalType.offset + i];
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

void UpgradeOlderRecord(Record& r, std::size_t n) {
    if (!Get(r, kOldestKeysFile).empty() && Get(r, kOldKeysFile).empty())
        Set(r, kOldKeysFile, Get(r, kOldestKeysFile));
    if (n <= 3985) {
        // Right-dragging adjusted the picture in old versions; the right
        // click now opens the pop-up menu.
        if (Get(r, kMouseRightClick) == 4) Set(r, kMouseRightClick, uint8_t(7));
        Set(r, kUnicodeMode, true);
    }
    if (n <= 4972) {
        auto from = Get(r, kOldTabStops);
        std::copy(from.begin(), from.end(), Mutable(r, kTabStops).begin());
        Set(r, kKeysFile, Get(r, kOldKeysFile));
    }
    if (n <= 6862) {
        auto colours = Get(r, kOldColours);
        for (std::size_t i = 0; i < colours.size(); ++i) Set(r, kColourTable, i, colours[i]);
    }
    uint8_t host = Get(r, kHostSystem);
    if (n < kRecordSize && Get(r, kLineDelay) == 0 && (host == kHostIrx || host == kHostItx))
        Set(r, kLineDelay, uint16_t(2000));
    if (Get(r, kIrq) == 0) {
        uint8_t port = Get(r, kPort);
        if (port > 16) {
            port = uint8_t(port - 16);
            Set(r, kPort, port);
            Set(r, kIrq, int16_t(port % 2 ? 3 : 4));
        } else {
            Set(r, kIrq, int16_t(port % 2 ? 4 : 3));
        }
    }
}

LoadResult LoadSettings(SettingsState& s, const Lookup& where) {
    s.record = Defaults();
    s.loaded = Defaults();
    s.readPath = where.readPath;
    s.fileName = where.savePath;
    s.state = where.state;
    s.dirs = where.dirs;
    s.passwordKeeping = PasswordKeeping::InFile;

    LoadResult r;
    if (where.readPath.empty()) return r;
    if (!platform::FileExists(where.readPath)) {
        s.readPath.clear();
        s.state = FileState::NotFound;
        r.status = LoadStatus::NotFound;
        r.message = "FILE NOT FOUND: " + where.readPath;
        return r;
    }
    // One byte more than a record tells a longer file, without reading it all.
    auto data = platform::ReadFile(where.readPath, kRecordSize + 1);
    if (!data) {
        int err = errno;
        char code[8];
        std::snprintf(code, sizeof code, "%02X", unsigned(err) & 0xFF);
        s.readPath.clear();
        s.state = FileState::Foreign;
        r.status = LoadStatus::ReadError;
        r.message = "DISK ERROR ON: " + where.readPath + " : " + code;
        return r;
    }
    if (!LooksLikeSettingsFile(*data)) {
        s.readPath.clear();
        s.state = FileState::Foreign;
        r.status = LoadStatus::NotSettings;
        r.message = "NOT A SETTINGS FILE: " + where.readPath;
        return r;
    }
    std::copy(data->begin(), data->end(), s.record.begin());
    r.bytesRead = data->size();
    UpgradeOlderRecord(s.record, r.bytesRead);

    if (!PasswordStored(s.record) && s.secrets) {
        if (auto kept = s.secrets->Lookup(s.fileName, Get(s.record, kHostName))) {
            if (auto key = FreshPasswordKey()) {
                Set(s.record, kPassword, ScramblePassword(*kept, *key));
                s.passwordKeeping = PasswordKeeping::SecretStore;
            }
        }
    }
    s.loaded = DiskImage(s);
    r.status = LoadStatus::Loaded;
    r.keysFile = KeysFilePath(s);
    return r;
}

std::string KeysFilePath(const SettingsState& s) {
    std::string name = platform::NormalizeSeparators(Get(s.record, kKeysFile));
    if (name.empty() || text::AsciiUpper(name) == "NONE") return {};
    const std::string& settingsFile = s.readPath.empty() ? s.fileName : s.readPath;
    // A name written on another system ("C:\...\quill.kys") is looked for
    // beside the settings file.
    if (HasDrive(name)) name = BaseName(name.substr(2));
    if (name.find('/') == std::string::npos && !settingsFile.empty())
        return platform::JoinPath(DirName(settingsFile), name);
    return platform::MakeAbsolute(name);
}

Record DiskImage(const SettingsState& s) {
    Record d = s.record;
    auto at = d.begin() + kPassword.offset;
    switch (s.passwordKeeping) {
    case PasswordKeeping::InFile: break;
    case PasswordKeeping::ThisRunOnly:
        std::copy_n(s.loaded.begin() + kPassword.offset, kPassword.capacity + 1, at);
        break;
    case PasswordKeeping::SecretStore: std::fill_n(at, kPassword.capacity + 1, 0); break;
    }
    return d;
}

bool SettingsChanged(const SettingsState& s) { return DiskImage(s) != s.loaded; }

bool SetPassword(SettingsState& s, std::string_view clear, bool keep) {
    std::string stored;
    if (!clear.empty()) {
        auto key = FreshPasswordKey();
        if (!key) return false;
        stored = ScramblePassword(clear, *key);
    }
    // Clear the whole field first: bytes after a shorter text would still
    // hold part of the previous password.
    std::fill_n(s.record.begin() + kPassword.offset, kPassword.capacity + 1, 0);
    Set(s.record, kPassword, stored);
    if (!keep)
        s.passwordKeeping = PasswordKeeping::ThisRunOnly;
    else
        s.passwordKeeping = s.secrets ? PasswordKeeping::SecretStore : PasswordKeeping::InFile;
    return true;
}

std::string CurrentPassword(const SettingsState& s) {
    return UnscramblePassword(Get(s.record, kPassword));
}

void StoreColourTable(Record& rec, std::span<const uint16_t, 16> table, std::optional<int> page) {
    for (std::size_t i = 0; i < 16; ++i) {
        Set(rec, kColourTable, i, table[i]);
        if (page && *page >= 0 && *page < 8) Set(rec, kC332PageColours, std::size_t(*page) * 16 + i, table[i]);
    }
}

SaveResult WriteSettingsFile(SettingsState& s, const std::string& path) {
    SaveResult r;
    r.path = path;
    if (path.empty()) {
        r.message = "NO SETTINGS FILE";
        return r;
    }
    if (s.collectLive) s.collectLive(s.record);
    if (platform::IsReadOnlyFile(path)) {
        r.message = "FILE IS READ-ONLY: " + path;
        return r;
    }
    Record image = DiskImage(s);
    if (s.passwordKeeping == PasswordKeeping::SecretStore) {
        std::string host = Get(s.record, kHostName);
        std::string clear = CurrentPassword(s);
        bool kept = s.secrets && (clear.empty() ? (s.secrets->Remove(path, host), true)
                                                : s.secrets->Store(path, host, clear));
        if (!kept) r.message = "PASSWORD NOT SAVED";
    }
    if (!s.dirs.configDir.empty() && path.rfind(s.dirs.configDir + "/", 0) == 0)
        platform::MakeDirectories(DirName(path));
    // A file holding a password is for its owner's eyes only.
    unsigned mode = PasswordStored(image) ? 0600 : 0644;
    if (!platform::WriteFileAtomic(path, std::vector<uint8_t>(image.begin(), image.end()), mode)) {
        r.message = kSaveFailed;
        return r;
    }
    s.loaded = image;
    s.fileName = path;
    s.readPath = path;
    s.state = FileState::Named;
    r.status = SaveStatus::Saved;
    return r;
}

SaveResult SaveToCurrentFile(SettingsState& s) {
    if (s.state == FileState::None || s.state == FileState::Foreign || s.fileName.empty()) {
        SaveResult r;
        r.message = "NO SETTINGS FILE";
        return r;
    }
    return WriteSettingsFile(s, s.fileName);
}

SaveResult SaveSettings(SettingsState& s, platform::Dialogs& dialogs, bool askForName) {
    std::string path = s.fileName;
    bool noName = path.empty() || s.state == FileState::None || s.state == FileState::New ||
                  s.state == FileState::Foreign;
    if (askForName || noName) {
        std::string proposed = s.state == FileState::Foreign ? std::string() : path;
        auto chosen = dialogs.AskSaveFileName("Save Defaults", "Defaults files", "*.def", proposed);
        if (!chosen || chosen->empty()) {
            SaveResult r;
            r.status = SaveStatus::Cancelled;
            return r;
        }
        path = platform::MakeAbsolute(*chosen);
        if (BaseName(path).find('.') == std::string::npos) path += ".def";
    }
    SaveResult r = WriteSettingsFile(s, path);
    if (!r.message.empty()) dialogs.Message("QuillWin", r.message);
    if (r.status == SaveStatus::Saved && askForName && !s.dirs.programDir.empty() &&
        path != platform::JoinPath(s.dirs.configDir, kDefaultFileName)) {
        std::string stem = BaseName(path);
        stem = stem.substr(0, stem.rfind('.'));
        if (auto name = dialogs.AskText("QuillWin", "Create desktop icon named:", stem)) {
            std::string message;
            if (!CreateDesktopLauncher(s.dirs, *name, path, message)) dialogs.Message("QuillWin", message);
        }
    }
    return r;
}

bool ExitCheck(SettingsState& s, platform::Dialogs& dialogs, const ExitCheckOptions& o) {
    if (s.collectLive) s.collectLive(s.record);
    // A maximized window's remembered rectangle is not a change of its own.
    if (Get(s.record, kMaximizedNarrow)) TakeRect(s, kWindowRectNarrow);
    if (Get(s.record, kMaximizedWide)) TakeRect(s, kWindowRectWide);
    if (!SettingsChanged(s)) return true;
    bool hasFile = s.state == FileState::Named || s.state == FileState::NotFound ||
                   s.state == FileState::DefaultName;
    if (hasFile && platform::IsReadOnlyFile(s.fileName)) return true;

    // Ending is refused only where the user can still act on it.
    auto ended = [&](const SaveResult& r) {
        return r.status == SaveStatus::Saved || !o.canCancel;
    };
    switch (Get(s.record, kPromptToSave)) {
    case kPromptNeverSave: return true;
    case kPromptSaveSilently: {
        if (!o.askPerson && s.fileName.empty()) return true;  // no name, and nobody to give one
        SaveResult r = SaveSettings(s, dialogs, false);
        return r.status != SaveStatus::Failed || !o.canCancel;
    }
    default: break;
    }
    if (!o.saveMenuPresent || !o.askPerson) return true;
    std::vector<std::string> answers = {"Save", "Save As...", "No"};
    if (o.canCancel) answers.push_back("Cancel");
    switch (dialogs.Ask(o.caption, "Parameters have changed. Do you wish to save them?", answers)) {
    case 0: return ended(SaveSettings(s, dialogs, false));
    case 1: return ended(SaveSettings(s, dialogs, true));
    case 2: return true;
    default: return !o.canCancel;  // Cancel, or the question closed unanswered
    }
}

}  // namespace qw::settings
