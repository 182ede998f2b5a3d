#include "core/program.h"
#include "quillwin/version.h"

namespace qw::core {
namespace {

constexpr const char* kProgramTitle = "QuillWin";

}  // namespace

bool Program::Start(StartupOptions options, const platform::ProgramDirs& dirs) {
    options_ = std::move(options);
    StartupOptions& o = options_;

    // Step 3: NONE and NEW clear the name; /C lets the user choose.
    if (o.settingsOrigin == kOriginNone || o.settingsOrigin == kOriginNew) o.settingsName.clear();
    if (o.chooseSettings) {
        std::vector<std::string> names;
        std::string cwd = platform::CurrentDirectory();
        for (auto& n : platform::ListFiles(cwd, ".def")) names.push_back(n.substr(0, n.size() - 4));
        int pick = s_.dialogs->ChooseFromList(std::string(kProgramTitle) + " - Choose a settings file", names);
        if (pick < 0) {
            st_.exitCode = 0;
            return false;
        }
        o.settingsName = platform::JoinPath(cwd, names[size_t(pick)] + ".def");
        o.settingsNamed = true;
    }
    for (const auto& m : o.messages) s_.dialogs->Message(kProgramTitle, m);
    if (o.refused) {
        st_.exitCode = 2;
        return false;
    }

    // Step 4: load the settings and reset the per-run state.
    s_.settings->Load(o);
    st_ = CoreState{};
    if (!s_.settings->Continue()) return false;  // exit code 0: the user's choice
    st_.versionText = std::string("Version ") + kVersion;
    (void)dirs;

    // Step 5: the command line overrides the file.
    s_.settings->ApplyOverrides(o);
    if (!s_.window->Create(o)) {
        st_.exitCode = 1;
        return false;
    }

    // Step 6: key definitions of the second pass.
    for (const auto& [key, bytes] : o.keyDefinitions) s_.keyboard->DefineKey(key, bytes);

    // Step 7: the startup macro.
    SpineSettings v = s_.settings->Values();
    if (o.startupKey && s_.keyboard->HasDefinition(o.startupKey))
        s_.keyboard->StartKeyRun(o.startupKey);
    else if (v.startupKey && s_.keyboard->HasDefinition(v.startupKey))
        s_.keyboard->StartKeyRun(v.startupKey);

    // Step 8: the splash screen when no settings file was found or named.
    if (o.settingsOrigin != kOriginDefault && o.settingsOrigin != kOriginKeyed &&
        o.settingsOrigin != kOriginNew)
        s_.window->ShowSplash();

    // Step 9: the printer device.
    if (!v.printerName.empty() && v.printerName != "WPRN" && !s_.aux->OpenPrinterDevice(v.printerName))
        s_.dialogs->Message(kProgramTitle, "CAN'T OPEN PRINTER NAMED: " + v.printerName);

    // Steps 11 and 12 come before the connection: the screen has its size
    // when the link opens, so the first size the host is told (telnet NAWS,
    // the SSH pty request, the local program's terminal) is the real one.
    // Step 11: the screen memory.
    if (!s_.screen->InitMemory(o.screenMemory, v.reviewLines)) {
        platform::ConsoleWrite("INSUFFICIENT MEMORY\n");
        st_.exitCode = 1;
        return false;
    }
    // Step 12: the terminal type, VT220 when the name is unknown.
    if (!s_.screen->SelectTerminalType(v.terminalType)) {
        if (!o.terminalType.empty())
            s_.dialogs->Message(kProgramTitle, "UNKNOWN TERMINAL TYPE: " + o.terminalType + " - VT220 is used");
        s_.screen->SelectTerminalType("VT220");
    }
    // The character set of the command line, once the screen exists and
    // the type has set its own: the type's defaults would undo ISO, DEC or
    // OEM. A set the program does not know leaves the settings' in force.
    if (!o.charset.empty() && s_.commands->Run("CHARSET " + o.charset) != 1)
        s_.dialogs->Message(kProgramTitle, "UNKNOWN CHARACTER SET: " + o.charset);
    // Step 13's clear comes before the connection: what the link writes on
    // the screen while it opens (a modem's answers as it dials) stays.
    s_.screen->ClearAndHome();

    // Step 10: connect.
    if (!s_.keyboard->KeyRunActive() || v.autoConnect) {
        uint8_t kind = v.connectionKind;
        bool target = kind != kKindNone &&
                      (kind == kKindSerial || kind == kKindModem || kind == kKindLocalProgram ||
                       !v.hostName.empty()) &&
                      (kind != kKindModem || !v.phoneNumber.empty());
        if (v.autoConnect && target) {
            int result = s_.connection->Open(true);
            if (result == 0) {
                ArmAutoLogin();
            } else {
                if (v.connectFailureKey && s_.keyboard->HasDefinition(v.connectFailureKey))
                    s_.keyboard->StartKeyRun(v.connectFailureKey);
                else
                    s_.dialogs->Message(kProgramTitle, s_.connection->ResultText(result));
                if (o.hostNamed || v.forbidHostChange || !s_.window->MenuAllowsCorrection()) {
                    s_.connection->Close();
                    st_.exitCode = 1;
                    return false;
                }
            }
        } else {
            s_.window->ShowCommunicationSettings();
        }
    }

    // Step 13.
    s_.keyboard->PumpKeyEvent();
    // Step 14: the run-time limit.
    if (v.runTimeLimitSeconds) st_.runTimeLimit = clock_.AfterSeconds(v.runTimeLimitSeconds);
    return true;
}

}  // namespace qw::core
