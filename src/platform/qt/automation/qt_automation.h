#pragma once
// The desktop's script engine and message bus for the scripting and
// automation words (script/automation_ports.h): Qt's JavaScript engine, and
// the session bus through QtDBus, where the program also offers its own
// objects to other programs.
#include <memory>
#include <string>

#include "script/automation_ports.h"

namespace qw::platform::qt {

// A fresh JavaScript engine.
std::unique_ptr<script::ScriptEngine> NewScriptEngine();

// The program on the session bus.
class QtAutomation final : public script::DesktopAutomation, public script::AutomationBus, public script::ConversationBus {
public:
    QtAutomation();
    ~QtAutomation() override;

    // Offers the program's objects: "org.quillwin.QuillWin" (when no other
    // run holds it) and "org.quillwin.QuillWin.p" and the process id; false
    // when there is no session bus.
    bool Offer(script::ProgramCalls calls) override;
    // The bus name the program answers on.
    std::string ServiceName() const;
    // Delivers the bus's calls to the program; a run without a window has
    // no other event loop that would.
    void Pump() override;
    bool WantsTurns() const override;
    std::unique_ptr<script::ScriptEngine> NewEngine() override { return NewScriptEngine(); }
    script::AutomationBus* Bus() override { return this; }
    script::ConversationBus* Conversations() override { return this; }

    bool Connected() const override;
    bool Registered(const std::string& service) override;
    std::string RootObject(const std::string& service) override;
    bool Get(const std::string& service, const std::string& object, const std::string& member, script::BusValue& value,
             std::string& error) override;
    bool Set(const std::string& service, const std::string& object, const std::string& member,
             const script::BusValue& value, std::string& error) override;
    bool Call(const std::string& service, const std::string& object, const std::string& member,
              const std::vector<std::string>& arguments, script::BusValue& result, std::string& error) override;

    int Connect(const std::string& application, const std::string& topic, bool& started) override;
    int Execute(const std::string& application, const std::string& topic, const std::string& command) override;
    int Poke(const std::string& application, const std::string& topic, const std::string& item,
             const std::string& data) override;
    int Request(const std::string& application, const std::string& topic, const std::string& item,
                std::string& data) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The program's names on the bus.
inline constexpr const char* kProgramService = "org.quillwin.QuillWin";
inline constexpr const char* kProgramObject = "/org/quillwin/QuillWin";
inline constexpr const char* kProgramInterface = "org.quillwin.QuillWin";
inline constexpr const char* kScreenObject = "/org/quillwin/QuillWin/Screen";
inline constexpr const char* kScreenInterface = "org.quillwin.QuillWin.Screen";
// A conversation partner's object and interface.
inline constexpr const char* kConversationObject = "/org/quillwin/Dde";
inline constexpr const char* kConversationInterface = "org.quillwin.Dde";

}  // namespace qw::platform::qt
