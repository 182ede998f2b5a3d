#include "app/program_commands.h"

#include <algorithm>
#include <vector>

#include "app/application.h"
#include "app/media_words.h"
#include "app/screen_words.h"
#include "app/text_transfer_commands.h"
#include "comm/serial_link.h"
#include "engine/line_glyphs.h"
#include "keyboard/compose.h"
#include "keyboard/key_dispatch.h"
#include "keyboard/key_editor.h"
#include "keyboard/keys_file.h"
#include "platform/files.h"
#include "comm/connection_settings.h"
#include "print/graphic_screen.h"
#include "print/print_sources.h"
#include "print/printer_choice.h"
#include "settings/settings_file.h"
#include "settings/charset_settings.h"
#include "command/text.h"
#include "text/case.h"
#include "text/hex.h"
#include "text/supplementary.h"
#include "text/utf8.h"

namespace qw::core {
namespace {

using command::Interpreter;
using command::Invocation;

// SEND and SEND/N: a quoted text, or a screen region.
void DoSend(Application& app, Interpreter& interp, Invocation& inv, bool addCr) {
    const std::string& line = inv.args.Line();
    std::string rest = interp.SubstituteForSend(inv, line.substr(std::min(inv.args.Position(), line.size())));
    std::u16string text;
    size_t quote = rest.find('"');
    if (quote != std::string::npos && rest.find_first_not_of(' ') == quote) {
        size_t close = rest.find('"', quote + 1);
        const std::string quoted = rest.substr(quote + 1, close == std::string::npos ? close : close - quote - 1);
        text = text::Utf16(text::DecodeUtf8(quoted, true));
    } else {
        command::ArgReader region(rest);
        auto r = region.ReadRegion(app.Screen().CursorRow(), app.Screen().CursorCol());
        if (!r) return inv.Invalid();
        text = RegionText(app.Screen().Screen(), *r);
    }
    if (addCr) text += u'\r';
    app.Spine().QueueWide(std::move(text));
}

void DoTitle(Application& app, Interpreter& interp, Invocation& inv) {
    std::string title = interp.Substitute(inv, inv.args.RestOfLine());
    if (title.size() > 80) title.resize(80);
    settings::Set(app.Settings().record, settings::kWindowTitle, title);
    app.TitleChanged();
}

void DoCharset(Application& app, Interpreter& interp, Invocation& inv, charset::CharsetTarget target, bool reply) {
    std::string name = inv.args.NextWord();
    bool ok = !name.empty() &&
              charset::ApplyCharsetCommand(app.Settings().record, app.Charsets(), name, target);
    if (ok) app.Screen().ApplyCharsets();
    if (reply) {
        interp.SetLineReply(ok ? "00" : "01");
        return;
    }
    if (ok) return;
    if (!name.empty()) interp.User().Status("UNKNOWN CHARACTER SET: " + name);
    interp.Failed(inv);
}

// WAITFOR text [seconds]: key runs pause until the host sends the text or
// the deadline passes (without seconds, a day).
void DoWaitFor(Application& app, Interpreter& interp, Invocation& inv) {
    std::string text = inv.args.NextWord();
    if (text.empty()) return inv.Invalid();
    uint64_t seconds = 24 * 3600;
    if (!inv.args.AtEnd()) {
        auto n = inv.args.Number();
        if (!n || *n < 0) return inv.Invalid();
        seconds = uint64_t(*n);
    }
    app.Screen().Engine().waitFor = text::AsciiUpper(text);
    app.Screen().Engine().waitMatched = false;
    app.Spine().State().waitFor = app.Spine().Clock().AfterSeconds(seconds);
    (void)interp;
}

// TERM type: the type is selected with its defaults and becomes the
// settings' type name; a name that is no terminal type changes nothing.
void DoTerm(Application& app, Invocation& inv) {
    const std::string name = text::AsciiUpper(inv.args.NextWord());
    if (name.empty() || !inv.args.AtEnd() || !engine::SelectTerminalType(app.Screen().Engine(), name, true))
        return inv.Invalid();
    settings::Set(app.Settings().record, settings::kTerminalType, name);
}

// The printer commands hand their work to the print stream. A printer file
// the host names is opened in the download folder, for this session.
void DoPrinter(Application& app, Interpreter& interp, Invocation& inv) {
    const std::string name = inv.args.NextWord();
    if (name.empty() || !inv.args.AtEnd()) return inv.Invalid();
    if (interp.HostLimited(inv) && text::AsciiUpper(name) != print::kDesktopPrinter) {
        const std::optional<std::string> file = interp.FileToChange(inv, name);
        if (!file || !print::SetHostPrinterFile(app.Print(), *file)) interp.Failed(inv);
        return;
    }
    if (!print::SetPrinterName(app.Print(), name)) interp.Failed(inv);  // the message is on the status line
}

void DoPrintLevel(Application& app, Invocation& inv) {
    const std::string level = inv.args.NextWord();
    if (!inv.args.AtEnd() || !print::SetPrintLevel(app.Print(), level)) inv.Invalid();
}

// PRINTLOW ON (low), OFF (high), RAW, or any beginning of SPOOLER.
void DoPrintLow(Application& app, Invocation& inv) {
    const std::string word = text::AsciiUpper(inv.args.NextWord());
    const char* level = nullptr;
    if (word == "ON") level = "LOW";
    else if (word == "OFF") level = "HIGH";
    else if (word == "RAW") level = "RAW";
    else if (!word.empty() && std::string_view("SPOOLER").starts_with(word)) level = "SPOOLER";
    if (!level || !inv.args.AtEnd()) return inv.Invalid();
    print::SetPrintLevel(app.Print(), level);
}

void DoFlushTimer(Application& app, Invocation& inv) {
    auto seconds = inv.args.Number();
    if (!seconds || *seconds < 0 || *seconds > 32767 || !inv.args.AtEnd()) return inv.Invalid();
    print::SetFlushTimer(app.Print(), int(*seconds));
}

void DoPrintLine(Application& app, Interpreter& interp, Invocation& inv) {
    const std::string line = text::DecodeDleHex(interp.Substitute(inv, inv.args.RestOfLine(true, false)));
    if (!print::PrintText(app.Print(), line + "\r\n")) interp.Failed(inv);
}

// PRINTTOFILE ON, OFF or a file name (which also turns it on).
void DoPrintToFile(Application& app, Interpreter& interp, Invocation& inv) {
    std::string word = interp.Substitute(inv, inv.args.RestOfLine());
    if (word.empty()) return inv.Invalid();
    const std::string upper = text::AsciiUpper(word);
    settings::Record& rec = app.Settings().record;
    if (upper != "ON" && upper != "OFF") {
        const std::optional<std::string> file = interp.FileToChange(inv, word);
        if (!file) return interp.Failed(inv);
        if (!settings::Set(rec, settings::kPrintFileName, *file)) return inv.Invalid();
    }
    print::CloseJob(app.Print(), false);  // the open job keeps its destination
    settings::Set(rec, settings::kPrintToFile, upper != "OFF");
}

// PRINTINIT file: the user's name is looked for when printing starts (the
// name, then the program's folders); the host's is the file the user let go
// to the printer.
void DoPrintInit(Application& app, Interpreter& interp, Invocation& inv) {
    std::string name = interp.Substitute(inv, inv.args.RestOfLine());
    if (name.empty()) return inv.Invalid();
    if (interp.HostLimited(inv)) {
        const std::optional<std::string> file = interp.FileToSend(inv, name);
        if (!file) return interp.Failed(inv);
        name = *file;
    }
    if (!settings::Set(app.Settings().record, settings::kPrintInitFile, name)) inv.Invalid();
}

// PRINTFILE [/I, /U or /O] file: a text file's bytes to the printer.
void DoPrintFile(Application& app, Interpreter& interp, Invocation& inv) {
    constexpr std::size_t kMaxPrintFile = 64u << 20;
    print::FileText kind = print::FileText::kOem;
    std::string name = interp.Substitute(inv, inv.args.RestOfLine());
    if (name.size() > 2 && name[0] == '/' && name[2] == ' ') {
        const char sw = text::AsciiUpper(name[1]);
        if (sw == 'I') kind = print::FileText::kLatin1;
        else if (sw == 'U') kind = print::FileText::kUtf8;
        else if (sw != 'O') return inv.Invalid();
        const size_t file = name.find_first_not_of(' ', 2);
        name = file == std::string::npos ? std::string() : name.substr(file);
    }
    if (name.empty()) return inv.Invalid();
    const std::optional<std::string> file = interp.FileToSend(inv, name);
    if (!file) return interp.Failed(inv);
    auto bytes = platform::ReadFile(*file, kMaxPrintFile + 1);
    if (!bytes || bytes->size() > kMaxPrintFile) {
        if (print::IsGraphicsFileName(name) && !bytes) app.Print().debug.Add("Can't read graphics file: " + name, true);
        app.Screen().StatusMessage((bytes ? "FILE TOO LARGE TO PRINT: " : "CAN'T OPEN FILE: ") + name);
        return interp.Failed(inv);
    }
    // A picture prints by itself on the desktop printer.
    if (print::IsGraphicsFileName(name) && print::IsDesktopPrinter(app.Print())) {
        if (!print::PrintGraphicsFile(app.Print(), name, *bytes)) interp.Failed(inv);
        return;
    }
    if (!print::PrintFileBytes(app.Print(), std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                               kind))
        interp.Failed(inv);
}

// PRINT [region]: the screen's rows (or the region's), each with a line end.
void DoPrint(Application& app, Interpreter& interp, Invocation& inv) {
    auto region = inv.args.ReadRegion(app.Screen().CursorRow(), app.Screen().CursorCol());
    if (!region) return inv.Invalid();
    std::u16string text = RegionText(app.Screen().Screen(), *region);
    std::vector<std::u16string> rows;
    for (size_t start = 0;;) {
        size_t end = text.find(u'\r', start);
        rows.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
    if (!print::PrintScreenRows(app.Print(), rows)) interp.Failed(inv);
}

// DIAL [number [wait [retries]]]: the modem kind stores the number and
// opens the call; on a serial line the AT dialer runs. Missing arguments
// take the stored values; what is given is stored.
void DoDial(Application& app, Invocation& inv) {
    settings::Record& rec = app.Settings().record;
    std::string number = inv.args.NextWord();
    const std::string wait = inv.args.NextWord(), retries = inv.args.NextWord();
    auto count = [](const std::string& text, uint16_t stored) -> std::optional<uint16_t> {
        if (text.empty()) return stored;
        command::ArgReader r(text);
        auto n = r.Number();
        if (!n || *n < 0 || *n > 0xFFFF || !r.AtEnd()) return std::nullopt;
        return uint16_t(*n);
    };
    auto w = count(wait, settings::Get(rec, settings::kDialWait));
    auto n = count(retries, settings::Get(rec, settings::kDialRetries));
    if (!w || !n || !inv.args.AtEnd()) return inv.Invalid();
    if (number.empty()) number = settings::Get(rec, settings::kDialNumber);
    if (number.size() > 60) number.resize(60);
    settings::Set(rec, settings::kDialNumber, number);
    settings::Set(rec, settings::kDialWait, *w);
    settings::Set(rec, settings::kDialRetries, *n);
    comm::Connection& link = app.Link();
    const uint8_t kind = settings::Get(rec, settings::kConnectionType);
    if (kind == comm::kKindModem) {
        const int r = comm::OpenConnection(link, true);
        if (r != comm::kOpened) app.Screen().StatusMessage(app.ConnectionResultText(r));
        return;
    }
    // A serial line that is not open yet opens for the dial.
    if (!comm::IsConnected(link) && (kind != comm::kKindSerial || comm::OpenConnection(link, true) != comm::kOpened))
        return app.Screen().StatusMessage(comm::kModemNotResponding);
    comm::DialRequest req;
    req.number = number;
    req.waitTenths = *w;
    req.retries = *n;
    req.echo = !settings::Get(rec, settings::kReceiveQuiet);
    const comm::DialOutcome out = comm::DialOnLink(link, req);
    if (!out.message.empty()) app.Screen().StatusMessage(out.message);
}

// HANGUP: ends the call of the modem kind, or the modem's call on a serial line.
void DoHangUp(Application& app, Invocation& inv) {
    if (!inv.args.AtEnd()) return inv.Invalid();
    comm::Connection& link = app.Link();
    if (link.linkKind == comm::kKindModem) return comm::CloseConnection(link);
    if (!comm::IsConnected(link) || !comm::HangUpLink(link)) app.Screen().StatusMessage(comm::kModemNotResponding);
}

// Keys files are kept in the configuration folder: a name without a folder
// is saved there, and read from there when the current folder has no such
// file. The file read becomes the one SAVE writes back.
std::string KeysFileToRead(const keyboard::KeyboardState& kb, const std::string& name) {
    if (auto here = platform::FindFile(name)) return platform::MakeAbsolute(*here);
    if (kb.keysFolder.empty() || platform::NormalizeSeparators(name).find('/') != std::string::npos) return name;
    return platform::FindFile(platform::JoinPath(kb.keysFolder, name)).value_or(name);
}

// READ and MERGE: a keys file into the key map; a bad file changes nothing.
void DoLoadKeys(Application& app, Interpreter& interp, Invocation& inv, bool replace) {
    std::string name = inv.args.RestOfLine();
    if (name.empty()) return inv.Invalid();
    keyboard::KeyboardState& kb = app.Keyboard();
    if (keyboard::LoadKeysFile(kb.map, kb.keysFileName, KeysFileToRead(kb, name), replace)) return;
    if (interp.DivertToErrorKey()) {
        inv.result = command::kResultDiverted;
        return;
    }
    interp.User().Message("UNABLE TO READ KEYFILE: " + name);
}

// SAVE [keys file]: the user keys.
void DoSaveKeys(Application& app, Interpreter& interp, Invocation& inv) {
    keyboard::KeyboardState& kb = app.Keyboard();
    if (!keyboard::SaveKeysFile(kb.map, kb.keysFileName, inv.args.RestOfLine(), kb.keysFolder))
        interp.Failed(inv);
}

// KEEP [region] and KEEP/N: the screen's text into the output file, each row
// with a line end (KEEP/N: none), as UTF-8.
void DoKeep(Application& app, Interpreter& interp, Invocation& inv, bool lineEnds) {
    auto region = inv.args.ReadRegion(app.Screen().CursorRow(), app.Screen().CursorCol());
    if (!region) return inv.Invalid();
    command::OutputFile& out = interp.State().output;
    if (!out.IsOpen()) {
        if (interp.DivertToErrorKey()) {
            inv.result = command::kResultDiverted;
            return;
        }
        return interp.User().Message("NO OUTPUT FILE OPEN");
    }
    std::string bytes = text::Utf16ToUtf8(RegionText(app.Screen().Screen(), *region));
    if (lineEnds) {
        for (size_t at = bytes.find('\r'); at != std::string::npos; at = bytes.find('\r', at + 2)) bytes.insert(at + 1, "\n");
        bytes += "\r\n";
    } else {
        std::erase(bytes, '\r');
    }
    if (!out.Write(bytes)) interp.Failed(inv);
}

void DoDefine(Application& app, Interpreter& interp, Invocation& inv) {
    switch (keyboard::DefineFromCommand(app.Keyboard().map, inv.args.Line(), inv.key)) {
        case keyboard::DefineResult::kDefined: return;
        case keyboard::DefineResult::kInvalid: return inv.Invalid();
        case keyboard::DefineResult::kNoMemory: return interp.User().Message(keyboard::kInsufficientMemory);
    }
}

// The link is closed and opened again with the record as it now is; a
// failure shows the connection's own text (or goes to the error key).
void Reopen(Application& app, Interpreter& interp, Invocation& inv) {
    comm::Connection& link = app.Link();
    comm::CloseConnection(link);
    const int r = comm::OpenConnection(link, true);
    app.TitleChanged();
    if (r == comm::kOpened) {
        app.Spine().ArmAutoLogin();  // the new host's prompts are answered as at start
        return;
    }
    if (interp.DivertToErrorKey()) {
        inv.result = command::kResultDiverted;
        return;
    }
    interp.User().Message(app.ConnectionResultText(r));
}

// COMMTYPE SERIAL, WINSOCK, TELNET, RLOGIN, MODEM or SSH.
void DoCommType(Application& app, Interpreter& interp, Invocation& inv) {
    static constexpr std::pair<std::string_view, uint8_t> kKinds[] = {
        {"SERIAL", comm::kKindSerial}, {"WINSOCK", comm::kKindTelnet}, {"TELNET", comm::kKindTelnet},
        {"RLOGIN", comm::kKindRlogin}, {"MODEM", comm::kKindModem},     {"SSH", comm::kKindSsh}};
    const std::string word = inv.args.NextWord();
    if (!inv.args.AtEnd()) return inv.Invalid();
    for (const auto& [name, kind] : kKinds) {
        if (word != name) continue;
        settings::Record& rec = app.Settings().record;
        if (settings::Get(rec, settings::kConnectionType) == kind) return;
        settings::Set(rec, settings::kConnectionType, kind);
        return Reopen(app, interp, inv);
    }
    inv.Invalid();
}

// CONNECT [address]: an optional kind prefix, an optional user[:password]@,
// then the host (the dial number for the modem kind); a final "/" is dropped.
void DoConnect(Application& app, Interpreter& interp, Invocation& inv) {
    std::string address = interp.Substitute(inv, inv.args.RestOfLine());
    settings::Record& rec = app.Settings().record;
    if (!address.empty()) {
        static constexpr std::pair<std::string_view, uint8_t> kPrefixes[] = {
            {"TELNET://", comm::kKindTelnet}, {"RLOGIN://", comm::kKindRlogin},
            {"MODEM://", comm::kKindModem},   {"SSH://", comm::kKindSsh}};
        uint8_t kind = settings::Get(rec, settings::kConnectionType);
        const std::string upper = text::AsciiUpper(address);
        for (const auto& [prefix, k] : kPrefixes) {
            if (!upper.starts_with(prefix)) continue;
            kind = k;
            address.erase(0, prefix.size());
            break;
        }
        if (!address.empty() && address.back() == '/') address.pop_back();
        const size_t at = address.rfind('@');
        if (at != std::string::npos) {
            const std::string user = address.substr(0, at);
            const size_t colon = user.find(':');
            settings::Set(rec, settings::kUserName, user.substr(0, colon));
            if (colon != std::string::npos && !settings::SetPassword(app.Settings(), user.substr(colon + 1), true))
                return interp.Failed(inv);
            address.erase(0, at + 1);
        }
        if (address.empty()) return inv.Invalid();
        settings::Set(rec, settings::kConnectionType, kind);
        if (!settings::Set(rec, kind == comm::kKindModem ? settings::kDialNumber : settings::kHostName, address))
            return inv.Invalid();
    }
    Reopen(app, interp, inv);
}

// PASSWORD text: kept scrambled in the settings (or the secret store).
void DoPassword(Application& app, Interpreter& interp, Invocation& inv) {
    if (!settings::SetPassword(app.Settings(), inv.args.RestOfLine(), true)) interp.Failed(inv);
}

// The line words changed the record: an open serial or modem line takes it
// at once, a port that changed is opened anew.
void ReconfigureLine(Application& app, bool portChanged) {
    comm::Connection& link = app.Link();
    if (!comm::IsConnected(link) || (link.linkKind != comm::kKindSerial && link.linkKind != comm::kKindModem)) return;
    int r = comm::kOpened;
    if (portChanged) {
        comm::CloseConnection(link);
        r = comm::OpenConnection(link, true);
    } else {
        comm::ReadConnectionSettings(app.Settings().record, link.settings);
        r = comm::ApplyLineSettings(link);
        if (link.settingsChanged) {  // the driver rounded the rate: the record takes what it took
            link.settingsChanged = false;
            comm::WriteConnectionSettings(link.settings, app.Settings().record);
        }
    }
    if (r != comm::kOpened) app.Interpreter().User().Message(app.ConnectionResultText(r));
}

// AUX switch: an open AUX port is closed first.
void DoAux(Application& app, Invocation& inv) {
    settings::Record& rec = app.Settings().record;
    auto on = inv.args.Switch(settings::Get(rec, settings::kAuxEnabled));
    if (!on || !inv.args.AtEnd()) return inv.Invalid();
    app.HostFunctions().Aux().Close();
    settings::Set(rec, settings::kAuxEnabled, *on);
}

// AUX-SETUP name [speed]: the AUX port's device and speed.
void DoAuxSetup(Application& app, Invocation& inv) {
    const std::string name = inv.args.NextWord();
    long speed = 0;
    if (!inv.args.AtEnd()) {
        auto n = inv.args.Number();
        if (!n || *n <= 0 || !inv.args.AtEnd()) return inv.Invalid();
        speed = *n;
    }
    if (name.empty()) return inv.Invalid();
    app.HostFunctions().Aux().Close();
    app.HostFunctions().Aux().Configure(name, speed);
}

// PRINT/N [region]: the rows without line ends, as one text.
void DoPrintN(Application& app, Interpreter& interp, Invocation& inv) {
    auto region = inv.args.ReadRegion(app.Screen().CursorRow(), app.Screen().CursorCol());
    if (!region) return inv.Invalid();
    std::u16string text = RegionText(app.Screen().Screen(), *region);
    std::erase(text, u'\r');
    if (!print::PrintText(app.Print(), text::Utf16ToUtf8(text), {.utf8 = true})) interp.Failed(inv);
}

// PRINTER-SETUP [text]: the text (DLE and two hex digits stand for a byte)
// to the printer; without text the user types it on the status line.
void DoPrinterSetup(Application& app, Interpreter& interp, Invocation& inv) {
    std::string line = inv.args.RestOfLine(true, false);
    if (line.empty()) {
        std::optional<std::string> typed = interp.readLine ? interp.readLine(print::kPrinterSetupPrompt) : std::nullopt;
        if (!typed || typed->empty()) return;
        line = *typed;
    } else {
        line = interp.Substitute(inv, line);
    }
    if (!print::PrintText(app.Print(), text::DecodeDleHex(line))) interp.Failed(inv);
}

// PRINTFONT name size: the printer's font; a name of several words is quoted
// or runs up to the size.
void DoPrintFont(Application& app, Invocation& inv) {
    std::vector<std::string> words;
    while (!inv.args.AtEnd()) words.push_back(inv.args.NextWord());
    if (words.size() < 2) return inv.Invalid();
    auto size = command::ParseNumber(words.back());
    if (!size || *size < 1 || *size > 720) return inv.Invalid();
    words.pop_back();
    std::string name;
    for (const std::string& w : words) name += (name.empty() ? "" : " ") + w;
    settings::Record& rec = app.Settings().record;
    if (!settings::Set(rec, settings::kPrintFontName, name)) return inv.Invalid();
    settings::Set(rec, settings::kPrintFontSize, double(*size));
    print::CloseJob(app.Print(), false);  // the next job takes the font
}

// CHOOSEPRINTER [DEFAULT or name].
void DoChoosePrinter(Application& app, Interpreter& interp, Invocation& inv) {
    const std::string name = inv.args.RestOfLine();
    if (!print::ChoosePrinter(app.Print(), name.empty() ? std::nullopt : std::optional<std::string_view>(name)))
        interp.Failed(inv);
}

// RAW-SETUP [DEFAULT or port]: the raw printer's port; DEFAULT clears it.
void DoRawSetup(Application& app, Invocation& inv) {
    std::string port = inv.args.RestOfLine();
    if (text::AsciiUpper(port) == "DEFAULT") port.clear();
    else if (port.empty()) {
        std::optional<std::string> typed = app.Interpreter().readLine
                                               ? app.Interpreter().readLine(print::kRawPrinterPrompt)
                                               : std::nullopt;
        if (!typed) return;
        port = *typed;
    }
    if (!settings::Set(app.Settings().record, settings::kRawPortName, port)) inv.Invalid();
}

// CALL key (push: the run continues after it) and INVOKE key (the current
// run continues with the key's definition). A host's request runs the
// definition under the host's rules.
void DoRunKey(Application& app, Interpreter& interp, Invocation& inv, bool push) {
    auto key = inv.args.KeyArgument();
    if (!key || !inv.args.AtEnd()) return inv.Invalid();
    keyboard::KeyboardState& kb = app.Keyboard();
    if (!keyboard::IsDefined(kb.map, *key)) return interp.Failed(inv);
    keyboard::StartRun(kb.runs, kb.map, *key, push, interp.HostLimited(inv));
}

// COMPOSE/S mark base: the composed character goes to the host; given one
// character, the second is typed (Esc cancels).
void DoCompose(Application& app, Interpreter& interp, Invocation& inv) {
    std::u32string typed = text::DecodeUtf8(inv.args.RestOfLine(true, false), true);
    if (typed.size() > 2) return inv.Invalid();
    if (typed.empty()) {
        auto first = interp.Keys().PromptKey("COMPOSE: ");
        if (!first || *first > 255) return;
        typed += char32_t(*first);
    }
    if (typed.size() == 1) {
        auto second = interp.Keys().PromptKey(std::string("COMPOSE: ") + text::Utf8(typed[0]));
        if (!second || *second > 255) return;
        typed += char32_t(*second);
    }
    std::optional<char32_t> c = keyboard::ComposeCharacter(typed[0], typed[1]);
    if (!c) return interp.Failed(inv);
    interp.State().wideReply += text::Utf16(std::u32string(1, *c));
    (void)app;
}

// UNICODE/S hex: the character with that code goes to the host; without a
// code the digits are typed, up to Return.
void DoUnicode(Interpreter& interp, Invocation& inv) {
    std::string hex = inv.args.NextWord();
    if (!inv.args.AtEnd()) return inv.Invalid();
    if (hex.empty()) {
        std::optional<std::string> typed = interp.readLine ? interp.readLine("UNICODE: ") : std::nullopt;
        if (!typed || typed->empty()) return;
        hex = *typed;
    }
    auto code = command::ParseNumber("$" + hex);
    if (!code || *code <= 0 || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return inv.Invalid();
    interp.State().wideReply += text::Utf16(std::u32string(1, char32_t(*code)));
}

// ADD128: the next key typed goes to the host with 128 added.
void DoAdd128(Interpreter& interp, Invocation& inv) {
    auto key = interp.Keys().PromptKey("ADD128: ");
    if (!key) return;
    if (*key > 127) return inv.Invalid();
    interp.SetRawReply(std::string(1, char(*key + 128)));
}

// WAIT n: n tenths of a second, the program answering meanwhile; F9 ends it.
void DoWait(Application& app, Interpreter& interp, Invocation& inv) {
    std::string word = inv.args.RestOfLine();
    if (word.size() > 80) word.resize(80);
    auto tenths = command::ParseNumber(word);
    if (!tenths || *tenths < 0) return inv.Invalid();
    if (*tenths > 50) keyboard::MarkKeyboardReady(app.Keyboard());
    platform::Clock& clock = *app.Platforms().clock;
    const uint64_t end = clock.MonotonicMillis() + uint64_t(*tenths) * 100;
    interp.State().grandAbort = false;
    while (clock.MonotonicMillis() < end && !interp.State().grandAbort &&
           app.Spine().State().runState == kRunning) {
        if (!interp.whileWaiting) break;
        interp.whileWaiting();
    }
    interp.State().grandAbort = false;
}

// PASSTHRU: passthrough print by hand.
void DoPassthru(Application& app, Invocation& inv) {
    if (!inv.args.AtEnd()) return inv.Invalid();
    app.HostFunctions().PassthroughByHand(app.Screen().Engine());
}

// TIMEOUT n: a keyboard the host locked (LOCK) is unlocked after n tenths
// of a second without a byte from it, and the last line goes again; 0: never.
void DoLockTimeout(Application& app, Invocation& inv) {
    auto tenths = inv.args.Number();
    if (!tenths || *tenths < 0 || *tenths > 864000 || !inv.args.AtEnd()) return inv.Invalid();
    app.Spine().State().lockTimeoutTenths = uint32_t(*tenths);
}

// WAITQUIET n: key runs pause until the host has been quiet for n seconds.
void DoWaitQuiet(Application& app, Invocation& inv) {
    auto seconds = inv.args.Number();
    if (!seconds || *seconds < 0 || *seconds > 86400 || !inv.args.AtEnd()) return inv.Invalid();
    app.StartWaitQuiet(uint64_t(*seconds));
}

// SCREENMODE [COLSxROWS]: the screen's size; empty: the screen follows the window.
void DoScreenMode(Application& app, Invocation& inv) {
    const std::string mode = inv.args.NextWord();
    if (!inv.args.AtEnd()) return inv.Invalid();
    settings::Record& rec = app.Settings().record;
    if (!mode.empty()) {
        std::string size = text::AsciiLower(mode);
        if (size.size() > settings::kScreenMode.capacity || !engine::SetScreenSize(app.Screen().Screen(), size))
            return inv.Invalid();
    }
    settings::Set(rec, settings::kScreenMode, text::AsciiLower(mode));
}

// PICK x1 x2 y1 y2 type ...: up to 25 columns of the screen into the output
// file, one comma-separated line for each row that has fields. Type A is a
// quoted text, N a number, "-" a number whose minus sign trails; no type
// keeps the text as shown.
void DoPick(Application& app, Interpreter& interp, Invocation& inv) {
    struct Group {
        int x1, x2, y1, y2;
        char type = 0;
    };
    std::vector<Group> groups;
    while (!inv.args.AtEnd()) {
        int v[4];
        for (int& n : v) {
            auto num = inv.args.Number();
            if (!num) return inv.Invalid();
            const long hi = (&n - v) < 2 ? 132 : 24;
            if (*num < 1 || *num > hi) {
                std::string hex;
                text::AppendHexByte(hex, uint8_t(std::clamp<long>(*num, 0, 255)));
                interp.User().Status("INVALID FUNCTION " + hex);
                return inv.Invalid();
            }
            n = int(*num);
        }
        Group g{v[0], v[1], v[2], v[3]};
        command::ArgReader probe = inv.args;
        const std::string type = probe.NextWord();
        if (!type.empty() && !command::ParseNumber(type)) {
            if (type != "A" && type != "N" && type != "-") {
                interp.User().Message("BAD COLUMN TYPE: " + type);
                return inv.Invalid();
            }
            g.type = type[0];
            inv.args = probe;
        }
        if (g.x1 > g.x2 || g.y1 > g.y2 || groups.size() == 25) return inv.Invalid();
        groups.push_back(g);
    }
    if (groups.empty()) return inv.Invalid();
    command::OutputFile& out = interp.State().output;
    if (!out.IsOpen()) {
        interp.User().Message("NO OUTPUT FILE OPEN");
        return interp.Failed(inv);
    }
    const engine::Screen& screen = app.Screen().Screen();
    std::string bytes;
    for (int row = 1; row <= 24; ++row) {
        std::string line;
        bool any = false;
        for (const Group& g : groups) {
            if (row < g.y1 || row > g.y2) continue;
            const command::Region r{g.x1, g.x2, row, row};
            std::string field = command::Trim(text::Utf16ToUtf8(RegionText(screen, r)));
            if (g.type == 'A') {
                field = "\"" + field + "\"";
            } else if (g.type == 'N' || g.type == '-') {
                std::string number;
                for (char c : field)
                    if ((c >= '0' && c <= '9') || c == '.' || c == '-') number += c;
                if (g.type == '-' && !number.empty() && number.back() == '-') number = "-" + number.substr(0, number.size() - 1);
                field = number.empty() ? "0" : number;
            }
            line += (any ? "," : "") + field;
            any = true;
        }
        if (any) bytes += line + "\r\n";
    }
    if (!out.Write(bytes)) interp.Failed(inv);
}

}  // namespace

std::u16string RegionText(const engine::Screen& s, const command::Region& r) {
    int x1 = r.whole ? 1 : r.x1, x2 = r.whole ? s.buf.columns : r.x2;
    int y1 = r.whole ? 1 : r.y1, y2 = r.whole ? s.buf.rows : r.y2;
    x1 = std::clamp(x1, 1, s.buf.columns);
    x2 = std::clamp(x2, x1, s.buf.columns);
    y1 = std::clamp(y1, 1, s.buf.rows);
    y2 = std::clamp(y2, y1, s.buf.rows);
    std::u16string out;
    for (int row = y1; row <= y2; ++row) {
        if (row > y1) out += u'\r';
        for (int col = x1; col <= x2; ++col) {
            const engine::Cell cell = engine::CellAt(s, row, col);
            // Zero-width spaces and the right halves of wide characters are dropped.
            if (cell.ch == 0x200B || platform::IsWideTail(cell)) continue;
            char16_t ch = cell.ch;
            // Line glyphs are kept as U+E600 + low byte; they leave as U+25xx.
            if (ch >= 0xE600 && ch <= 0xE693 && engine::HasLineGlyph(uint16_t(0x2500 + (ch - 0xE600))))
                ch = char16_t(0x2500 + (ch - 0xE600));
            text::AppendUnit(out, ch);
        }
    }
    return out;
}

void RegisterProgramCommands(Interpreter& interp, Application& app) {
    using command::Action;
    RegisterScreenWords(interp, app);
    RegisterMediaWords(interp, app);
    interp.Register(Action::kSend, [&app](Interpreter& i, Invocation& inv) { DoSend(app, i, inv, true); });
    interp.Register(Action::kSendN, [&app](Interpreter& i, Invocation& inv) { DoSend(app, i, inv, false); });
    interp.Register(Action::kTitle, [&app](Interpreter& i, Invocation& inv) { DoTitle(app, i, inv); });
    interp.Register(Action::kCharset, [&app](Interpreter& i, Invocation& inv) {
        DoCharset(app, i, inv, charset::CharsetTarget::Screen, false);
    });
    interp.Register(Action::kCharsetS, [&app](Interpreter& i, Invocation& inv) {
        DoCharset(app, i, inv, charset::CharsetTarget::Screen, true);
    });
    interp.Register(Action::kPassthruCp, [&app](Interpreter& i, Invocation& inv) {
        DoCharset(app, i, inv, charset::CharsetTarget::Printer, false);
    });
    interp.Register(Action::kPassthruCpS, [&app](Interpreter& i, Invocation& inv) {
        DoCharset(app, i, inv, charset::CharsetTarget::Printer, true);
    });
    interp.Register(Action::kWaitfor, [&app](Interpreter& i, Invocation& inv) { DoWaitFor(app, i, inv); });
    interp.Register(Action::kTerm, [&app](Interpreter&, Invocation& inv) { DoTerm(app, inv); });
    interp.Register(Action::kPrinter, [&app](Interpreter& i, Invocation& inv) { DoPrinter(app, i, inv); });
    interp.Register(Action::kPrintlevel, [&app](Interpreter&, Invocation& inv) { DoPrintLevel(app, inv); });
    interp.Register(Action::kPrintlow, [&app](Interpreter&, Invocation& inv) { DoPrintLow(app, inv); });
    interp.Register(Action::kFlushtimer, [&app](Interpreter&, Invocation& inv) { DoFlushTimer(app, inv); });
    interp.Register(Action::kPrinttofile, [&app](Interpreter& i, Invocation& inv) { DoPrintToFile(app, i, inv); });
    interp.Register(Action::kPrintinit, [&app](Interpreter& i, Invocation& inv) { DoPrintInit(app, i, inv); });
    interp.Register(Action::kPrintfile, [&app](Interpreter& i, Invocation& inv) { DoPrintFile(app, i, inv); });
    interp.Register(Action::kPrint, [&app](Interpreter& i, Invocation& inv) { DoPrint(app, i, inv); });
    interp.Register(Action::kPrintline, [&app](Interpreter& i, Invocation& inv) { DoPrintLine(app, i, inv); });
    interp.Register(Action::kRead, [&app](Interpreter& i, Invocation& inv) { DoLoadKeys(app, i, inv, true); });
    interp.Register(Action::kMerge, [&app](Interpreter& i, Invocation& inv) { DoLoadKeys(app, i, inv, false); });
    interp.Register(Action::kSave, [&app](Interpreter& i, Invocation& inv) { DoSaveKeys(app, i, inv); });
    interp.Register(Action::kKeep, [&app](Interpreter& i, Invocation& inv) { DoKeep(app, i, inv, true); });
    interp.Register(Action::kKeepN, [&app](Interpreter& i, Invocation& inv) { DoKeep(app, i, inv, false); });
    interp.Register(Action::kDefine, [&app](Interpreter& i, Invocation& inv) { DoDefine(app, i, inv); });
    interp.Register(Action::kDial, [&app](Interpreter&, Invocation& inv) { DoDial(app, inv); });
    interp.Register(Action::kHangup, [&app](Interpreter&, Invocation& inv) { DoHangUp(app, inv); });
    interp.Register(Action::kCommtype, [&app](Interpreter& i, Invocation& inv) { DoCommType(app, i, inv); });
    interp.Register(Action::kConnect, [&app](Interpreter& i, Invocation& inv) { DoConnect(app, i, inv); });
    interp.Register(Action::kBreak, [&app](Interpreter&, Invocation& inv) {
        if (!inv.args.AtEnd()) return inv.Invalid();
        comm::SendBreak(app.Link());
    });
    interp.Register(Action::kPassword, [&app](Interpreter& i, Invocation& inv) { DoPassword(app, i, inv); });
    interp.Register(Action::kAux, [&app](Interpreter&, Invocation& inv) { DoAux(app, inv); });
    interp.Register(Action::kAuxSetup, [&app](Interpreter&, Invocation& inv) { DoAuxSetup(app, inv); });
    interp.reconfigureLine = [&app](bool portChanged) { ReconfigureLine(app, portChanged); };
    interp.Register(Action::kClone, [&app](Interpreter& i, Invocation& inv) {
        if (!inv.args.AtEnd()) return inv.Invalid();
        if (app.CloneProgram()) return;
        i.User().Message("Can't clone program");
        i.Failed(inv);
    });
    interp.Register(Action::kPick, [&app](Interpreter& i, Invocation& inv) { DoPick(app, i, inv); });
    interp.printText = [&app](std::string_view bytes) { return print::PrintText(app.Print(), bytes); };
    interp.printerName = [&app] { return settings::Get(app.Settings().record, settings::kPrinterName); };
    interp.Register(Action::kScreenmode, [&app](Interpreter&, Invocation& inv) { DoScreenMode(app, inv); });
    interp.Register(Action::kScreenmodeS, [&app](Interpreter& i, Invocation&) {
        i.SetLineReply(settings::Get(app.Settings().record, settings::kScreenMode));
    });
    interp.Register(Action::kHold, [&app](Interpreter&, Invocation& inv) {
        auto on = inv.args.Switch(app.Keyboard().hold);
        if (!on || !inv.args.AtEnd()) return inv.Invalid();
        app.Keyboard().hold = *on;
    });
    interp.Register(Action::kCall, [&app](Interpreter& i, Invocation& inv) { DoRunKey(app, i, inv, true); });
    interp.Register(Action::kInvoke, [&app](Interpreter& i, Invocation& inv) { DoRunKey(app, i, inv, false); });
    interp.Register(Action::kComposeS, [&app](Interpreter& i, Invocation& inv) { DoCompose(app, i, inv); });
    interp.Register(Action::kUnicodeS, [](Interpreter& i, Invocation& inv) { DoUnicode(i, inv); });
    interp.Register(Action::kAdd128, [](Interpreter& i, Invocation& inv) { DoAdd128(i, inv); });
    interp.Register(Action::kWait, [&app](Interpreter& i, Invocation& inv) { DoWait(app, i, inv); });
    interp.Register(Action::kPassthru, [&app](Interpreter&, Invocation& inv) { DoPassthru(app, inv); });
    interp.Register(Action::kTimeout, [&app](Interpreter&, Invocation& inv) { DoLockTimeout(app, inv); });
    app.Spine().onLockTimeout = [&app] { RequestRetransmit(app); };
    interp.Register(Action::kWaitquiet, [&app](Interpreter&, Invocation& inv) { DoWaitQuiet(app, inv); });
    interp.Register(Action::kPurge, [&app](Interpreter&, Invocation& inv) {
        if (!inv.args.AtEnd()) return inv.Invalid();
        comm::FlushInput(app.Link());
    });
    interp.Register(Action::kPrintN, [&app](Interpreter& i, Invocation& inv) { DoPrintN(app, i, inv); });
    interp.Register(Action::kPrinterSetup, [&app](Interpreter& i, Invocation& inv) { DoPrinterSetup(app, i, inv); });
    interp.Register(Action::kPrintfont, [&app](Interpreter&, Invocation& inv) { DoPrintFont(app, inv); });
    interp.Register(Action::kChooseprinter, [&app](Interpreter& i, Invocation& inv) { DoChoosePrinter(app, i, inv); });
    interp.Register(Action::kRawSetup, [&app](Interpreter&, Invocation& inv) { DoRawSetup(app, inv); });
    interp.Register(Action::kEject, [&app](Interpreter& i, Invocation& inv) {
        if (!print::CloseJob(app.Print(), true)) i.Failed(inv);
    });
    interp.Register(Action::kFlush, [&app](Interpreter& i, Invocation& inv) {
        // A device printer is closed and opened again; the desktop's job ends.
        bool ok = print::CloseJob(app.Print(), false);
        if (!print::IsDesktopPrinter(app.Print()))
            ok = print::SetPrinterName(app.Print(), settings::Get(app.Settings().record, settings::kPrinterName)) && ok;
        print::SetFlushTimer(app.Print(), settings::Get(app.Settings().record, settings::kFlushTimer));
        if (!ok) i.Failed(inv);
    });
}

}  // namespace qw::core
