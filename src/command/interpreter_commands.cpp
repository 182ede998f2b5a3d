// The commands that belong to the interpreter itself.

#include "command/interpreter.h"
#include "command/text.h"

namespace qw::command {
namespace {

void DoSet(Interpreter& interp, Invocation& inv) {
    if (auto shown = interp.Variables().Set(inv.args.Line())) {
        if (inv.FromHost()) return;  // the host does not get to read the variables
        interp.User().Message(*shown);
    }
}

void DoOnError(Interpreter& interp, Invocation& inv) {
    if (inv.args.AtEnd()) {
        interp.State().errorKey = 0;
        return;
    }
    auto key = inv.args.KeyArgument();
    if (!key) return inv.Invalid();
    interp.State().errorKey = *key;
}

void DoRecord(Interpreter& interp, Invocation& inv) {
    MacroRecorder& rec = interp.Recorder();
    ArgReader peek(inv.args.Line(), inv.args.Position());
    std::string word = peek.NextWord();
    std::string up = AsciiUpper(word);
    if (word.empty() || up == "ON") {
        rec.Start();
        return;
    }
    if (up == "CANCEL") {
        rec.Cancel();
        return;
    }
    if (up == "OFF") {
        std::string macro = rec.StopForPrompt();
        if (macro.empty()) return;
        if (auto key = interp.Keys().PromptKey("Macro key to record (ESC to cancel): "))
            interp.Keys().DefineUser(*key, macro, true);
        return;
    }
    auto key = inv.args.KeyArgument();
    if (!key) {
        inv.Invalid();
        if (interp.DivertToErrorKey()) {
            inv.ok = true;
            inv.result = kResultDiverted;
        }
        return;
    }
    interp.Keys().DefineUser(*key, rec.StopForKey(*key), true);
}

void DoForceError(Interpreter& interp, Invocation& inv) { interp.Failed(inv); }

}  // namespace

void RegisterInterpreterCommands(Interpreter& interp) {
    interp.Register(Action::kSet, DoSet);
    interp.Register(Action::kOnerror, DoOnError);
    interp.Register(Action::kRecord, DoRecord);
    interp.Register(Action::kForceerror, DoForceError);
}

}  // namespace qw::command
