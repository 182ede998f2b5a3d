#pragma once
// User variables (SET) and the substitution of ${NAME} references.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw::command {

inline constexpr size_t kMaxVariableText = 255;

// What the program tells the substituters about itself. Every member may be
// left empty; a built-in name without its source is looked up like any other.
struct ProgramFacts {
    std::function<std::string()> localIp;       // QUL_IP
    std::function<std::string()> userName;      // QUL_USERNAME
    std::function<std::string()> password;      // QUL_PASSWORD (decoded; "|" means none)
    std::function<std::string()> hostName;      // QUL_HOSTNAME (":port" is removed)
    std::function<std::string()> lastReceived;  // QUL_LAST_RECD
    std::function<std::string()> title;         // QUL_TITLE
    std::function<std::string()> downloadDir;   // QUL_DOWNDIR
    std::function<std::string()> computerName;  // QUL_COMPUTERNAME
    std::function<std::string()> loginName;     // QUL_WINNAME
    std::function<std::string()> tcpName;       // QUL_TCPNAME ("N/A" off TCP)
    std::function<std::string()> lastLaunch;    // QUL_LAST_LAUNCH
    std::function<std::string()> documentsDir;  // QUL_MY_DOCS
    std::function<std::string()> desktopDir;    // QUL_DESKTOP
    std::function<std::string()> programDir;    // QUL_PROGRAM_DIR
    std::function<std::string()> currentDir;    // QUL_CURDIR
    std::function<std::string()> highlight;     // QUL_HIGHLIGHT (narrow substituter only)
    std::function<int()> cursorX, cursorY;      // QUL_CURSOR_X / _Y
    std::function<std::optional<std::string>(const std::string&)> environment;  // default: getenv
};

// The list of user variables; slots of deleted ones stay and are reused.
class VariableStore {
public:
    // SET's whole command line ("SET NAME=value", "SET SHOW"). Returns the
    // text to show for SET SHOW, else nullopt.
    std::optional<std::string> Set(std::string_view line);
    std::optional<std::string> Find(std::string_view upperName) const;
    const std::vector<std::pair<std::string, std::string>>& Slots() const { return slots_; }

private:
    std::vector<std::pair<std::string, std::string>> slots_;
};

// The value of a built-in name, or nullopt when it is not one (or its source
// is unavailable). `wide` selects the SEND substituter, which lacks QUL_HIGHLIGHT.
std::optional<std::string> BuiltInValue(const ProgramFacts& facts, const std::string& name, bool wide);

// The narrow substituter: built-in names, then the environment.
std::string Substitute(std::string_view text, const ProgramFacts& facts);
// The SEND substituter: built-in names, user variables, the environment.
std::string SubstituteWide(std::string_view text, const ProgramFacts& facts, const VariableStore& vars);

}  // namespace qw::command
