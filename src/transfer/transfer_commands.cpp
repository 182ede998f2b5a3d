#include "transfer/transfer_commands.h"

#include "text/case.h"
#include "transfer/ascii_send.h"
#include "transfer/kermit.h"
#include "transfer/kermit_commands.h"
#include "transfer/url_source.h"
#include "transfer/xymodem.h"
#include "transfer/zmodem.h"

namespace qw::transfer {
namespace {

using command::Action;
using command::Interpreter;
using command::Invocation;

struct CommandKind {
    Action action;
    uint8_t protocol;
    bool send;
    bool reply;  // the "/S" form
};

constexpr CommandKind kCommands[] = {
    {Action::kAsend, kAscii, true, false},
    {Action::kKsend, kKermit, true, false},        {Action::kKsendS, kKermit, true, true},
    {Action::kKreceive, kKermit, false, false},    {Action::kKreceiveS, kKermit, false, true},
    {Action::kXsend, kXmodem, true, false},        {Action::kXsendS, kXmodem, true, true},
    {Action::kXreceive, kXmodem, false, false},    {Action::kXreceiveS, kXmodem, false, true},
    {Action::kYsend, kYmodem, true, false},        {Action::kYsendS, kYmodem, true, true},
    {Action::kYreceive, kYmodem, false, false},    {Action::kYreceiveS, kYmodem, false, true},
    {Action::kSz, kZmodem, true, false},           {Action::kZsendS, kZmodem, true, true},
    {Action::kRz, kZmodem, false, false},          {Action::kZreceiveS, kZmodem, false, true},
};

void RunCommand(Interpreter& interp, Invocation& inv, TransferDriver& driver, const TransferCommandHooks& hooks,
                const CommandKind& k) {
    std::string line = inv.args.RestOfLine();
    if (k.protocol == kKermit || k.protocol == kZmodem) {
        // AUTO-ON / AUTO-OFF set the automatic receive and transfer nothing.
        const std::string word = text::AsciiUpper(line.substr(0, line.find(' ')));
        if (!k.send && (word == "AUTO-ON" || word == "AUTO-OFF")) {
            const bool on = word == "AUTO-ON";
            if (k.protocol == kZmodem && hooks.zmodemAutoReceive) hooks.zmodemAutoReceive(on);
            if (k.protocol == kKermit && hooks.record) settings::Set(*hooks.record, settings::kKermitAutoReceive, on ? 1 : 0);
            if (k.reply) interp.SetLineReply(std::string(kResultSuccess));
            return;
        }
    }
    const TransferSettings saved = hooks.record ? ReadTransferSettings(*hooks.record) : TransferSettings{};
    TransferRequest req = ParseTransferArguments(k.protocol, line, saved);
    auto refuse = [&](std::string_view result) {
        if (k.reply) interp.SetLineReply(std::string(result));
        else interp.Failed(inv);
    };
    FetchedFile fetched;
    if (k.send && IsFetchableUrl(req.file)) {
        if (!FetchToSend(interp, inv, req.file, fetched)) return refuse(kResultNoFile);
        SendFetched(req, fetched, line);
    } else if (!req.file.empty() && inv.FromHost()) {
        // The host's names go through the rules for the host's files: a
        // file it asks for goes out only when the user agrees; a file it
        // names to receive into lies inside the download folder.
        const std::optional<std::string> path =
            k.send ? interp.FileToSend(inv, req.file) : interp.FileToWrite(inv, req.file);
        if (!path) return refuse(k.send ? kResultNoFile : kResultFileFailed);
        req.file = *path;
    } else if (req.file.empty() && inv.FromHost() && (k.send || IsXmodem(req.protocol))) {
        // No dialog for the host: it names what it wants.
        return refuse(kResultNoFile);
    }
    const TransferOutcome out = RunTransfer(driver, k.send, std::move(req), line);
    if (k.reply) interp.SetLineReply(out.result);
    else if (out.result != kResultSuccess) interp.Failed(inv);
}

}  // namespace

void InstallEngines(TransferDriver& driver) {
    driver.engines[kAscii] = MakeAsciiEngine;
    driver.engines[kKermit] = MakeKermitEngine;
    for (uint8_t p = kXmodem; p <= kYmodemG; ++p) driver.engines[p] = MakeXyModemEngine;
    driver.engines[kZmodem] = MakeZmodemEngine;
}

void RegisterTransferCommands(Interpreter& interp, TransferDriver& driver, TransferCommandHooks hooks) {
    for (const CommandKind& k : kCommands)
        interp.Register(k.action, [&driver, hooks, k](Interpreter& in, Invocation& inv) {
            RunCommand(in, inv, driver, hooks, k);
        });
    RegisterKermitCommands(interp, driver, hooks);
    // The Protocol Options dialog: OK stores its values into the saved settings.
    interp.Register(Action::kTransferOpt, [hooks](Interpreter& in, Invocation& inv) {
        if (!hooks.record || !hooks.editForm) return in.Failed(inv);
        settings::Record shadow = *hooks.record;
        if (hooks.editForm(TransferOptionsForm(), shadow)) *hooks.record = shadow;
    });
}

bool HostStartedTransfers::Start(engine::HostTransfer kind) {
    TransferRequest req;
    req.protocol = kind == engine::HostTransfer::kZmodemReceive ? kZmodem : kKermit;
    req.options = saved_ ? saved_() : TransferSettings{};
    if (RunTransfer(driver_, false, std::move(req), "").result != kResultNoEngine) return true;
    if (note_)
        note_(kind == engine::HostTransfer::kZmodemReceive ? "Host started a ZMODEM send: ZMODEM receive not available"
                                                           : "Host started a Kermit send: Kermit receive not available");
    return false;
}

}  // namespace qw::transfer
