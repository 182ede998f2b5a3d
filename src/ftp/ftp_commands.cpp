#include "ftp/ftp_commands.h"

#include "command/text.h"
#include "ftp/curl_runner.h"
#include "ftp/ftp_target.h"
#include "platform/files.h"
#include "settings/password.h"
#include "text/case.h"

namespace qw::ftp {
namespace {

using command::Interpreter;
using command::Invocation;

enum class Op { kGet, kPut, kDelete };

constexpr const char* kNeedsHostLink = "FTP needs a telnet, rlogin or SSH connection";

bool Quiet(const Invocation& inv) { return inv.entry && inv.entry->word.ends_with("/S"); }

bool LibraryAvailable(const FtpContext& ctx) { return ctx.libraryAvailable ? ctx.libraryAvailable() : CurlAvailable(); }

// A failure of a windowless word: "/S" words reply the code, the others let
// the error key take it, else show `message` (none for a cancelled transfer).
void Fail(Interpreter& interp, Invocation& inv, const char* code, const std::string& message) {
    if (Quiet(inv)) return interp.SetLineReply(code);
    if (interp.DivertToErrorKey()) {
        inv.result = command::kResultDiverted;
        return;
    }
    inv.ok = false;
    inv.result = command::kResultFailed;
    if (!message.empty()) interp.User().Message(message);
}

std::string LastPart(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The terminal's own password goes only to the terminal's own host, and only
// when the user asked: never to a host a address names, nor for a
// command the host sent.
std::string PasswordFor(const Interpreter& interp, const Invocation& inv, const FtpContext& ctx) {
    if (interp.HostLimited(inv) || !ctx.storedPassword) return {};
    std::string pw = ctx.storedPassword();
    // "|" stands for "no password" in the settings; a CR would end the command.
    if (settings::IsNoPassword(pw) || HasControlCharacter(pw)) return {};
    return pw;
}

void Windowless(Interpreter& interp, Invocation& inv, FtpContext& ctx, Op op, const std::string& address,
                std::string local, bool passive, bool binary) {
    FtpTarget defaults;
    defaults.host = HostWithoutPort(ctx.connectedHost ? ctx.connectedHost() : std::string());
    defaults.user = ctx.loginUser ? ctx.loginUser() : std::string();
    defaults.password = PasswordFor(interp, inv, ctx);
    std::string why;
    const std::optional<FtpTarget> target = ParseFtpTarget(address, defaults, why);
    if (!target) return Fail(interp, inv, kReplyFailed, "FTP: " + why + ": " + address);
    if (target->path.empty()) return Fail(interp, inv, kReplyFailed, "FTP: no remote file named");

    std::string path;  // the local file
    if (op != Op::kDelete) {
        if (local.empty()) local = LastPart(target->path);
        if (local.empty() || local == "." || local == "..")
            return Fail(interp, inv, kReplyFailed, "FTP: no local file name in " + target->path);
        if (op == Op::kGet) {
            bool outsideLock = false;
            std::optional<std::string> file = interp.FileToChange(inv, local, outsideLock);
            if (outsideLock) return Fail(interp, inv, kReplyRefused, "OUTPUT FILES ALLOWED ONLY IN: " + interp.DownloadLock());
            if (!file) return Fail(interp, inv, kReplyFailed, "");  // the host's refusal is on the status line
            path = *file;
        } else {
            // Nothing is asked about a file that cannot go anywhere.
            if (!ctx.linkHasHost || !ctx.linkHasHost()) return Fail(interp, inv, kReplyFailed, kNeedsHostLink);
            std::optional<std::string> file = interp.FileToSend(inv, local);
            if (!file) return Fail(interp, inv, kReplyFailed, "");
            path = *file;
        }
    }
    if (!ctx.linkHasHost || !ctx.linkHasHost()) return Fail(interp, inv, kReplyFailed, kNeedsHostLink);
    if (!LibraryAvailable(ctx)) {
        if (Quiet(inv)) return interp.SetLineReply(kReplyNoLibrary);
        return inv.Invalid();
    }

    TransferHooks hooks = ctx.hooks;
    if (ctx.receiveQuiet && ctx.receiveQuiet()) hooks.view = nullptr;
    FtpLogin login{target->host, target->port, target->user, target->password, passive};
    FtpSession session(login, hooks);
    FtpResult r;
    if (op == Op::kGet) r = session.Download(target->path, path, binary);
    else if (op == Op::kPut) r = session.Upload(path, target->path, binary);
    else r = session.Delete(target->path);
    if (r.Ok()) {
        if (op == Op::kGet && ctx.received) ctx.received(platform::MakeAbsolute(path));
        if (Quiet(inv)) interp.SetLineReply(kReplyOk);
        return;
    }
    Fail(interp, inv, kReplyFailed, r.code == kCancelled ? std::string() : FtpErrorText(r));
}

// Opens the FTP window over a connected model; the window's own messages
// report a connection that failed.
void OpenWindow(Interpreter& interp, Invocation& inv, FtpContext& ctx, FtpWindowRequest req) {
    if (!ctx.window) {
        if (ctx.message) ctx.message("The FTP window needs the desktop");
        return interp.Failed(inv);
    }
    if (!LibraryAvailable(ctx)) {
        if (ctx.message) {
            ctx.message("INVALID FUNCTION");
            ctx.message("Unable to establish FTP connection with " + req.login.host);
        }
        return interp.Failed(inv);
    }
    if ((req.login.user.empty() || req.login.password.empty()) &&
        (!ctx.askLogin || !ctx.askLogin(req.login.user, req.login.password)))
        return;
    if (HasControlCharacter(req.login.user) || HasControlCharacter(req.login.password))
        return inv.Invalid();
    FtpWindowContext w;
    w.hooks = ctx.hooks;
    w.message = ctx.message;
    w.received = ctx.received;
    w.changeProcessDir = ctx.changeDir;
    w.currentDir = ctx.currentDir ? ctx.currentDir() : std::string();
    if (settings::Record* rec = interp.Record(); rec && settings::Get(*rec, settings::kDownloadDirMode) != 0) {
        w.downloadDir = settings::Get(*rec, settings::kDownloadDir);
        w.downloadLocked = settings::Get(*rec, settings::kDownloadDirMode) == 2;
    }
    FtpWindowModel model(std::move(req), std::move(w));
    if (!model.Open()) return interp.Failed(inv);
    ctx.window->Run(model);
    model.Close();
}

// The window for the terminal's host, with its login.
void WindowForTerminalHost(Interpreter& interp, Invocation& inv, FtpContext& ctx, bool passive) {
    FtpWindowRequest req;
    req.login.host = HostWithoutPort(ctx.connectedHost ? ctx.connectedHost() : std::string());
    req.login.user = ctx.loginUser ? ctx.loginUser() : std::string();
    req.login.password = PasswordFor(interp, inv, ctx);
    req.login.passive = passive;
    OpenWindow(interp, inv, ctx, std::move(req));
}

void NewConnection(Interpreter& interp, Invocation& inv, FtpContext& ctx) {
    if (!ctx.window) {
        if (ctx.message) ctx.message("The FTP window needs the desktop");
        return interp.Failed(inv);
    }
    std::optional<FtpWindowRequest> req =
        ctx.window->AskNewConnection(HostWithoutPort(ctx.connectedHost ? ctx.connectedHost() : std::string()));
    if (req) OpenWindow(interp, inv, ctx, std::move(*req));
}

// FTP [NEW or word]
void DoFtp(Interpreter& interp, Invocation& inv, FtpContext& ctx) {
    const std::string word = text::AsciiUpper(inv.args.NextWord());
    if (word == "NEW") return NewConnection(interp, inv, ctx);
    WindowForTerminalHost(interp, inv, ctx, word == "PASSIVE");
}

// FTPGET, FTPPUT [ASCII] [PASSIVE] then DIALOG word, NEW, or remote [local].
void DoTransfer(Interpreter& interp, Invocation& inv, FtpContext& ctx, Op op) {
    bool binary = true, passive = false;
    std::string word;
    for (;;) {
        word = inv.args.NextWord();
        const std::string upper = text::AsciiUpper(word);
        if (upper == "ASCII") binary = false;
        else if (upper == "PASSIVE") passive = true;
        else break;
    }
    const std::string upper = text::AsciiUpper(word);
    if (upper == "DIALOG") {
        const std::string w = text::AsciiUpper(inv.args.NextWord());
        return WindowForTerminalHost(interp, inv, ctx, passive || w == "PASSIVE");
    }
    if (upper == "NEW") return NewConnection(interp, inv, ctx);
    if (word.empty()) return inv.Invalid();
    const std::string remote = interp.Substitute(inv, word);
    const std::string local = interp.Substitute(inv, inv.args.NextWord());
    if (!inv.args.AtEnd()) return inv.Invalid();
    Windowless(interp, inv, ctx, op, remote, local, passive, binary);
}

void DoDelete(Interpreter& interp, Invocation& inv, FtpContext& ctx) {
    const std::string address = interp.Substitute(inv, inv.args.RestOfLine());
    if (address.empty()) return inv.Invalid();
    Windowless(interp, inv, ctx, Op::kDelete, address, {}, false, false);
}

}  // namespace

void RegisterFtpCommands(Interpreter& interp, FtpContext& ctx) {
    using command::Action;
    FtpContext* c = &ctx;
    interp.Register(Action::kFtp, [c](Interpreter& i, Invocation& inv) { DoFtp(i, inv, *c); });
    for (Action a : {Action::kFtpget, Action::kFtpgetS})
        interp.Register(a, [c](Interpreter& i, Invocation& inv) { DoTransfer(i, inv, *c, Op::kGet); });
    for (Action a : {Action::kFtpput, Action::kFtpputS})
        interp.Register(a, [c](Interpreter& i, Invocation& inv) { DoTransfer(i, inv, *c, Op::kPut); });
    for (Action a : {Action::kFtpdelete, Action::kFtpdeleteS})
        interp.Register(a, [c](Interpreter& i, Invocation& inv) { DoDelete(i, inv, *c); });
}

}  // namespace qw::ftp
