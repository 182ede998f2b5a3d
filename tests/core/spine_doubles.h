#pragma once
// Doubles of the spine's ports: built-in settings, no connection, a plain
// screen, keys from a queue and no command words.
#include <map>
#include <string>
#include <vector>

#include "core/services.h"

namespace qw::core::testing {

class DefaultSettings : public SettingsPort {
public:
    void Load(const StartupOptions& options) override { fileName_ = options.settingsName; }
    SpineSettings Values() const override { return values; }
    void ApplyOverrides(const StartupOptions& options) override;
    bool ExitCheck(bool) override { return true; }
    std::string FileName() const override { return fileName_; }
    bool Continue() const override { return !aborted; }
    SpineSettings values;
    bool aborted = false;  // the first-run dialog was ended with Abort

private:
    std::string fileName_;
};

// No host link: opening reports that the kind cannot be served.
class NoConnection : public ConnectionPort {
public:
    int Open(bool) override { return 1; }
    std::string ResultText(int) const override { return "CONNECTION NOT AVAILABLE"; }
    void Poll() override {}
    bool IsOpen() const override { return false; }
    bool Send(std::string_view bytes) override {
        sent.append(bytes);
        return true;
    }
    void Close() override {}
    std::string sent;  // what the loop transmitted, for a look afterwards
};

// A screen of blank rows that shows status messages and nothing else.
class PlainScreen : public ScreenPort {
public:
    bool InitMemory(long, uint32_t) override { return true; }
    bool SelectTerminalType(const std::string& name) override { return !name.empty(); }
    void ClearAndHome() override { ++changes_; }
    void ReceiveLoop() override {}
    void Bell() override { ++bells; }
    void StatusMessage(std::string_view text) override { status = std::string(text); }
    void RefreshStatus(bool) override {}
    int Rows() const override { return 24; }
    std::string RowText(int) const override { return {}; }
    int CursorRow() const override { return 1; }
    int CursorCol() const override { return 1; }
    uint64_t ChangeCount() const override { return changes_; }
    int bells = 0;
    std::string status;

private:
    uint64_t changes_ = 0;
};

// Keys straight from a queue: characters as themselves, key definitions
// kept as their bytes.
class PlainKeyboard : public KeyboardPort {
public:
    int PumpKeyEvent() override { return -1; }
    bool HasKey() const override { return !queue.empty(); }
    bool TakeKey(std::string& bytes) override;
    void DefineKey(char key, const std::string& bytes) override { definitions[key] = bytes; }
    bool HasDefinition(char key) const override { return definitions.count(key) != 0; }
    void StartKeyRun(char key) override;
    bool KeyRunActive() const override { return runActive; }
    std::vector<int> queue;
    bool runActive = false;  // the queued keys come from a key definition
    std::map<char, std::string> definitions;
};

// Knows no command words yet: every command fails.
class NoCommands : public CommandPort {
public:
    uint32_t Run(const std::string& line) override {
        ran.push_back(line);
        return 0x30000003;  // "Function failed"
    }
    std::vector<std::string> ran;
};


inline void DefaultSettings::ApplyOverrides(const StartupOptions& o) {
    if (o.connectionKind != kKindNone) values.connectionKind = o.connectionKind;
    if (!o.terminalType.empty()) values.terminalType = o.terminalType;
    if (o.hostNamed) {
        if (values.connectionKind == kKindModem) values.phoneNumber = o.host;
        else values.hostName = o.host;
    }
    if (!o.credentials.empty()) {
        values.userName = o.UserName();
        values.password = o.Password();
    }
}

inline bool PlainKeyboard::TakeKey(std::string& bytes) {
    if (queue.empty()) return false;
    int code = queue.front();
    queue.erase(queue.begin());
    if (code > 0 && code < 256) {
        auto it = definitions.find(char(code));
        bytes = it != definitions.end() ? it->second : std::string(1, char(code));
    }
    return true;
}

inline void PlainKeyboard::StartKeyRun(char key) {
    auto it = definitions.find(key);
    if (it == definitions.end()) return;
    for (unsigned char c : it->second) queue.push_back(c);
}
}  // namespace qw::core::testing
