#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>

#include "command/text.h"
#include "core/startup_options.h"

namespace qw::core {

using command::AsciiUpper;

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool IsNumber(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal number; 0 when the text is not one.
long NumberOr0(std::string_view s) {
    if (!IsNumber(s) || s.size() > 18) return 0;
    return std::strtol(std::string(s).c_str(), nullptr, 10);
}

std::string Cut(std::string s, size_t max) {
    if (s.size() > max) s.resize(max);
    return s;
}

// URL prefixes and the connection kinds they select, longest first.
struct Prefix {
    std::string_view text;
    uint8_t kind;
};
constexpr Prefix kPrefixes[] = {
    {"TELNET://", kKindTelnet}, {"RLOGIN://", kKindRlogin}, {"MODEM://", kKindModem},
    {"SSH://", kKindSsh},       {"TELNET:", kKindTelnet},
};

// Removes a URL prefix, one trailing "/" and a user part ending in "@";
// returns the kind of the prefix (0 if none) and the user part.
struct Stripped {
    std::string rest;
    uint8_t kind = kKindNone;
    std::string user;
    bool hasUser = false;
};

Stripped StripUrl(const std::string& arg) {
    Stripped s;
    std::string up = AsciiUpper(arg);
    s.rest = arg;
    for (const auto& p : kPrefixes) {
        if (StartsWith(up, p.text)) {
            s.kind = p.kind;
            s.rest = arg.substr(p.text.size());
            break;
        }
    }
    if (!s.rest.empty() && s.rest.back() == '/') s.rest.pop_back();
    auto at = s.rest.find('@');
    if (at != std::string::npos) {
        s.user = s.rest.substr(0, at);
        s.hasUser = true;
        s.rest = s.rest.substr(at + 1);
    }
    return s;
}

bool EndsWithDef(std::string_view upper) {
    return upper.size() > 4 && upper.substr(upper.size() - 4) == ".DEF";
}

bool IsKeyValueStart(const std::string& arg) {
    return !arg.empty() && arg[0] == '(' && arg.find('=') != std::string::npos;
}

// Takes a host argument by the URL rules; `i` points at it and is moved past
// a port argument when one follows.
void TakeHost(const std::vector<std::string>& args, size_t& i, StartupOptions& o) {
    Stripped s = StripUrl(args[i]);
    if (s.kind != kKindNone) o.connectionKind = s.kind;
    // "user:password@" gives both; "user@" keeps a (PASSWORD=..) of the line.
    if (s.hasUser && s.user.find(':') != std::string::npos) o.credentials = Cut(s.user, 255);
    else if (s.hasUser) o.SetUserName(Cut(s.user, 255));
    o.hostNamed = true;
    if (o.connectionKind == kKindModem) {
        o.host = Cut(s.rest, 60);
        return;
    }
    o.host = Cut(s.rest, 255);
    if (i + 1 < args.size() && IsNumber(args[i + 1])) {
        ++i;
        o.host = Cut(o.host + ":" + args[i], 255);
    }
}

}  // namespace

std::string StartupOptions::UserName() const {
    return credentials.substr(0, credentials.find(':'));
}

std::string StartupOptions::Password() const {
    auto colon = credentials.find(':');
    return colon == std::string::npos ? std::string() : credentials.substr(colon + 1);
}

void StartupOptions::SetUserName(std::string_view user) {
    std::string pw = Password();
    credentials = Cut(std::string(user) + (pw.empty() ? "" : ":" + pw), 255);
}

void StartupOptions::SetPassword(std::string_view password) {
    credentials = Cut(UserName() + ":" + std::string(password), 255);
}

std::string RawCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const auto& a : args) {
        if (!line.empty()) line += ' ';
        line += a;
    }
    return line;
}

void ParseKeyValueForm(std::string_view raw, StartupOptions& o) {
    size_t pos = 0;
    for (;;) {
        size_t open = raw.find('(', pos);
        if (open == std::string_view::npos) return;
        size_t eq = raw.find('=', open + 1);
        if (eq == std::string_view::npos) return;  // a group without "=" ends the search
        std::string key = AsciiUpper(raw.substr(open + 1, eq - open - 1));
        size_t close = raw.find(')', eq + 1);
        std::string value = close == std::string_view::npos
                                ? std::string()
                                : std::string(raw.substr(eq + 1, close - eq - 1));
        pos = close == std::string_view::npos ? raw.size() : close + 1;

        if (key == "HOST") {
            o.host = Cut(value, 255);
            o.hostNamed = true;
        } else if (key == "USER") {
            o.SetUserName(value);
        } else if (key == "PASSWORD") {
            o.SetPassword(value);
        } else if (key == "TERM") {
            o.terminalType = Cut(AsciiUpper(value), 20);
        } else if (key == "SETTINGS") {
            o.settingsName = Cut(value, 255);
            o.settingsOrigin = kOriginKeyed;
            o.settingsNamed = true;
            o.refreshTitle = true;
        } else if (key == "COMMTYPE") {
            std::string v = AsciiUpper(value);
            if (v == "SSH") o.connectionKind = kKindSsh;
            else if (v == "TELNET") o.connectionKind = kKindTelnet;
            else if (v == "RLOGIN") o.connectionKind = kKindRlogin;
            else if (v == "MODEM") o.connectionKind = kKindModem;
            else o.messages.push_back("UNKNOWN CONNECTION TYPE: " + value);
        } else if (key == "KIOSK") {
            o.menuName = "SMALLMENU";
            o.menuMask = (AsciiUpper(value) == "ON" || !IsNumber(value)) ? kKioskAllItems
                                                                  : int(NumberOr0(value) & 0x7FFFFFFF);
        } else if (key == "CHARSET") {
            o.charset = Cut(value, 255);
        }
        // "KEYS" is recognised and has no effect; other keys are ignored.
    }
}

StartupOptions ReadUrlStart(const std::string& url) {
    StartupOptions o;
    const std::string up = AsciiUpper(url);
    const bool link = StartsWith(up, "TELNET://") || StartsWith(up, "SSH://") || StartsWith(up, "RLOGIN://");
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; });
    if (!link || !clean) {
        o.messages.push_back("NOT A TELNET, SSH OR RLOGIN LINK: " + Cut(url, 80));
        o.refused = true;
        return o;
    }
    const std::vector<std::string> args{url};
    size_t i = 0;
    TakeHost(args, i, o);
    return o;
}

void ParseArgumentsFirstPass(const std::vector<std::string>& args, const FileProbe& files,
                             const std::string& programDir, StartupOptions& o) {
    bool startupKeyTaken = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty()) continue;
        std::string up = AsciiUpper(arg);

        // Key-and-value groups were read from the raw line; skip them here
        // (a group may span several arguments when its value has blanks).
        if (IsKeyValueStart(arg)) {
            while (i < args.size() && args[i].find(')') == std::string::npos) ++i;
            continue;
        }
        if (arg.size() == 1) {
            if (!startupKeyTaken) {
                o.startupKey = arg[0];
                startupKeyTaken = true;
            }
            continue;
        }
        if (up == "NONE") {
            o.settingsOrigin = kOriginNone;
            o.settingsNamed = true;
            continue;
        }
        if (up == "NEW") {
            o.settingsOrigin = kOriginNew;
            o.settingsNamed = true;
            continue;
        }
        if (StartsWith(up, "LOCAL://")) {
            o.connectionKind = kKindLocalProgram;
            o.localCommand = Cut(arg.substr(8), 255);
            o.localProgramNamed = true;
            o.hostNamed = true;
            continue;
        }
        // Our own serial form, SERIAL://DEVICE[:SPEED,DATABITS,PARITY,STOPBITS]:
        // the device is a path or a port name, never a settings file.
        if (StartsWith(up, "SERIAL://")) {
            o.connectionKind = kKindSerial;
            o.host = Cut(arg.substr(9), 255);
            o.hostNamed = true;
            continue;
        }
        if (up == "TELNET:") {
            o.connectionKind = kKindTelnet;
            if (i + 1 < args.size()) {
                ++i;
                TakeHost(args, i, o);
            }
            continue;
        }
        // A name ending in ".def" is a settings file even when it is missing
        // (loading then says so), and so is any existing file, an absolute
        // name included: neither is ever taken for a host or a switch.
        if (EndsWithDef(up) || (arg[0] == '/' && files.Exists(arg))) {
            o.settingsName = Cut(arg, 255);
            o.settingsNamed = true;
            continue;
        }
        if (arg[0] != '/') {
            std::string name = StripUrl(arg).rest;
            std::string candidates[] = {name, "../" + name,
                                        programDir.empty() ? std::string() : programDir + "/" + name};
            bool isFile = false;
            for (const auto& c : candidates) {
                if (!c.empty() && !name.empty() && files.Exists(c)) {
                    isFile = true;
                    break;
                }
            }
            if (isFile) {
                o.settingsName = Cut(name, 255);
                o.settingsNamed = true;
            } else {
                TakeHost(args, i, o);
            }
            continue;
        }
        if (StartsWith(up, "/M:")) {
            o.screenMemory = NumberOr0(arg.substr(3));
        } else if (StartsWith(up, "/H:")) {
            if (arg.size() > 3) {
                std::vector<std::string> rest(args.begin() + std::ptrdiff_t(i), args.end());
                rest[0] = arg.substr(3);
                size_t j = 0;
                TakeHost(rest, j, o);
                i += j;
            } else if (i + 1 < args.size()) {
                ++i;
                TakeHost(args, i, o);
            }
        } else if (up == "/C") {
            o.chooseSettings = true;
        } else if (up == "/TS") {
            o.connectionKind = kKindSerial;
        } else if (up == "/TT") {
            o.connectionKind = kKindTelnet;
        } else if (up == "/TP") {
            o.connectionKind = kKindPicLan;
        } else if (up == "/TR") {
            o.connectionKind = kKindRlogin;
        } else if (up == "/TM") {
            o.connectionKind = kKindModem;
        } else if (up == "/TH") {
            o.connectionKind = kKindSsh;
        } else if (up == "/TL") {
            o.connectionKind = kKindLocalProgram;
        } else if (up == "/TN") {
            // accepted, no effect
        } else if (up == "/K") {
            o.menuName = "SMALLMENU";
            o.menuMask = kKioskAllItems;
        } else if (StartsWith(up, "/K:")) {
            o.menuName = "SMALLMENU";
            std::string n = arg.substr(3);
            o.menuMask = IsNumber(n) && n.size() <= 9 ? int(NumberOr0(n)) : kKioskAllItems;
        } else if (up == "/V") {
            o.commDebug = true;
        } else if (StartsWith(up, "/D") && arg.size() >= 3) {
            if (arg.size() == 3 && i + 1 < args.size()) ++i;  // the text is the next argument
        } else {
            o.messages.push_back("Illegal parameter: " + arg);
        }
    }
}

std::string DecodeKeyDefinitionText(std::string_view text) {
    // "${NAME}" is a variable for the command it is in, not the braces of a
    // local action: they go in as literal braces.
    std::string out;
    bool inVariable = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') {
            size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                std::string token = AsciiUpper(text.substr(i + 1, close - i - 1));
                if (token == "ESC") out += char(27);
                else if (token == "F6") out += std::string("\0@", 2);
                i = close;
                continue;
            }
        }
        if ((c == '{' && i > 0 && text[i - 1] == '$') || (c == '}' && inVariable)) {
            out += '~';
            inVariable = c == '{';
        }
        out += c;
    }
    return out;
}

void ParseArgumentsSecondPass(const std::vector<std::string>& args, StartupOptions& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (IsKeyValueStart(arg)) {
            while (i < args.size() && args[i].find(')') == std::string::npos) ++i;
            continue;
        }
        if (arg.size() < 3 || arg[0] != '/' || std::toupper(static_cast<unsigned char>(arg[1])) != 'D')
            continue;
        char key = arg[2];
        std::string text = arg.substr(3);
        if (arg.size() == 3 && i + 1 < args.size()) text = args[++i];
        o.keyDefinitions.emplace_back(key, DecodeKeyDefinitionText(text));
    }
}

}  // namespace qw::core
