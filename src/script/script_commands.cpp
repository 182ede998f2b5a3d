#include "script/script_commands.h"

#include "command/arguments.h"
#include "platform/files.h"
#include "platform/process.h"
#include "text/case.h"
#include "text/utf8.h"

namespace qw::script {

using command::ArgReader;
using command::Interpreter;
using command::Invocation;

ScriptRequest ParseScriptRequest(std::string_view line) {
    ScriptRequest r;
    ArgReader args{std::string(line)};
    r.file = args.NextWord();
    for (std::string w = args.NextWord(); !w.empty(); w = args.NextWord()) {
        if (w.size() >= 3 && w[1] == ':') {
            const char option = text::AsciiUpper(w[0]);
            const std::string value = w.substr(2);
            if (option == 'E') {
                r.language = value;
                continue;
            }
            if (option == 'M') {
                r.procedure = value;
                continue;
            }
            if (option == 'T') {
                r.timeout = std::atoi(value.c_str());
                continue;
            }
        }
        r.argument = w;
    }
    return r;
}

std::string ScriptLanguage(const ScriptRequest& r) {
    if (!r.language.empty()) return r.language;
    const std::string upper = text::AsciiUpper(r.file);
    return upper.ends_with(".VBS") ? "VBScript" : "JavaScript";
}

namespace {
std::string ErrorText(const char* found, const char* code, const ScriptError& e) {
    return std::string(found) + "\r\n\r\n" + code + std::to_string(e.number) + "\r\nDescription : " + e.description +
           "\r\nOn script Line : " + std::to_string(e.line) + ", Column : " + std::to_string(e.column);
}
}  // namespace

std::string ScriptErrorText(const ScriptError& e) { return ErrorText("Script error found: ", "Error code: ", e); }
std::string RunnerErrorText(const ScriptError& e) { return ErrorText("Script Error Found : ", "Error Code : ", e); }

const ScriptProcedure* FindProcedure(const std::vector<ScriptProcedure>& procedures, std::string_view name) {
    for (const ScriptProcedure& p : procedures)
        if (p.name == name) return &p;
    for (const ScriptProcedure& p : procedures)
        if (text::EqualsAsciiUpper(text::AsciiUpper(p.name), text::AsciiUpper(name))) return &p;
    return nullptr;
}

namespace {

void Show(AutomationContext& ctx, const std::string& text) {
    if (ctx.message) ctx.message(text);
}

// A failure of a word whose own message was shown: the error key takes it
// when one is set, else "INVALID FUNCTION".
void Invalid(Interpreter& interp, Invocation& inv) {
    if (interp.DivertToErrorKey()) {
        inv.result = command::kResultDiverted;
        return;
    }
    inv.Invalid();
}

}  // namespace

namespace {

// A fresh engine with the request's file loaded; null after the failure was
// shown. `runner` picks the runner window's words for a script error.
std::unique_ptr<ScriptEngine> LoadScript(const ScriptRequest& r, AutomationContext& ctx,
                                         std::vector<ScriptProcedure>& procedures, bool runner) {
    constexpr std::size_t kMaxScript = 4u << 20;
    std::unique_ptr<ScriptEngine> engine = ctx.newEngine ? ctx.newEngine() : nullptr;
    if (!engine) {
        Show(ctx, "Unable to initialize the script engine, terminated");
        return nullptr;
    }
    const std::string language = ScriptLanguage(r);
    if (!engine->Speaks(language)) {
        Show(ctx, language + " is not available here; scripts run in JavaScript (E:JavaScript)");
        return nullptr;
    }
    const std::optional<std::string> path = platform::FindFile(r.file);
    std::optional<std::vector<uint8_t>> bytes = path ? platform::ReadFile(*path, kMaxScript + 1) : std::nullopt;
    if (!bytes || bytes->size() > kMaxScript) {
        Show(ctx, (bytes ? "FILE TOO LARGE: " : "FILE NOT FOUND: ") + r.file);
        return nullptr;
    }
    ScriptError error;
    if (!engine->Load(std::string(bytes->begin(), bytes->end()), procedures, error)) {
        Show(ctx, runner ? RunnerErrorText(error) : ScriptErrorText(error));
        return nullptr;
    }
    return engine;
}

}  // namespace

std::optional<std::string> RunScriptRunner(ScriptRunnerView& view, AutomationContext& ctx) {
    std::optional<ScriptRequest> r;
    while ((r = view.AskScript()) && r->file.empty()) Show(ctx, "Please input the script file here");
    if (!r) return std::nullopt;
    std::vector<ScriptProcedure> procedures;
    std::unique_ptr<ScriptEngine> engine = LoadScript(*r, ctx, procedures, true);
    if (!engine) return std::nullopt;
    const ScriptProcedure* proc = nullptr;
    while (!proc) {
        const std::optional<std::size_t> chosen = view.ChooseProcedure(procedures);
        if (!chosen || *chosen >= procedures.size()) return std::nullopt;
        proc = &procedures[*chosen];
        if (proc->arguments > 1) {
            Show(ctx, "More than one argument in startup subroutine is not allowed; please select another one");
            proc = nullptr;
        }
    }
    std::vector<std::string> args;
    if (proc->arguments == 1) {
        std::optional<std::string> arg = ctx.askText ? ctx.askText("Argument for " + proc->name) : std::nullopt;
        if (!arg || arg->empty()) return std::nullopt;
        args.push_back(*arg);
    }
    std::optional<std::string> result;
    ScriptError error;
    if (!engine->Call(proc->name, args, r->timeout, result, error)) {
        Show(ctx, RunnerErrorText(error));
        return std::nullopt;
    }
    if (!result) return std::string();
    Show(ctx, "Value returned from function " + proc->name + " = \"" + *result + "\"");
    return result;
}

std::optional<std::string> RunScript(const ScriptRequest& r, AutomationContext& ctx) {
    std::vector<ScriptProcedure> procedures;
    std::unique_ptr<ScriptEngine> engine = LoadScript(r, ctx, procedures, false);
    if (!engine) return std::nullopt;
    ScriptError error;
    const ScriptProcedure* proc = FindProcedure(procedures, r.procedure);
    if (!proc) {
        Show(ctx, "Script module " + r.procedure + " not found in file " + r.file);
        return std::nullopt;
    }
    std::vector<std::string> args;
    if (proc->arguments == 1) {
        std::optional<std::string> arg = r.argument;
        if (!arg) {
            arg = ctx.askText ? ctx.askText("Argument needed for script module: " + proc->name) : std::nullopt;
            if (!arg || arg->empty()) return std::nullopt;
        }
        args.push_back(*arg);
    } else if (proc->arguments > 1) {
        Show(ctx, "More than one argument in startup subroutine is not allowed");
        return std::nullopt;
    }
    std::optional<std::string> result;
    if (!engine->Call(proc->name, args, r.timeout, result, error)) {
        Show(ctx, ScriptErrorText(error));
        return std::nullopt;
    }
    return result.value_or(std::string());
}

namespace {

void DoScript(Interpreter& interp, Invocation& inv, AutomationContext& ctx) {
    const std::string rest = interp.Substitute(inv, inv.args.RestOfLine(true, true));
    if (rest.empty() && ctx.scriptRunner) {
        const std::optional<std::string> result = RunScriptRunner(*ctx.scriptRunner, ctx);
        if (result && !result->empty() && ctx.runCommand) ctx.runCommand(*result);
        return;
    }
    const ScriptRequest r = ParseScriptRequest(rest);
    if (r.file.empty()) {
        Show(ctx, "Please include script file name");
        return Invalid(interp, inv);
    }
    const std::optional<std::string> result = RunScript(r, ctx);
    if (!result) return Invalid(interp, inv);
    if (!result->empty() && ctx.runCommand) ctx.runCommand(*result);
}

// The words of an OLE path: split at "." and blanks, a quoted word kept whole.
std::vector<std::string> PathWords(std::string_view path) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    int depth = 0;  // "(...)" keeps its dots
    for (char c : path) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '(') ++depth;
        if (!quoted && c == ')' && depth > 0) --depth;
        if (!quoted && depth == 0 && (c == '.' || c == ' ')) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::string Trim(std::string_view s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

std::string Unquoted(std::string s) {
    s = Trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// Follows a path from the root object to the object whose member its last
// word names.
bool ResolvePath(AutomationContext& ctx, AutomationState& st, std::string_view path, std::string& object,
                 std::string& member, std::string& error) {
    const std::vector<std::string> words = PathWords(path);
    if (words.size() < 2 || text::AsciiUpper(words[0]) != st.rootName) {
        error = "the path does not begin with " + st.rootName;
        return false;
    }
    object = st.root;
    for (size_t i = 1; i + 1 < words.size(); ++i) {
        const std::string& w = words[i];
        BusValue v;
        const size_t open = w.find('('), close = w.rfind(')');
        bool ok;
        if (open != std::string::npos && close != std::string::npos && close > open)
            ok = ctx.bus->Call(st.service, object, w.substr(0, open), {Unquoted(w.substr(open + 1, close - open - 1))},
                               v, error);
        else
            ok = ctx.bus->Get(st.service, object, w, v, error);
        if (!ok) return false;
        if (v.kind != BusValue::Kind::kObject) {
            error = w + " is not an object";
            return false;
        }
        object = v.text;
    }
    member = words.back();
    return true;
}

void ReplyText(Interpreter& interp, const BusValue& v) {
    std::string text = v.kind == BusValue::Kind::kBool ? (v.flag ? "True" : "False") : v.text;
    interp.State().wideReply = text::Utf16(text::DecodeUtf8(text + "\r", true));
}

void DoOle(Interpreter& interp, Invocation& inv, AutomationContext& ctx, AutomationState& st, bool wantResult) {
    const std::string line = Trim(inv.args.RestOfLine(true, true));
    ArgReader words{line};
    const std::string verb = text::AsciiUpper(words.NextWord());
    if (verb == "INIT") {
        const std::string cls = words.NextWord();
        if (cls.empty()) return inv.Invalid();
        if (st.object) {
            Show(ctx, "An OLE instance already initialized");
            return Invalid(interp, inv);
        }
        if (!ctx.bus || !ctx.bus->Connected()) {
            Show(ctx, "Ole initialize failed");
            return Invalid(interp, inv);
        }
        if (!ctx.bus->Registered(cls)) {
            Show(ctx, "OLE application not present: " + cls);
            return Invalid(interp, inv);
        }
        st.object = true;
        st.service = cls;
        st.rootName = text::AsciiUpper(cls.substr(0, cls.find('.')));
        st.root = ctx.bus->RootObject(cls);
        return;
    }
    if (verb == "TERM") {
        st.object = false;
        st.service.clear();
        st.rootName.clear();
        st.root.clear();
        return;
    }
    if (!st.object || !ctx.bus) return Invalid(interp, inv);
    std::string object, member, error;
    auto failed = [&] {
        if (!error.empty()) interp.User().Status("OLE: " + error);
        Invalid(interp, inv);
    };
    if (verb == "GET") {
        BusValue v;
        if (!ResolvePath(ctx, st, words.RestOfLine(true, true), object, member, error) ||
            !ctx.bus->Get(st.service, object, member, v, error))
            return failed();
        return ReplyText(interp, v);
    }
    const size_t eq = line.find('=');
    if (eq != std::string::npos && Trim(std::string_view(line).substr(0, eq)).find(' ') == std::string::npos) {
        // path = value: "TRUE" and "FALSE" are booleans, anything else text.
        const std::string path = Trim(std::string_view(line).substr(0, eq));
        const std::string value = Unquoted(line.substr(eq + 1));
        BusValue v;
        const std::string vu = text::AsciiUpper(value);
        if (vu == "TRUE" || vu == "FALSE") {
            v.kind = BusValue::Kind::kBool;
            v.flag = vu == "TRUE";
        } else {
            v.kind = BusValue::Kind::kText;
            v.text = value;
        }
        if (!ResolvePath(ctx, st, path, object, member, error) || !ctx.bus->Set(st.service, object, member, v, error))
            return failed();
        return;
    }
    // path [arguments]: a method call. The path ends at the first blank
    // outside quotes and parentheses.
    size_t end = 0;
    for (bool quoted = false; end < line.size(); ++end) {
        if (line[end] == '"') quoted = !quoted;
        if (!quoted && line[end] == '(') end = std::min(line.find(')', end), line.size() - 1);
        else if (!quoted && line[end] == ' ') break;
    }
    const std::string path = line.substr(0, end);
    ArgReader call{line, end};
    std::vector<std::string> args;
    for (std::string a = call.NextWord(); !a.empty(); a = call.NextWord()) args.push_back(Trim(a));
    BusValue v;
    if (!ResolvePath(ctx, st, path, object, member, error) ||
        !ctx.bus->Call(st.service, object, member, args, v, error))
        return failed();
    if (wantResult) ReplyText(interp, v);
}

// A failed conversation word: "DDE Error: " and the number, unless the
// error key takes it.
void DdeFailed(Interpreter& interp, Invocation& inv, AutomationContext& ctx, AutomationState& st, int error) {
    st.lastDdeError = error;
    if (interp.DivertToErrorKey()) {
        inv.result = command::kResultDiverted;
        return;
    }
    Show(ctx, "DDE Error: " + std::to_string(error));
    inv.ok = false;
    inv.result = command::kResultFailed;
}

void DoDdeInitiate(Interpreter& interp, Invocation& inv, AutomationContext& ctx, AutomationState& st) {
    ArgReader args{interp.Substitute(inv, inv.args.RestOfLine(true, true))};
    const std::string app = args.NextWord(), topic = args.NextWord();
    if (app.empty() || topic.empty()) return inv.Invalid();
    st.conversation = false;
    if (!ctx.conversations || !ctx.conversations->Connected()) return DdeFailed(interp, inv, ctx, st, kDdeNoConversation);
    // A partner started for this is given about ten seconds (180 ticks) to
    // take the conversation.
    const uint64_t until = (ctx.millis ? ctx.millis() : 0) + 180 * 55;
    bool started = false;
    int rc = ctx.conversations->Connect(app, topic, started);
    while (started && rc == kDdeNoConversation && ctx.millis && ctx.millis() < until) {
        if (ctx.pump) ctx.pump();
        platform::SleepMillis(50);
        rc = ctx.conversations->Connect(app, topic, started);
    }
    if (rc != 0) return DdeFailed(interp, inv, ctx, st, rc);
    st.conversation = true;
    st.application = app;
    st.topic = topic;
}

void DoDde(Interpreter& interp, Invocation& inv, AutomationContext& ctx, AutomationState& st, command::Action a) {
    if (a == command::Action::kDdeterminate) {
        st.conversation = false;
        return;
    }
    if (!st.conversation || !ctx.conversations) return DdeFailed(interp, inv, ctx, st, kDdeNoConversation);
    const std::string rest = interp.Substitute(inv, inv.args.RestOfLine(true, true));
    int rc = 0;
    if (a == command::Action::kDdeexecute) {
        rc = ctx.conversations->Execute(st.application, st.topic, rest);
    } else {
        ArgReader args{rest};
        const std::string item = args.NextWord();
        if (item.empty()) return inv.Invalid();
        if (a == command::Action::kDdepoke) {
            rc = ctx.conversations->Poke(st.application, st.topic, item, args.RestOfLine(true, false));
        } else {
            std::string data;
            rc = ctx.conversations->Request(st.application, st.topic, item, data);
            if (rc == 0) interp.State().wideReply = text::Utf16(text::DecodeUtf8(data, true));
        }
    }
    if (rc != 0) DdeFailed(interp, inv, ctx, st, rc);
}

// MAPISENDFAX number file [profile]: the desktop's mail program gets a
// message to "FAX:" and the number with the file attached. The profile
// chose a mail session; the desktop keeps its own.
void DoFax(Interpreter& interp, Invocation& inv, AutomationContext& ctx) {
    ArgReader args{inv.args.RestOfLine(true, true)};
    const std::string number = interp.Substitute(inv, args.NextWord());
    const std::string file = interp.Substitute(inv, args.NextWord());
    (void)args.NextWord();
    if (number.empty() || file.empty() || !args.AtEnd()) return inv.Invalid();
    for (unsigned char c : number)
        if (c < 32 || c == 127 || c == '?' || c == '&' || c == ' ' || c == '%' || c == '#') return inv.Invalid();
    const std::optional<std::string> path = platform::FindFile(file);
    if (!path || !platform::FileExists(*path)) {
        Show(ctx, "FILE NOT FOUND: " + file);
        return Invalid(interp, inv);
    }
    if (!ctx.startProgram || !ctx.pollProgram) return Invalid(interp, inv);
    const long pid = ctx.startProgram(
        {"xdg-email", "--utf8", "--subject", "Test subject", "--attach", platform::MakeAbsolute(*path),
         "mailto:FAX:" + number});
    if (pid < 0) {
        Show(ctx, "xdg-email not found");
        return Invalid(interp, inv);
    }
    // xdg-email hands the message to the mail program and ends.
    int code = 0;
    const uint64_t until = (ctx.millis ? ctx.millis() : 0) + 60000;
    int state = 0;
    while ((state = ctx.pollProgram(pid, code)) == 0 && (!ctx.millis || ctx.millis() < until)) {
        if (ctx.pump) ctx.pump();
        platform::SleepMillis(20);
    }
    if (state == 0) interp.State().children.running.push_back(int(pid));  // reaped later
    if (state == 1 && code != 0) {
        Show(ctx, "Mail hand-off failed: xdg-email error " + std::to_string(code));
        return Invalid(interp, inv);
    }
}

}  // namespace

void RegisterAutomationCommands(Interpreter& interp, AutomationContext& ctx, AutomationState& st) {
    using command::Action;
    AutomationContext* c = &ctx;
    AutomationState* s = &st;
    interp.Register(Action::kScript, [c](Interpreter& i, Invocation& inv) { DoScript(i, inv, *c); });
    interp.Register(Action::kOle, [c, s](Interpreter& i, Invocation& inv) { DoOle(i, inv, *c, *s, false); });
    interp.Register(Action::kOleS, [c, s](Interpreter& i, Invocation& inv) { DoOle(i, inv, *c, *s, true); });
    interp.Register(Action::kDdeinitiate, [c, s](Interpreter& i, Invocation& inv) { DoDdeInitiate(i, inv, *c, *s); });
    for (Action a : {Action::kDdeterminate, Action::kDdeexecute, Action::kDdepoke, Action::kDderequestS})
        interp.Register(a, [c, s, a](Interpreter& i, Invocation& inv) { DoDde(i, inv, *c, *s, a); });
    interp.Register(Action::kMapisendfax, [c](Interpreter& i, Invocation& inv) { DoFax(i, inv, *c); });
}

}  // namespace qw::script
