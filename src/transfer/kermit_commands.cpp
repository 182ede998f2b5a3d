#include "transfer/kermit_commands.h"

#include <vector>

#include "text/case.h"
#include "transfer/kermit.h"
#include "transfer/url_source.h"

namespace qw::transfer {
namespace {

using command::Action;
using command::Interpreter;
using command::Invocation;

std::vector<std::string> Blanked(std::string_view line) {
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t end = std::min(line.find(' ', i), line.size());
        if (end > i) w.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return w;
}

TransferRequest Classic(const TransferSettings& saved, const settings::Record* record) {
    TransferRequest r;
    r.echoMark = record && settings::Get(*record, settings::kHostSystem) == settings::kHostItx &&
                 settings::Get(*record, settings::kFullDuplex);
    r.sevenBitLine = record && settings::Get(*record, settings::kConnectionType) == 1 &&
                     settings::Get(*record, settings::kDataBits) == 7;
    r.protocol = kKermit;
    r.options = saved;
    r.kermitClassic = true;
    // Existing files keep their data: a received one takes a new "&" name
    // unless REPLACE says otherwise.
    r.options.writeFailAction = kOverwrite;
    return r;
}

// The quiet forms answer "00" or "01"; the others fail the command.
void Finish(Interpreter& interp, Invocation& inv, bool quiet, bool ok) {
    if (quiet) interp.SetLineReply(ok ? "00" : "01");
    else if (!ok) interp.Failed(inv);
}

void RunWords(Interpreter& interp, Invocation& inv, TransferDriver& d, const TransferCommandHooks& hooks, bool send,
              bool quiet) {
    std::string line = inv.args.RestOfLine();
    const TransferSettings saved = hooks.record ? ReadTransferSettings(*hooks.record) : TransferSettings{};
    TransferRequest req = KermitWordsRequest(send, line, saved, hooks.record);
    if (send && req.file.empty()) return Finish(interp, inv, quiet, false);
    FetchedFile fetched;
    if (send && IsFetchableUrl(req.file)) {
        if (!FetchToSend(interp, inv, req.file, fetched)) return Finish(interp, inv, quiet, false);
        SendFetched(req, fetched, line);
    } else if (inv.FromHost()) {
        // The host's names follow the rules for the host's files.
        if (send) {
            const std::optional<std::string> path = interp.FileToSend(inv, req.file);
            if (!path) return Finish(interp, inv, quiet, false);
            req.file = *path;
        } else if (req.asName.find_first_of("/\\") != std::string::npos) {
            const std::optional<std::string> path = interp.FileToWrite(inv, req.asName);
            if (!path) return Finish(interp, inv, quiet, false);
            req.asName = *path;
        }
    }
    const std::string remote = req.file;
    req.kermitMessages = !quiet;
    const TransferOutcome out = RunTransfer(d, send, std::move(req), line);
    // A file that one side cut short still ends the batch as it should.
    const bool ok = out.result == kResultSuccess || out.result == kResultSkipped;
    if (!quiet) {
        if (out.result == kResultNoFile) interp.User().Status("FILE NOT FOUND: " + line);
        else if (!ok && send) interp.User().Status("SENDing files ABORTED");
        else if (!ok) interp.User().Status("RECEIVEing file(s)  " + remote + " ABORTED");
        else if (send)
            interp.User().Status(out.interrupted ? "Sending FILEs terminated due to manual Interruption"
                                                 : "Sending FILEs completed OK");
        else
            interp.User().Status(out.interrupted ? "Receiving Files terminated by manual interruption"
                                                 : "Receiving files completed OK.");
    }
    Finish(interp, inv, quiet, ok);
}

void RunServerCommand(Interpreter& interp, Invocation& inv, TransferDriver& d, const TransferCommandHooks& hooks) {
    const std::string line = inv.args.RestOfLine();
    const std::optional<ServerCommand> cmd = ParseServerCommand(line);
    if (!cmd) return interp.Failed(inv);
    if (!cmd->type) return;  // HOST: nothing to send
    TransferRequest req = Classic(hooks.record ? ReadTransferSettings(*hooks.record) : TransferSettings{}, hooks.record);
    req.serverCommand = std::string(1, cmd->type) + cmd->data;
    const TransferOutcome out = RunTransfer(d, false, std::move(req), line);
    if (out.result != kResultSuccess) interp.Failed(inv);
}

}  // namespace

TransferRequest KermitWordsRequest(bool send, std::string_view line, const TransferSettings& saved,
                                   const settings::Record* record) {
    TransferRequest r = Classic(saved, record);
    std::vector<std::string> w = Blanked(line);
    if (!send && !w.empty()) {
        // REPLACE may be given by any leading part of it.
        const std::string last = text::AsciiUpper(w.back());
        if (std::string_view("REPLACE").substr(0, last.size()) == last && (w.size() > 1 || last != "AS")) {
            r.replace = true;
            w.pop_back();
        }
    }
    std::size_t i = 0;
    if (i < w.size() && text::AsciiUpper(w[i]) != "AS") r.file = w[i++];
    if (i + 1 < w.size() && text::AsciiUpper(w[i]) == "AS") r.asName = w[i + 1];
    return r;
}

void RegisterKermitCommands(Interpreter& interp, TransferDriver& d, const TransferCommandHooks& hooks) {
    struct Word {
        Action action;
        bool send, quiet;
    };
    static constexpr Word kWords[] = {{Action::kKsnd, true, false},
                                      {Action::kKsndS, true, true},
                                      {Action::kKrcv, false, false},
                                      {Action::kKrcvS, false, true}};
    for (const Word& w : kWords)
        interp.Register(w.action, [&d, hooks, w](Interpreter& in, Invocation& inv) {
            RunWords(in, inv, d, hooks, w.send, w.quiet);
        });
    interp.Register(Action::kKcommand,
                    [&d, hooks](Interpreter& in, Invocation& inv) { RunServerCommand(in, inv, d, hooks); });
}

}  // namespace qw::transfer
