#pragma once
// The function-command interpreter: one table of words, one way to run a
// line, whoever sent it.
//
// Running a line (Execute): the first word is upper-cased and looked up;
// a word of the table runs its action's handler, which reads its arguments
// through Invocation::args and reports:
//   - an invalid or missing parameter: inv.Invalid() (ok false, result 0,
//     shown as "INVALID FUNCTION");
//   - a failed operation: interp.Failed(inv) (the error key takes over when
//     one is set and defined, else result 0x30000003 "Function failed"), or
//     the command's own message;
//   - success: nothing (ok true, result 0).
// An action with no handler registered fails with 0x30000003.
//
// Commands from the host (introducers, "/S" requests, host-programmed keys)
// run under a rule per word (HostRule in command_table.h) unless the user
// has set "Trust host commands": programs, scripts, secrets, settings and
// keys files stay out of the host's reach; files are written only inside
// the download folder; a local file goes out only when the user agrees.
// The handler of a word that names a file takes each name through
// FileToWrite or FileToSend and opens what they give (host_files.h).
// Substitution never runs on text that came from the host.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "command/arguments.h"
#include "command/command_table.h"
#include "command/host_files.h"
#include "command/macro_recorder.h"
#include "command/output_file.h"
#include "command/variables.h"
#include "platform/dialogs.h"
#include "quillwin/version.h"
#include "settings/settings_record.h"

namespace qw::command {

enum class Source : uint8_t {
    kUser,  // keyboard, menus, the Command prompt, the user's key definitions and macros
    kHost,  // host command introducers, host-programmed keys, "/S" requests from the host
};

inline constexpr uint32_t kResultOk = 0;
inline constexpr uint32_t kResultUnknown = 0x30000001;
inline constexpr uint32_t kResultDiverted = 0x30000002;
inline constexpr uint32_t kResultFailed = 0x30000003;

inline constexpr size_t kMaxLineReply = 255;
inline constexpr size_t kMaxRawReply = 132;

// The key map as the interpreter uses it (error key, RECORD, key prompts).
class KeyMapPort {
public:
    virtual ~KeyMapPort() = default;
    virtual bool HasDefinition(uint16_t key) const = 0;
    // Discards every running key run and starts the key's definition.
    virtual void StartRun(uint16_t key) = 0;
    // Gives the key a user-layer definition (an empty text deletes it).
    virtual void DefineUser(uint16_t key, const std::string& bytes, bool textFlag) = 0;
    // Reads one key for a prompt shown on the status line; nullopt on Esc.
    virtual std::optional<uint16_t> PromptKey(std::string_view prompt) = 0;
};

// The status line and message boxes.
class UserPort {
public:
    virtual ~UserPort() = default;
    virtual void Status(std::string_view text) = 0;
    virtual void Message(std::string_view text) = 0;
    // Asks a Yes/No question; false when refused or no one can answer.
    virtual bool YesNo(std::string_view text) = 0;
};

struct Invocation {
    ArgReader args;
    Source source = Source::kUser;
    uint16_t key = 0;  // an extended key pressed while the line was typed
    const CommandEntry* entry = nullptr;
    bool ok = true;
    uint32_t result = kResultOk;
    void Invalid() { ok = false; result = kResultOk; }
    bool FromHost() const { return source == Source::kHost; }
};

class Interpreter;
using Handler = std::function<void(Interpreter&, Invocation&)>;

// The programs RUN and LAUNCH started.
struct ChildPrograms {
    int last = 0;               // the process KILL ends (0: none)
    std::vector<int> running;   // launched, not yet ended
    int lastExitCode = 0;
};
// Notices the launched programs that have ended.
void ReapChildren(ChildPrograms& children);

struct CommandState {
    bool ok = true;
    uint32_t result = kResultOk;
    Action lastAction = Action::kNone;
    uint16_t errorKey = 0;  // ONERROR; not saved
    std::string lineReply;  // sent with a Return at the next turn
    std::string rawReply;   // sent unchanged
    std::u16string wideReply;  // sent in the host encoding
    bool suppressHost = false;  // "Suppressing commands from host"
    bool grandAbort = false;    // the program-wide abort request
    bool trustHost = false;     // "Trust host commands" for this run (the record keeps the setting)
    std::string downloadDir;
    std::string homeDir;    // no file of the host's goes straight in here
    std::string configDir;  // nor anywhere in here
    std::set<std::string> filesAllowedOut;  // local files the user let the host have
    OutputFile output;         // OPENO, OPENE, KEEP, WRITE
    ChildPrograms children;
    int pollCount = 0;         // POLL n keeps n - 1
    std::vector<std::string> findMatches;  // what FINDNEXT/S has still to reply
    bool playNcr = false;      // PLAY NCR
};

// The local time as hh:mm:ss.
std::string LocalTimeOfDay();

class Interpreter {
public:
    Interpreter(KeyMapPort& keys, UserPort& user, ProgramFacts facts = {});

    CommandState& State() { return st_; }
    const CommandState& State() const { return st_; }
    VariableStore& Variables() { return variables_; }
    MacroRecorder& Recorder() { return recorder_; }
    const MacroRecorder& Recorder() const { return recorder_; }
    KeyMapPort& Keys() { return keys_; }
    UserPort& User() { return user_; }
    const ProgramFacts& Facts() const { return facts_; }
    void SetFacts(ProgramFacts facts) { facts_ = std::move(facts); }
    // The live Settings record the commands read and change (may be null in
    // tests of commands that do not need it).
    void SetRecord(settings::Record* record);
    settings::Record* Record() const { return record_; }
    // Ends the program's run (1 quit, 2 drop out, 3 stay) after the exit
    // check agrees; returns false when it did not.
    std::function<bool(uint8_t runState)> endProgram;
    std::string versionText = kVersionText;
    // DEFAULTS: writes the settings to the current settings file; returns
    // false (with its message shown) when that failed.
    std::function<bool()> saveDefaults;
    // CLOSEO has closed the output file: it becomes the last file received.
    std::function<void(const std::string& path)> outputClosed;
    // Keeps the program answering while RUN waits for its program.
    std::function<void()> whileWaiting;
    // A line word (BAUD, PARITY, 8N1, PORT, ...) changed the record: the
    // connection takes the line at once; `portChanged`: close the port first.
    std::function<void(bool portChanged)> reconfigureLine;
    // A setting word changed the record: the parts that keep a copy read it again.
    std::function<void()> settingsChanged;
    std::function<std::string()> timeOfDay = LocalTimeOfDay;  // TIME
    // The printer of the output file "WPRN" and of COPY to "WPRN": bytes into
    // the print stream; false when printing failed. Unset: no printer.
    std::function<bool(std::string_view)> printText;
    // The printer setting (what "LST:" stands for).
    std::function<std::string()> printerName;
    // Reads the document a URL names (COPY from a URL) into `write`, a piece
    // at a time; false with nothing more written when it cannot be read.
    // Unset: URLs cannot be read in this build.
    std::function<bool(const std::string& url, const std::function<bool(std::string_view)>& write)> readUrl;
    // Reads a line the user types after `prompt` on the status line (Return
    // or F1 ends it); nullopt on Esc or when no one can type.
    std::function<std::optional<std::string>(std::string_view prompt)> readLine;

    // Installs the code of an action (each command family registers its own).
    void Register(Action action, Handler handler);
    bool HasHandler(Action action) const;

    // Runs one line; sets State().ok, result and last action; returns the result.
    uint32_t Execute(std::string_view line, uint16_t key = 0, Source source = Source::kUser);

    // A failed operation: hands it to the error key when one is set and
    // defined (result 0x30000002, nothing shown); else ok false, 0x30000003.
    void Failed(Invocation& inv);
    bool DivertToErrorKey();
    // The text that reports a result; empty means "INVALID FUNCTION".
    static std::string ReportFailure(uint32_t result);
    // Reports the outcome of a user's line as the Command prompt does.
    void ReportIfFailed();

    // Substitution of ${NAME} for the invocation's source: text from the host
    // is not substituted unless the host is trusted.
    std::string Substitute(const Invocation& inv, std::string_view text) const;
    // The SEND substituter (user variables too), on UTF-8 text.
    std::string SubstituteForSend(const Invocation& inv, std::string_view text) const;

    // The file a command writes, as its handler opens it: for the user (and
    // a trusted host) the name as given; for the host the path inside the
    // download folder, or nullopt with the refusal on the status line.
    std::optional<std::string> FileToWrite(const Invocation& inv, std::string_view name);
    // The local file a command reads to send it out (to the host, or to the
    // printer the host drives): for the user the name as given (or the file
    // that matches it without regard to case); for the host an existing file,
    // after the user agreed to it once.
    std::optional<std::string> FileToSend(const Invocation& inv, std::string_view name);
    // The one check of every file a command creates, changes or deletes:
    // FileToWrite's rule for the host, then the download folder of the
    // settings (DOWNLOAD-DIR puts it in front of a bare name; DOWNLOAD-LOCK
    // refuses any path whose folder, links and ".." resolved, lies
    // elsewhere). On refusal nullopt, with `outsideLock` set when the lock
    // refused it (the host's refusal is already on the status line).
    std::optional<std::string> FileToChange(const Invocation& inv, std::string_view name, bool& outsideLock);
    // The same, with the lock's refusal on the status line.
    std::optional<std::string> FileToChange(const Invocation& inv, std::string_view name);
    // The folder DOWNLOAD-LOCK allows, or empty when no lock is set.
    std::string DownloadLock() const;
    // The same rules for the host's file exchange, which is no command;
    // `refusal` begins the status line's text.
    std::optional<std::string> HostFileToWrite(std::string_view refusal, std::string_view name);
    std::optional<std::string> HostFileToSend(std::string_view refusal, std::string_view name);
    // The command came from a host that is not trusted.
    bool HostLimited(const Invocation& inv) const;

    void SetLineReply(std::string text);
    void SetRawReply(std::string text);

private:
    bool HostMayRun(Invocation& inv);
    bool HostTrusted() const;
    HostFolders Folders() const;

    KeyMapPort& keys_;
    UserPort& user_;
    ProgramFacts facts_;
    settings::Record* record_ = nullptr;
    CommandState st_;
    VariableStore variables_;
    MacroRecorder recorder_;
    std::array<Handler, size_t(Action::kCount)> handlers_{};
};

// "Trust host commands": off unless the user sets it. Kept in a byte of the
// record that carries no other meaning; only the value 1 means on, so a
// stray value in an old file never turns it on.
inline constexpr settings::ByteField kTrustHostCommands{3407};

// Installs the commands that belong to the interpreter itself: SET,
// RECORD, ONERROR and _FORCEERROR.
void RegisterInterpreterCommands(Interpreter& interp);
// Installs the program-control and session commands: E, END, CPM, DROPOUT,
// STAY, STAY/G, VERSION, VERSION/S, MESSAGE, EXPECT, ENV/S, BEEP, NO, DEFAULTS.
void RegisterSessionCommands(Interpreter& interp);
// Installs the file and folder commands: OPENO, OPENE, CLOSEO, WRITE,
// WRITELINE, DELETE, RENAME, COPY, MKDIR, CD, DOWNLOAD-DIR, DOWNLOAD-LOCK.
void RegisterFileCommands(Interpreter& interp);
// Installs RUN, RUN/N, RUN/S, LAUNCH, LAUNCH/S, KILL, WINSTART, WINPRINT, REGTELNET and PLAYSOUND.
void RegisterProgramWords(Interpreter& interp);
// Installs the words that store a setting (switches, choices, numbers,
// texts, the host-system type, TAB, HEXPATCH, STRINGPATCH), the serial
// line's words (BAUD, DATA, PARITY, STOP, 8N1 and kin, PORT, IRQ) and the
// small replies (DELAY/S, HOSTNAME/S, USERNAME/S, PASSWORD/S, TIME, _UTFDEC).
void RegisterSettingWords(Interpreter& interp);
// Installs FIND/S and FINDNEXT/S.
void RegisterFindWords(Interpreter& interp);
// A name against a pattern of FIND/S and DIR: "*" any run, "?" any one
// character; letters in either case unless `ignoreCase` is false.
bool NameMatches(std::string_view pattern, std::string_view name, bool ignoreCase = true);

}  // namespace qw::command
