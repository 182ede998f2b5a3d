#pragma once
// The scripting and automation words: SCRIPT (a procedure of a script
// file), OLE and OLE/S (objects of other programs on the message bus), the
// DDE words (a conversation with another program over the bus) and
// MAPISENDFAX (a file handed to the desktop's mail program).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/interpreter.h"
#include "script/automation_ports.h"

namespace qw::script {

// SCRIPT's words: the file, then options "E:" language, "M:" procedure and
// "T:" time-out (either case), and one argument (the last other word).
struct ScriptRequest {
    std::string file;
    std::string language;          // empty: by the file (".vbs" is VBScript, anything else JavaScript)
    std::string procedure = "Main";
    int timeout = 0;
    std::optional<std::string> argument;
};
ScriptRequest ParseScriptRequest(std::string_view line);

// The language a request runs in.
std::string ScriptLanguage(const ScriptRequest& r);

// The script error box's text, and the script runner's.
std::string ScriptErrorText(const ScriptError& e);
std::string RunnerErrorText(const ScriptError& e);

// The script runner window: the file, time-out and language, then the
// procedure to start.
class ScriptRunnerView {
public:
    virtual ~ScriptRunnerView() = default;
    // "Script Runner"; nullopt on Cancel.
    virtual std::optional<ScriptRequest> AskScript() = 0;
    // "Select startup soubroutine": the procedure chosen; nullopt on Cancel.
    virtual std::optional<std::size_t> ChooseProcedure(const std::vector<ScriptProcedure>& procedures) = 0;
};

struct AutomationContext {
    // A fresh engine for each run: nothing of one script stays for the next.
    std::function<std::unique_ptr<ScriptEngine>()> newEngine;
    AutomationBus* bus = nullptr;
    ConversationBus* conversations = nullptr;
    std::function<void(const std::string& text)> message;  // a message box with the program's title
    // The input box; nullopt when cancelled or no one can answer.
    std::function<std::optional<std::string>(const std::string& prompt)> askText;
    // SCRIPT without arguments: the script runner window; null: none.
    ScriptRunnerView* scriptRunner = nullptr;
    std::function<void()> pump;              // the window's events while the program waits
    std::function<uint64_t()> millis;        // a monotonic clock
    std::function<void(const std::string& line)> runCommand;  // a script's result
    // Starts a program (args[0] on PATH, no shell): its id, or the negative errno.
    std::function<long(const std::vector<std::string>& args)> startProgram;
    std::function<int(long pid, int& exitCode)> pollProgram;  // 0 running, 1 ended, 2 gone
};

// What stays between the words.
struct AutomationState {
    bool object = false;
    std::string service;   // the class given to OLE INIT
    std::string rootName;  // its upper-cased part before the first "."
    std::string root;      // the root object
    bool conversation = false;
    std::string application, topic;
    int lastDdeError = 0;
};

void RegisterAutomationCommands(command::Interpreter& interp, AutomationContext& context, AutomationState& state);

// A procedure found in the loaded script (exact name first, then without
// regard to case, as a VBScript user would write it).
const ScriptProcedure* FindProcedure(const std::vector<ScriptProcedure>& procedures, std::string_view name);

// Runs a request through a fresh engine: the result text (empty for none),
// or nullopt after the failure was shown.
std::optional<std::string> RunScript(const ScriptRequest& r, AutomationContext& ctx);
// The script runner: the window's choices run as SCRIPT runs them; the
// value returned is shown and becomes the result.
std::optional<std::string> RunScriptRunner(ScriptRunnerView& view, AutomationContext& ctx);

}  // namespace qw::script
