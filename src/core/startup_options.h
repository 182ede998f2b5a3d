#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comm/connection.h"

namespace qw::core {

// Settings origins as the settings loader understands them.
enum SettingsOrigin : uint8_t {
    kOriginNone = 0,      // "NONE": no settings file
    kOriginDefault = 1,   // found by the default search
    kOriginKeyed = 2,     // named by the key SETTINGS of the key-and-value form
    kOriginNew = 4,       // "NEW": built-in defaults, default name kept for a save
};

// Connection kinds are the connection layer's.
using comm::kKindNone;
using comm::kKindSerial;
using comm::kKindTelnet;
using comm::kKindPicLan;
using comm::kKindRlogin;
using comm::kKindModem;
using comm::kKindSsh;
using comm::kKindLocalProgram;

inline constexpr int kNormalMenus = -1;
inline constexpr int kKioskAllItems = 0x7FF;  // bits 0-10: every item of the small menu

// What the command line asks for. Filled before the settings file is read;
// applied over the loaded settings afterwards.
struct StartupOptions {
    std::string settingsName;          // empty: the default name
    uint8_t settingsOrigin = kOriginDefault;
    bool settingsNamed = false;
    bool hostNamed = false;
    std::string host;                  // host[:port], or the phone number for a modem
    std::string localCommand;          // LOCAL://command: the program to run (empty: the login shell)
    bool localProgramNamed = false;
    uint8_t connectionKind = kKindNone;  // 0: no override
    std::string terminalType;          // upper-cased, at most 20 characters
    std::string credentials;           // user ":" password
    char startupKey = 0;
    long screenMemory = 0;             // "/M:" bytes; 0 = from the settings
    int menuMask = kNormalMenus;
    std::string menuName;              // "SMALLMENU" in kiosk mode
    bool commDebug = false;
    std::string charset;               // run as "CHARSET " + value
    bool chooseSettings = false;       // "/C"
    bool refreshTitle = false;
    // Key definitions of the second pass: key character and the bytes it sends.
    std::vector<std::pair<char, std::string>> keyDefinitions;
    // Messages for the user ("Illegal parameter: /Z"), in order.
    std::vector<std::string> messages;
    // The link handed over cannot be used: the start shows why and ends.
    bool refused = false;

    std::string UserName() const;
    std::string Password() const;
    void SetUserName(std::string_view user);
    void SetPassword(std::string_view password);
};

// Options of the Linux executable, taken before the arguments above.
struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool console = false;              // run in the text terminal the program was started from
    std::string dumpScreen;            // file written at exit
    std::string dumpGraphics;          // the graphics screen's image, written at exit
    double exitAfterSeconds = 0;       // 0: no limit
    std::string exitOn;                // end once this text is on the screen
    bool acceptNewHostKey = false;
    bool trustHostCommands = false;    // this run: commands from the host run without limits
    // --url URL: the desktop hands over a link; the URL alone is read (no
    // settings file, switch or key-and-value group can come with it).
    std::optional<std::string> url;
    std::vector<std::string> errors;   // unusable GNU-style options
};

// Takes the GNU-style options out of `args` (which excludes the program path).
ProgramOptions TakeProgramOptions(std::vector<std::string>& args);
std::string ProgramOptionsHelp();

// Answers whether a name is an existing file; the first pass asks it for
// the name as given, under "../", then in the program's folder.
struct FileProbe {
    virtual ~FileProbe() = default;
    virtual bool Exists(const std::string& path) const = 0;
};

// The key-and-value form: "(KEY=value)" groups anywhere in the raw line.
void ParseKeyValueForm(std::string_view rawLine, StartupOptions& options);
// The start from a link the desktop handed over (--url): a telnet, ssh or
// rlogin URL and nothing else; anything else leaves no host and a message.
StartupOptions ReadUrlStart(const std::string& url);
// The first pass over the arguments.
void ParseArgumentsFirstPass(const std::vector<std::string>& args, const FileProbe& files,
                             const std::string& programDir, StartupOptions& options);
// The second pass: "/D" key definitions.
void ParseArgumentsSecondPass(const std::vector<std::string>& args, StartupOptions& options);
// "<ESC>" becomes 27, "<F6>" the FUNCTION key (0 '@'); other <tokens> vanish.
std::string DecodeKeyDefinitionText(std::string_view text);
// The raw command line as the key-and-value form searches it.
std::string RawCommandLine(const std::vector<std::string>& args);

}  // namespace qw::core
