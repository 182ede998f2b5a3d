#include <cstdlib>

#include "core/startup_options.h"

namespace qw::core {

ProgramOptions TakeProgramOptions(std::vector<std::string>& args) {
    ProgramOptions p;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0 || a.size() == 2) {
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
            if (hasValue) return true;
            if (i + 1 < args.size()) {
                value = args[++i];
                return true;
            }
            p.errors.push_back("option " + name + " needs a value");
            return false;
        };
        if (name == "--help") {
            p.help = true;
        } else if (name == "--version") {
            p.version = true;
        } else if (name == "--headless") {
            p.headless = true;
        } else if (name == "--console") {
            p.console = true;
        } else if (name == "--accept-new-host-key") {
            p.acceptNewHostKey = true;
        } else if (name == "--trust-host-commands") {
            p.trustHostCommands = true;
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
           "\n"
           "Arguments:\n"
           "  NONE | NEW | FILE        no settings file | built-in defaults | the settings file\n"
           "  host [port], TELNET://[user@]host[/], RLOGIN://..., SSH://..., MODEM://number\n"
           "  SERIAL://DEVICE[:SPEED,DATABITS,PARITY,STOPBITS]  e.g. SERIAL:///dev/ttyUSB0:9600,8,N,1\n"
           "  k                        the key whose macro runs at start\n"
           "  /H:host /M:bytes /C /TS /TT /TP /TR /TM /TH /K /K:mask /V /Dk<text>\n"
           "  (HOST=..) (USER=..) (PASSWORD=..) (TERM=..) (SETTINGS=..) (COMMTYPE=..) (KIOSK=..) (CHARSET=..)\n";
}

}  // namespace qw::core
