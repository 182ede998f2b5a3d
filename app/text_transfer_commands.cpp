#include "app/text_transfer_commands.h"

#include "app/application.h"
#include "text/case.h"
#include "transfer/url_source.h"

namespace qw::core {
namespace {

using command::Action;
using command::Interpreter;
using command::Invocation;

// Opens the file a command names for sending: the host's go through its
// rule. A URL's document is fetched into the program's own folder and read
// from the open file, whose name is gone at once.
bool OpenInput(transfer::TextTransmitter& t, Interpreter& interp, Invocation& inv, const std::string& name,
               bool binary) {
    if (transfer::IsFetchableUrl(name)) {
        transfer::FetchedFile fetched;
        return transfer::FetchToSend(interp, inv, name, fetched) && t.Open(fetched.Path(), binary);
    }
    const std::optional<std::string> path = interp.FileToSend(inv, name);
    return path && t.Open(*path, binary);
}

void DoOpeni(Application& app, Interpreter& interp, Invocation& inv, bool reply) {
    transfer::TextTransmitter& t = app.TextTransmitter();
    std::string word = inv.args.NextWord();
    bool binary = false;
    if (text::AsciiUpper(word) == "BLOCK") {
        binary = true;
        word = inv.args.NextWord();
    }
    if (word.empty()) return inv.Invalid();
    if (t.IsOpen()) {
        if (!reply) return interp.User().Status("AN INPUT FILE IS OPEN");
        t.Close();
    }
    const bool opened = OpenInput(t, interp, inv, word, binary);
    if (reply) return interp.SetLineReply(opened ? "00" : "01");
    if (!opened) interp.User().Status("FILE NOT FOUND: " + word);
}

void DoTransmit(Application& app, Interpreter& interp, Invocation& inv) {
    transfer::TextTransmitter& t = app.TextTransmitter();
    t.options = {};
    t.options.on = true;
    std::string file;
    while (!inv.args.AtEnd()) {
        const std::string word = inv.args.NextWord();
        const std::string w = text::AsciiUpper(word);
        if (w == "CRC") t.options.crc = true;
        else if (w == "LONG") t.options.longLines = true;
        else if (w == "SINGLE") t.options.single = true;
        else if (w == "L=255") t.options.lineLength = 255;
        else if (w == "OFF") t.options.on = false;
        else if (w == "TRAILER") t.options.trailer = inv.args.NextWord().substr(0, 10);
        else if (!word.empty()) file = word;
    }
    if (!file.empty()) {
        if (!OpenInput(t, interp, inv, file, false)) {
            t.options.on = false;
            interp.User().Status("FILE NOT FOUND: " + file);
        }
    }
    // Both set, LONG wins; the command says it was not what it meant.
    if (t.options.crc && t.options.longLines) {
        t.options.crc = false;
        inv.Invalid();
    }
}

// RECEIVE QUIET | CRC | CODED, then a switch: the options of the host's
// framed text. QUIET is the setting the other receives read too.
void DoReceive(Application& app, Invocation& inv) {
    transfer::FrameReceiver& r = app.FrameReceiver();
    settings::Record& rec = app.Settings().record;
    const std::string w = text::AsciiUpper(inv.args.NextWord());
    bool* option = w == "CRC" ? &r.crc : w == "CODED" ? &r.coded : nullptr;
    if (!option && w != "QUIET") return inv.Invalid();
    const std::optional<bool> on = inv.args.Switch(option ? *option : settings::Get(rec, settings::kReceiveQuiet) != 0);
    if (!on) return inv.Invalid();
    if (!option) return settings::Set(rec, settings::kReceiveQuiet, *on);
    if (option == &r.coded && *on) return r.StartCoded();
    *option = *on;
}

// CAPTURE file | OFF | CLOSE | ON | LONG | CODED: the host's data into the
// output file; LONG and CODED turn on that form of framed text and capture.
void DoCapture(Application& app, Interpreter& interp, Invocation& inv) {
    HostFunctionsOfProgram& h = app.HostFunctions();
    engine::Interpreter& e = app.Screen().Engine();
    const std::string word = inv.args.NextWord();
    const std::string w = text::AsciiUpper(word);
    if (w == "OFF" || w == "CLOSE") return h.StopCapture(e);
    if (w == "LONG") app.FrameReceiver().longRecords = true;
    if (w == "CODED") app.FrameReceiver().StartCoded();
    std::string path;
    if (w.empty() || w == "ON" || w == "LONG" || w == "CODED") {
        path = app.CapturePath();
        if (path.empty()) return inv.Invalid();
    } else {
        const std::optional<std::string> to = interp.FileToWrite(inv, word);
        if (!to) return interp.Failed(inv);
        path = *to;
    }
    if (!h.StartCapture(e, 3, path)) return interp.Failed(inv);
    app.CapturePath() = path;
}

}  // namespace

void RequestRetransmit(Application& app) {
    app.Spine().State().lastLineSent = app.TextTransmitter().lastLineSent;
    app.Spine().State().retransmitRequest = true;
}

void RegisterTextTransferCommands(Interpreter& interp, Application& app) {
    interp.Register(Action::kOpeni, [&app](Interpreter& in, Invocation& inv) { DoOpeni(app, in, inv, false); });
    interp.Register(Action::kOpeniS, [&app](Interpreter& in, Invocation& inv) { DoOpeni(app, in, inv, true); });
    interp.Register(Action::kClosei, [&app](Interpreter&, Invocation&) { app.TextTransmitter().Close(); });
    interp.Register(Action::kCloseiS, [&app](Interpreter& in, Invocation&) {
        app.TextTransmitter().Close();
        in.SetLineReply("00");
    });
    interp.Register(Action::kTransmit, [&app](Interpreter& in, Invocation& inv) { DoTransmit(app, in, inv); });
    interp.Register(Action::kXn, [&app](Interpreter&, Invocation&) {
        transfer::TextTransmitter& t = app.TextTransmitter();
        t.options.on = true;
        t.options.single = true;
    });
    interp.Register(Action::kRetransmit, [&app](Interpreter&, Invocation&) { RequestRetransmit(app); });
    interp.Register(Action::kRec, [&app](Interpreter&, Invocation& inv) { DoReceive(app, inv); });
    interp.Register(Action::kCapture, [&app](Interpreter& in, Invocation& inv) { DoCapture(app, in, inv); });
}


}  // namespace qw::core
