#pragma once
// The settings file: where it is looked for, how it is read (with the
// upgrades of older, shorter files), written and saved, and the question
// asked at exit when the settings have changed.
//
// How the startup uses it
//   SettingsState state;                       // owned by the program
//   state.secrets = desktopSecretStore.get();  // optional
//   Lookup where = LookUpSettingsFile(options.settingsName, options.settingsOrigin,
//                                     options.settingsNamed, dirs);
//   LoadResult r = LoadSettings(state, where);
//   if (!r.message.empty()) show r.message in a message box;
//   if (NeedsFirstRun(r, state)) RunFirstRun(state.record, dialogs, ...);  // first_run.h
//   make kColourTable the active colours;
//   read r.keysFile with replace when it is not empty (keys files);
//   apply the command-line overrides to state.record; a password from the
//   command line goes through SetPassword(state, pw, false) so that it is
//   used for this run only;
//   ...
//   on quitting: if (!ExitCheck(state, dialogs, {.canCancel = ...})) stay;
//
// Menus and commands: SaveSettings(state, dialogs, false) is "Save
// Settings", SaveSettings(state, dialogs, true) "Save Settings As...";
// SaveToCurrentFile(state) is the DEFAULTS command.
//
// Other subsystems keep some settings live outside the record (the active
// colour table): they set `collectLive`, which stores them into the record
// before every save and exit check (StoreColourTable helps).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/secret_store.h"
#include "settings/settings_record.h"

namespace qw::settings {

inline constexpr std::string_view kDefaultFileName = "QUILLWIN.DEF";

// Settings origins, as the command line gives them.
inline constexpr uint8_t kOriginNone = 0;     // "NONE"
inline constexpr uint8_t kOriginDefault = 1;  // the default search (or a bare file argument)
inline constexpr uint8_t kOriginKeyed = 2;    // the key SETTINGS
inline constexpr uint8_t kOriginNew = 4;      // "NEW"

enum class FileState : uint8_t {
    Named,        // read from a settings file
    DefaultName,  // no file found: the default path is kept for a later save
    NotFound,     // named explicitly and missing: a save creates it
    None,         // "NONE": no file; a save asks for a name
    New,          // "NEW": built-in defaults; Save asks for a name, proposing the kept one
    Foreign,      // the file is not a settings file, or could not be read: it is
                  // never written over; a save asks for a name
};

// Where the settings come from and where they go.
struct Lookup {
    std::string readPath;  // the file to read; empty when there is none to read
    std::string savePath;  // where a save writes; for None and New, the name proposed
    FileState state = FileState::None;
    platform::ProgramDirs dirs;  // the folders it was looked up in
};

// The startup's settings lookup. `name` is the name from the command line
// (empty for the default), `origin` one of the kOrigin values, `named` the
// "settings named" flag. Names may use "/" or "\" and are matched without
// regard to case when the exact name is missing.
//   - NONE: no file. NEW: no file to read; the proposed name is
//     QUILLWIN.DEF in the current directory when that file exists there,
//     else in the user's configuration folder.
//   - The default name is looked for in the user's configuration folder,
//     then beside the executable and in ../share/quillwin.
//   - Any other name: as given (relative to the current directory), then
//     under "..", then in those same folders; when none exists, a name given
//     explicitly is kept as given (and reported missing), otherwise the
//     configuration folder's path is kept for a later save.
// The folders beside the executable hold read-only defaults: a file found
// there is read, but saving writes to the configuration folder.
Lookup LookUpSettingsFile(std::string_view name, uint8_t origin, bool named,
                          const platform::ProgramDirs& dirs,
                          std::string_view defaultName = kDefaultFileName);

// Where a password of this run goes when settings are saved.
enum class PasswordKeeping : uint8_t {
    InFile,       // written into the file (scrambled): it came from the file, or the user asked
    ThisRunOnly,  // used now, never written: the file keeps what it had
    SecretStore,  // kept in the desktop secret store; the file holds none
};

struct SettingsState {
    Record record = Defaults();  // the live settings
    Record loaded = Defaults();  // the image as last read or written (after upgrades)
    std::string readPath;        // the file the settings came from; empty when none
    std::string fileName;        // the current settings file name: where a save writes
    FileState state = FileState::None;
    PasswordKeeping passwordKeeping = PasswordKeeping::InFile;
    platform::ProgramDirs dirs;                  // from the lookup
    platform::SecretStore* secrets = nullptr;    // may stay null
    std::function<void(Record&)> collectLive;    // see above; may stay empty
};

enum class LoadStatus : uint8_t {
    Loaded,       // read (perhaps a shorter file, upgraded)
    NoFile,       // NONE, NEW or nothing found: the defaults
    NotFound,     // the named file does not exist: the defaults
    ReadError,    // the file exists but could not be read: the defaults
    NotSettings,  // the file is not a settings file: the defaults; it will not be written
};

struct LoadResult {
    LoadStatus status = LoadStatus::NoFile;
    std::size_t bytesRead = 0;
    std::string message;   // for a message box; empty when there is nothing to say
    std::string keysFile;  // the keys file to read with replace; empty for none
};

// Reads the file of `where` into state.record (defaults first, so a shorter
// file overwrites only its own length), upgrades an older file, takes the
// loaded image and sets the state's names. A missing or unreadable file
// leaves the defaults. Reading never writes.
LoadResult LoadSettings(SettingsState& state, const Lookup& where);

// The adjustments of a record read from a file of `bytesRead` bytes, in
// order: the oldest keys-file name, the mouse action and Unicode mode of
// files up to 3985 bytes, tab stops and keys file of files up to 4972
// bytes, colours of files up to 6862 bytes, the line delay of short IRX/ITX
// files, and the interrupt of port numbers when the IRQ is 0. Old fields are
// copied, not cleared.
void UpgradeOlderRecord(Record& rec, std::size_t bytesRead);

// Whether `bytes` can be a settings file: at most 7737 bytes, long enough to
// hold the terminal type, and with plausible line settings and type name.
bool LooksLikeSettingsFile(std::span<const uint8_t> bytes);

// The keys file named by the record, resolved against the settings file's
// folder when it has no folder of its own; empty for none or NONE.
std::string KeysFilePath(const SettingsState& state);

// The bytes a save writes: the record, with the password field as
// `passwordKeeping` says.
Record DiskImage(const SettingsState& state);

// The settings differ from the loaded image (as a save would write them).
bool SettingsChanged(const SettingsState& state);

// Sets the password (clear text, at most 251 characters, never logged).
// `keep` says the user asked for it to be saved: it then goes to the secret
// store when there is one, else into the file. Without `keep` it serves
// this run only. False when no random key could be drawn (nothing changes).
bool SetPassword(SettingsState& state, std::string_view clear, bool keep);
// The clear password, for the login; "|" means none (IsNoPassword).
std::string CurrentPassword(const SettingsState& state);

// The active colour table into the record (offset 6862) and, for a C332
// colour page 0-7, into that page's table too.
void StoreColourTable(Record& rec, std::span<const uint16_t, 16> table,
                      std::optional<int> c332Page = std::nullopt);

enum class SaveStatus : uint8_t { Saved, Cancelled, Failed };
struct SaveResult {
    SaveStatus status = SaveStatus::Failed;
    std::string path;
    std::string message;  // "DISK OR DIRECTORY FULL" and the like
};

// Writes DiskImage() to `path` atomically (a temporary file beside it, then
// a rename): on any failure the old file stays as it was and the loaded
// image is not updated. On success `path` becomes the current settings
// file. A read-only file is not written; missing folders are created only
// inside the user's configuration folder. Asks nothing, shows nothing.
SaveResult WriteSettingsFile(SettingsState& state, const std::string& path);

// The DEFAULTS command: writes to the current settings file without asking
// (for NEW, the name kept for it); fails when there is none (NONE, or a file
// that is not a settings file).
SaveResult SaveToCurrentFile(SettingsState& state);

// "Save Settings" (askForName false) uses the current name and asks for one
// when there is none; "Save Settings As..." (true) always asks. The dialog
// is "Save Defaults" for "Defaults files" ("*.def"). After Save As to any
// file but the default one, "Create desktop icon named:" offers a desktop
// launcher for the new file. A failure is shown through `dialogs` as well
// as returned.
SaveResult SaveSettings(SettingsState& state, platform::Dialogs& dialogs, bool askForName);

struct ExitCheckOptions {
    bool canCancel = true;          // false when the run ends anyway (line drop, time limit)
    bool saveMenuPresent = true;    // false in restricted mode: the question is not asked
    bool askPerson = true;          // false in a scripted run: nobody answers, nothing is asked
    std::string_view caption = "QuillWin";
};

// The check before the program ends: true when it may end, false when the
// user chose Cancel (or a save failed and the user can still act on it).
// Changed window rectangles of a maximized size class do not count;
// upgrades made while loading never count. A read-only settings file is
// left alone; kPromptToSave chooses between saving silently, never saving
// and asking "Parameters have changed. Do you wish to save them?" with
// Save, Save As..., No and Cancel.
bool ExitCheck(SettingsState& state, platform::Dialogs& dialogs,
               const ExitCheckOptions& options = {});

}  // namespace qw::settings
