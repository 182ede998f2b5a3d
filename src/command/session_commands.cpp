// Program control and the small session commands.

#include "command/interpreter.h"
#include "command/text.h"

namespace qw::command {
namespace {

void End(Interpreter& interp, Invocation& inv, uint8_t runState) {
    if (!interp.endProgram || !interp.endProgram(runState)) interp.Failed(inv);
}

void DoVersion(Interpreter& interp, Invocation&) { interp.User().Message(interp.versionText); }
void DoVersionS(Interpreter& interp, Invocation&) { interp.SetLineReply(interp.versionText); }

void DoMessage(Interpreter& interp, Invocation& inv) {
    interp.User().Message(interp.Substitute(inv, inv.args.RestOfLine()));
}

void DoExpect(Interpreter& interp, Invocation& inv) {
    std::string a = inv.args.NextWord();
    std::string b = inv.args.NextWord();
    if (!a.empty() && a.back() == '\r') a.pop_back();
    if (!b.empty() && b.back() == '\r') b.pop_back();
    interp.State().wideReply.clear();
    if (a != b) interp.Failed(inv);
}

void DoEnvS(Interpreter& interp, Invocation& inv) {
    std::string name = inv.args.NextWord();
    std::string value = interp.Substitute(inv, "${" + name + "}");
    interp.SetLineReply(value);
}

// BEEP [ON | OFF | SLOW | IDLE switch]
void DoBeep(Interpreter& interp, Invocation& inv) {
    settings::Record* rec = interp.Record();
    if (!rec) return interp.Failed(inv);
    std::string w = AsciiUpper(inv.args.NextWord());
    if (w.empty() || w == "ON") {
        settings::Set(*rec, settings::kBell, 1);
    } else if (w == "OFF" || w == "OF") {
        settings::Set(*rec, settings::kBell, 0);
    } else if (IsBeginningOf(w, "SLOW")) {
        settings::Set(*rec, settings::kBell, 2);
    } else if (IsBeginningOf(w, "IDLE")) {
        auto on = inv.args.Switch(settings::Get(*rec, settings::kBeepIdle));
        if (!on) return inv.Invalid();
        settings::Set(*rec, settings::kBeepIdle, *on);
    } else {
        inv.Invalid();
    }
}

// NO LOCK = LOCK OFF; NO BEEP = BEEP OFF; NO BEEP IDLE = BEEP IDLE OFF.
void DoNo(Interpreter& interp, Invocation& inv) {
    settings::Record* rec = interp.Record();
    if (!rec) return interp.Failed(inv);
    std::string w = AsciiUpper(inv.args.NextWord());
    if (w == "LOCK") {
        settings::Set(*rec, settings::kKeyboardLockDisabled, true);
    } else if (w == "BEEP") {
        std::string next = AsciiUpper(inv.args.NextWord());
        if (next.empty()) settings::Set(*rec, settings::kBell, 0);
        else if (IsBeginningOf(next, "IDLE")) settings::Set(*rec, settings::kBeepIdle, false);
        else inv.Invalid();
    } else {
        inv.Invalid();
    }
}

void DoDefaults(Interpreter& interp, Invocation& inv) {
    if (!interp.saveDefaults || !interp.saveDefaults()) interp.Failed(inv);
}

}  // namespace

void RegisterSessionCommands(Interpreter& interp) {
    interp.Register(Action::kE, [](Interpreter& i, Invocation& inv) { End(i, inv, 1); });
    interp.Register(Action::kCpm, [](Interpreter& i, Invocation& inv) { End(i, inv, 1); });
    interp.Register(Action::kDropout, [](Interpreter& i, Invocation& inv) { End(i, inv, 2); });
    interp.Register(Action::kStay, [](Interpreter& i, Invocation& inv) { End(i, inv, 3); });
    interp.Register(Action::kStayG, [](Interpreter& i, Invocation& inv) { End(i, inv, 3); });
    interp.Register(Action::kVersion, DoVersion);
    interp.Register(Action::kVersionS, DoVersionS);
    interp.Register(Action::kMessage, DoMessage);
    interp.Register(Action::kExpect, DoExpect);
    interp.Register(Action::kEnvS, DoEnvS);
    interp.Register(Action::kBeep, DoBeep);
    interp.Register(Action::kNo, DoNo);
    interp.Register(Action::kDefaults, DoDefaults);
}

}  // namespace qw::command
