#pragma once
// What the scripting and automation words need of the desktop: a script
// engine, a message bus to drive other programs, and conversations with
// them. The Qt front end's automation library implements them (on Qt's
// JavaScript engine and the session bus); tests give their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qw::script {

// A procedure of a script's global module.
struct ScriptProcedure {
    std::string name;
    int arguments = 0;
};

struct ScriptError {
    int number = 0;
    std::string description;
    int line = 0;
    int column = 0;
};

class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;
    // The languages it runs, compared without regard to case.
    virtual bool Speaks(const std::string& language) const = 0;
    // Loads `code`; false with the error when it does not compile or its
    // top level fails. The procedures it defines, in order.
    virtual bool Load(const std::string& code, std::vector<ScriptProcedure>& procedures, ScriptError& error) = 0;
    // Runs a procedure of the loaded code for at most `timeoutSeconds`
    // (0 or less: no limit). The returned value as text (nullopt when it
    // returned none); false with the error when it failed or ran too long.
    virtual bool Call(const std::string& procedure, const std::vector<std::string>& arguments, int timeoutSeconds,
                      std::optional<std::string>& result, ScriptError& error) = 0;
};

// A value a member gives or takes.
struct BusValue {
    enum class Kind : uint8_t { kNone, kText, kBool, kObject } kind = Kind::kNone;
    std::string text;  // the text, "True"/"False", or the object's path
    bool flag = false;
};

// Objects of other programs on the message bus, as the OLE word drives them.
class AutomationBus {
public:
    virtual ~AutomationBus() = default;
    virtual bool Connected() const = 0;
    // A program of that name is running, or the bus can start it.
    virtual bool Registered(const std::string& service) = 0;
    // The service's root object (the service's name as a path).
    virtual std::string RootObject(const std::string& service) = 0;
    // Each false with the bus's error text in `error`.
    virtual bool Get(const std::string& service, const std::string& object, const std::string& member,
                     BusValue& value, std::string& error) = 0;
    virtual bool Set(const std::string& service, const std::string& object, const std::string& member,
                     const BusValue& value, std::string& error) = 0;
    virtual bool Call(const std::string& service, const std::string& object, const std::string& member,
                      const std::vector<std::string>& arguments, BusValue& result, std::string& error) = 0;
};

// A conversation partner (the bus form of a DDE server): its commands,
// items, and the program that starts it.
class ConversationBus {
public:
    virtual ~ConversationBus() = default;
    virtual bool Connected() const = 0;
    // 0 or one of the conversation error numbers (kDde*): kDdeStartFailed
    // when no such partner runs or can be started, kDdeNoConversation when
    // it does not take the topic. `started`: the partner was not running
    // and was started for this.
    virtual int Connect(const std::string& application, const std::string& topic, bool& started) = 0;
    virtual int Execute(const std::string& application, const std::string& topic, const std::string& command) = 0;
    virtual int Poke(const std::string& application, const std::string& topic, const std::string& item,
                     const std::string& data) = 0;
    virtual int Request(const std::string& application, const std::string& topic, const std::string& item,
                        std::string& data) = 0;
};

// The conversation errors, by the numbers hosts and scripts know.
inline constexpr int kDdeDataTimeout = 16386;
inline constexpr int kDdeExecuteTimeout = 16389;
inline constexpr int kDdeNotProcessed = 16393;
inline constexpr int kDdeNoConversation = 16394;
inline constexpr int kDdePokeTimeout = 16395;
inline constexpr int kDdeServerDied = 16398;
inline constexpr int kDdeStartFailed = 16999;

// What the program offers others on the bus: its commands and screen.
struct ProgramCalls {
    // Runs a command line; its result code and the reply it left for the host.
    std::function<std::pair<uint32_t, std::string>(const std::string& line)> execute;
    std::function<std::string(int row)> screenRow;
    std::function<std::string()> version;
    std::function<std::string()> title;
    std::function<void(const std::string&)> setTitle;
    // A variable's value, for a conversation's request.
    std::function<std::string(const std::string& name)> variable;
};

}  // namespace qw::script

namespace qw::script {

// The desktop's side of all of it, as the front end provides it.
class DesktopAutomation {
public:
    virtual ~DesktopAutomation() = default;
    virtual std::unique_ptr<ScriptEngine> NewEngine() = 0;
    virtual AutomationBus* Bus() = 0;
    virtual ConversationBus* Conversations() = 0;
    // Offers the program's own objects on the bus; false when there is none.
    virtual bool Offer(ProgramCalls calls) = 0;
    // Delivers what the bus brought; the main loop calls it at each turn.
    virtual void Pump() = 0;
    // Whether only those turns deliver it (a run without a window, whose
    // bus no event wakes): the idle loop then turns a tick at a time.
    virtual bool WantsTurns() const { return false; }
};

}  // namespace qw::script
