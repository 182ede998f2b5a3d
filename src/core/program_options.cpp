#include <cstdlib>

#include "core/startup_options.h"

namespace qw::core {

ProgramOptions TakeProgramOptions(std::vector<std::string>& args) {
    ProgramOptions p;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "--" ends the options: what follows is taken as it is.
        if (a == "--") {
            rest.insert(rest.end(), args.begin() + long(i) + 1, args.end());
            break;
        }
        // A dash and a letter ("-h") is no host, file or switch of ours.
        if (a.size() > 1 && a[0] == '-' && a[1] != '-') {
            p.errors.push_back("unknown option " + a);
            continue;
        }
        if (a.rfind("--", 0) != 0) {
            rest.push_back(a);
            continue;
        }
        std::string name = a, value;
        bool hasValue = false;
        if (auto eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        auto needValue = [&]() -> bool {
            if (!hasValue && i + 1 < args.size()) {
                value = args[++i];
                hasValue = true;
            }
            if (hasValue && !value.empty()) return true;
            p.errors.push_back("option " + name + " needs a value");
            return false;
        };
        // A switch takes no value: "--headless=no" would not mean what it says.
        auto flag = [&](bool& field) {
            if (hasValue) p.errors.push_back("option " + name + " takes no value");
            else field = true;
        };
        if (name == "--help") {
            flag(p.help);
        } else if (name == "--version") {
            flag(p.version);
        } else if (name == "--headless") {
            flag(p.headless);
        } else if (name == "--console") {
            flag(p.console);
        } else if (name == "--accept-new-host-key") {
            flag(p.acceptNewHostKey);
        } else if (name == "--trust-host-commands") {
            flag(p.trustHostCommands);
        } else if (name == "--dump-screen") {
            if (needValue()) p.dumpScreen = value;
        } else if (name == "--dump-graphics") {
            if (needValue()) p.dumpGraphics = value;
        } else if (name == "--url") {
            if (needValue()) p.url = value;
        } else if (name == "--exit-on") {
            if (needValue()) p.exitOn = value;
        } else if (name == "--exit-after") {
            if (needValue()) {
                char* end = nullptr;
                double s = std::strtod(value.c_str(), &end);
                if (end == value.c_str() || *end != 0 || !(s > 0) || s > 1e9)
                    p.errors.push_back("option --exit-after wants a number of seconds, not \"" + value + "\"");
                else
                    p.exitAfterSeconds = s;
            }
        } else {
            p.errors.push_back("unknown option " + name);
        }
    }
    if (p.headless && p.console) p.errors.push_back("options --headless and --console exclude each other");
    if (p.url && !rest.empty()) p.errors.push_back("option --url takes the link alone, without other arguments");
    args = std::move(rest);
    return p;
}

std::string ProgramOptionsHelp() {
    return "Usage: quillwin [options] [settings-file | host [port] | URL] [key] [/switches] [(KEY=value)...]\n"
           "\n"
           "Options:\n"
           "  --help                   show this text\n"
           "  --version                print the version\n"
           "  --headless               run without a window\n"
           "  --console                run in this text terminal instead of a window\n"
           "  --dump-screen=FILE       at exit, write the screen and the cursor position to FILE\n"
           "  --dump-graphics=FILE     at exit, write the graphics screen of a run without a window to FILE (PPM)\n"
           "  --exit-after=SECONDS     end the run after SECONDS\n"
           "  --exit-on=TEXT           end the run once TEXT appears on the screen\n"
           "  --url=URL                open a telnet, ssh or rlogin link (as the desktop's handler of links)\n"
           "  --accept-new-host-key    accept and store the key of an SSH host seen for the first time\n"
           "  --trust-host-commands    let commands from the host run programs and reach files and secrets\n"
           "  --                       end of the options: what follows is an argument\n"
           "\n"
           "Arguments:\n"
           "  NONE | NEW | FILE        no settings file | built-in defaults | the settings file\n"
           "  host [port], TELNET://[user@]host[/], RLOGIN://..., SSH://..., MODEM://number\n"
           "  LOCAL://[command]        a program of this machine (empty: your login shell)\n"
           "  SERIAL://DEVICE[:SPEED,DATABITS,PARITY,STOPBITS]  e.g. SERIAL:///dev/ttyUSB0:9600,8,N,1\n"
           "  k                        the key whose macro runs at start\n"
           "  /H:host /M:bytes /C /TS /TT /TP /TR /TM /TH /K /K:mask /V /Dk<text>\n"
           "  (HOST=..) (USER=..) (PASSWORD=..) (TERM=..) (SETTINGS=..) (COMMTYPE=..) (KIOSK=..) (CHARSET=..)\n";
}

}  // namespace qw::core
