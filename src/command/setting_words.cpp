// The words that store a setting of the record, and the serial line's words,
// which ask the connection to take the new line at once.

#include <array>
#include <cstdio>
#include <ctime>

#include "command/interpreter.h"
#include "command/text.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace qw::command {
namespace {

namespace s = settings;

// A Switch argument into a flag (LOCK keeps the inverse: the lock disabled).
struct SwitchWord {
    Action action;
    s::FlagField field;
    bool inverse = false;
};
constexpr SwitchWord kSwitchWords[] = {
    {Action::kAllowQuit, s::kAllowQuit},          {Action::kAutoConnect, s::kAutoConnect},
    {Action::kAutoLf, s::kAutoLineFeed},          {Action::kAuxDebug, s::kAuxDebug},
    {Action::kGauge, s::kColumnGauge},            {Action::kIgnull, s::kIgnoreNul},
    {Action::kLock, s::kKeyboardLockDisabled, true}, {Action::kLoginWizard, s::kLoginWizard},
    {Action::kPropogate, s::kPropagate},          {Action::kScroll, s::kSmoothScroll},
    {Action::kScrollLock, s::kScrollLockHold},    {Action::kTrackWindow, s::kTrackWindow},
    {Action::kUppercase, s::kUpperCase},          {Action::kPreview, s::kPrintPreview},
};

// A keyword (or, with `prefix`, any beginning of it) into a value.
struct Choice {
    const char* word = nullptr;
    int value = 0;
};
struct ChoiceWord {
    Action action;
    s::ByteField byte{0};
    s::WordField word{0};  // used when byte is 0
    Choice choices[4];  // ended by a null word
};
constexpr ChoiceWord kChoiceWords[] = {
    {Action::kBlocktype, s::kBlockType, {}, {{"COLUMN", 0}, {"STREAM", 1}, {"WRAP", 2}}},
    {Action::kJump, {0}, s::kJumpScroll, {{"", 100}, {"FAST", 100}, {"MEDIUM", 50}, {"OFF", 0}}},
    {Action::kSync, s::kSync, {}, {{"ON", 1}, {"OFF", 0}, {"FAST", 2}}},
    {Action::kReconnect, s::kLineDropAction, {}, {{"", 1}, {"ON", 1}, {"OFF", 0}, {"STAY", 2}}},
    {Action::kRtsMode, s::kRtsMode, {}, {{"0", 0}, {"1", 1}, {"2", 2}}},
};

constexpr std::pair<Action, uint8_t> kHostSystems[] = {
    {Action::kImos, s::kHostImos},   {Action::kIrx, s::kHostIrx}, {Action::kItx, s::kHostItx},
    {Action::kVrx, s::kHostVrx},     {Action::kRmcos, s::kHostRmcos}, {Action::kUnix, s::kHostUnix},
    {Action::kTty, s::kHostTty},
};

// The record the commands change; a build without one fails every word here.
s::Record* RecordFor(Interpreter& interp, Invocation& inv) {
    s::Record* rec = interp.Record();
    if (!rec) interp.Failed(inv);
    return rec;
}

void SkipWord(Invocation& inv, std::string_view optional) {
    ArgReader probe = inv.args;
    if (AsciiUpper(probe.NextWord()) == optional) inv.args = probe;
}

// A whole number in lo..hi that ends the line.
std::optional<long> NumberIn(Invocation& inv, long lo, long hi) {
    auto n = inv.args.Number();
    if (!n || *n < lo || *n > hi || !inv.args.AtEnd()) return std::nullopt;
    return n;
}

void Reconfigure(Interpreter& interp, bool portChanged) {
    if (interp.reconfigureLine) interp.reconfigureLine(portChanged);
}

// BAUD n: up to 65535; the three fast rates are also taken in full and
// kept in the record's short form.
void DoBaud(Interpreter& interp, Invocation& inv) {
    auto n = NumberIn(inv, 1, 256000);
    if (n && *n > 65535) {
        if (*n == 115200) n = 1152;
        else if (*n == 128000) n = 1280;
        else if (*n == 256000) n = 2560;
        else n.reset();
    }
    if (!n) return inv.Invalid();
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    s::Set(*rec, s::kBaud, uint16_t(*n));
    Reconfigure(interp, false);
}

void DoData(Interpreter& interp, Invocation& inv) {
    SkipWord(inv, "BITS");
    const std::string w = inv.args.NextWord();
    if (w.size() != 1 || w[0] < '5' || w[0] > '8' || !inv.args.AtEnd()) return inv.Invalid();
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    s::Set(*rec, s::kDataBits, uint16_t(w[0] - '0'));
    Reconfigure(interp, false);
}

void DoParity(Interpreter& interp, Invocation& inv) {
    static constexpr std::pair<std::string_view, char> kWords[] = {
        {"EVEN", 'E'}, {"ODD", 'O'}, {"OFF", 'N'}, {"SPACE", 'S'}, {"MARK", 'M'}};
    const std::string w = inv.args.NextWord();
    if (!inv.args.AtEnd()) return inv.Invalid();
    for (const auto& [word, letter] : kWords) {
        if (w != word) continue;
        s::Record* rec = RecordFor(interp, inv);
        if (!rec) return;
        s::Set(*rec, s::kParity, letter);
        return Reconfigure(interp, false);
    }
    inv.Invalid();
}

// STOP [BITS] 1, 1.5 or 2; STOP alone is the quit command.
void DoStop(Interpreter& interp, Invocation& inv) {
    if (inv.args.AtEnd()) {
        if (!interp.endProgram || !interp.endProgram(1)) interp.Failed(inv);
        return;
    }
    SkipWord(inv, "BITS");
    const std::string w = inv.args.NextWord();
    const int bits = w == "1" ? 1 : w == "1.5" ? 3 : w == "2" ? 2 : 0;
    if (!bits || !inv.args.AtEnd()) return inv.Invalid();
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    s::Set(*rec, s::kStopBits, uint16_t(bits));
    Reconfigure(interp, false);
}

// 7E1, 8N1, ...: data bits, parity letter and stop bits from the word itself.
void DoLineFormat(Interpreter& interp, Invocation& inv) {
    if (!inv.args.AtEnd() || !inv.entry || inv.entry->word.size() != 3) return inv.Invalid();
    const std::string_view w = inv.entry->word;
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    s::Set(*rec, s::kDataBits, uint16_t(w[0] == '8' ? 8 : 7));
    s::Set(*rec, s::kParity, w[1]);
    s::Set(*rec, s::kStopBits, uint16_t(w[2] == '1' ? 1 : 2));
    Reconfigure(interp, false);
}

void DoPort(Interpreter& interp, Invocation& inv) {
    auto n = NumberIn(inv, 1, 255);
    if (!n) return inv.Invalid();
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    const bool changed = s::Get(*rec, s::kPort) != *n;
    s::Set(*rec, s::kPort, uint8_t(*n));
    s::Set(*rec, s::kIrq, int16_t(*n % 2 ? 4 : 3));
    Reconfigure(interp, changed);
}

void DoIrq(Interpreter& interp, Invocation& inv) {
    auto n = NumberIn(inv, 1, 15);
    if (!n || *n == 8 || *n == 9) return inv.Invalid();
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    const bool changed = s::Get(*rec, s::kIrq) != *n;
    s::Set(*rec, s::kIrq, int16_t(*n));
    Reconfigure(interp, changed);
}

void DoSwitch(Interpreter& interp, Invocation& inv, const SwitchWord& w) {
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    const bool current = s::Get(*rec, w.field) != w.inverse;
    auto on = inv.args.Switch(current);
    if (!on || !inv.args.AtEnd()) return inv.Invalid();
    s::Set(*rec, w.field, *on != w.inverse);
    if (interp.settingsChanged) interp.settingsChanged();
}

void DoChoice(Interpreter& interp, Invocation& inv, const ChoiceWord& w) {
    const std::string word = AsciiUpper(inv.args.NextWord());
    if (!inv.args.AtEnd()) return inv.Invalid();
    for (const Choice& c : w.choices) {
        if (!c.word || word != c.word) continue;
        s::Record* rec = RecordFor(interp, inv);
        if (!rec) return;
        if (w.byte.offset) s::Set(*rec, w.byte, uint8_t(c.value));
        else s::Set(*rec, w.word, uint16_t(c.value));
        if (interp.settingsChanged) interp.settingsChanged();
        return;
    }
    inv.Invalid();
}

// STATUS [LINE] ON or OFF.
void DoStatus(Interpreter& interp, Invocation& inv) {
    SkipWord(inv, "LINE");
    const std::string w = inv.args.NextWord();
    if ((w != "ON" && w != "OFF") || !inv.args.AtEnd()) return inv.Invalid();
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    s::Set(*rec, s::kStatusLine, w == "ON");
    if (interp.settingsChanged) interp.settingsChanged();
}

// CURSOR [BLINK] ON or OFF; CURSOR BLOCK or UNDERLINE.
void DoCursor(Interpreter& interp, Invocation& inv) {
    SkipWord(inv, "BLINK");
    const std::string w = inv.args.NextWord();
    if (!inv.args.AtEnd()) return inv.Invalid();
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    if (w == "ON" || w == "OFF") s::Set(*rec, s::kSteadyCursor, w == "OFF");
    else if (w == "BLOCK" || w == "UNDERLINE") s::Set(*rec, s::kBlockCursor, w == "BLOCK");
    else return inv.Invalid();
    if (interp.settingsChanged) interp.settingsChanged();
}

// FULL [DUP] and HALF [DUP].
void DoDuplex(Interpreter& interp, Invocation& inv, bool full) {
    SkipWord(inv, "DUP");
    if (!inv.args.AtEnd()) return inv.Invalid();
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    s::Set(*rec, s::kFullDuplex, full);
    if (interp.settingsChanged) interp.settingsChanged();
}

template <typename Field>
void DoNumber(Interpreter& interp, Invocation& inv, Field field, long lo, long hi, std::string_view optional = {}) {
    if (!optional.empty()) SkipWord(inv, optional);
    auto n = NumberIn(inv, lo, hi);
    if (!n) return inv.Invalid();
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    using V = decltype(s::Get(*rec, field));
    s::Set(*rec, field, V(*n));
    if (interp.settingsChanged) interp.settingsChanged();
}

void DoDelayS(Interpreter& interp, Invocation& inv) {
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    char text[16];
    std::snprintf(text, sizeof text, "%6u%6u", unsigned(s::Get(*rec, s::kCharDelay)),
                  unsigned(s::Get(*rec, s::kLineDelay)));
    interp.SetLineReply(text);
}

// A text setting from the rest of the line; `commas` stores each comma as
// "|" (the font lists), `bars` each "|" as a Return (the answerback).
void DoText(Interpreter& interp, Invocation& inv, s::StringField field, bool commas = false, bool bars = false) {
    std::string text = inv.args.RestOfLine();
    for (char& c : text) {
        if (commas && c == ',') c = '|';
        else if (bars && c == '|') c = '\r';
    }
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    s::Set(*rec, field, text);
    if (interp.settingsChanged) interp.settingsChanged();
}

// ONSTARTUP and PRINTMACRO: a key, or none.
void DoKeySetting(Interpreter& interp, Invocation& inv, s::SWordField field) {
    uint16_t key = 0;
    if (!inv.args.AtEnd()) {
        auto k = inv.args.KeyArgument();
        if (!k || !inv.args.AtEnd()) return inv.Invalid();
        key = *k;
    }
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    s::Set(*rec, field, int16_t(key));
}

void DoMode132(Interpreter& interp, Invocation& inv) {
    const std::string w = inv.args.NextWord();
    if (w.size() != 2 || text::HexDigitValue(w[0]) < 0 || text::HexDigitValue(w[1]) < 0 || !inv.args.AtEnd())
        return inv.Invalid();
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    s::Set(*rec, s::kMode132, uint8_t(text::HexDigitValue(w[0]) * 16 + text::HexDigitValue(w[1])));
}

// TAB ON/OFF, TAB CHARACTER [c], TAB RESET, TAB n n ...
void DoTab(Interpreter& interp, Invocation& inv) {
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    const std::string line = inv.args.Line();
    if (line.size() < 5) {
        interp.User().Message("BAD TAB FORMAT");
        return interp.Failed(inv);
    }
    ArgReader probe = inv.args;
    const std::string w = probe.NextWord();
    uint8_t* stops = rec->data() + s::kTabStops.offset;
    if (w == "ON" || w == "OFF") {
        if (!probe.AtEnd()) return inv.Invalid();
        s::Set(*rec, s::kTabsActive, w == "ON");
    } else if (IsBeginningOf(w, "CHARACTER")) {
        const std::string rest = probe.RestOfLine(true, false);
        if (rest.size() > 1) return inv.Invalid();
        s::Set(*rec, s::kTabCharacter, rest.empty() ? ' ' : rest[0]);
    } else if (w == "RESET") {
        if (!probe.AtEnd()) return inv.Invalid();
        for (int n = 1; n <= s::kTabStops.size; ++n) stops[n - 1] = uint8_t(8 * n - 7);
    } else {
        ArgReader list(line.substr(4));
        uint8_t columns[s::kTabStops.size] = {};
        int count = 0;
        while (!list.AtEnd()) {
            auto n = list.Number();
            if (!n || *n < 1 || *n > 255 || count == s::kTabStops.size) return inv.Invalid();
            columns[count++] = uint8_t(*n);
        }
        if (count == 0) return inv.Invalid();
        std::copy(std::begin(columns), std::end(columns), stops);
    }
    if (interp.settingsChanged) interp.settingsChanged();
}

// HEXPATCH offset data: the record's bytes at a hexadecimal offset.
void DoHexPatch(Interpreter& interp, Invocation& inv) {
    const std::string offsetText = inv.args.NextWord(), data = inv.args.NextWord();
    auto offset = ParseNumber("$" + offsetText);
    if (offsetText.empty() || !offset || *offset < 0 || data.empty() || data.size() % 2 || !inv.args.AtEnd())
        return inv.Invalid();
    std::string bytes;
    for (size_t i = 0; i < data.size(); i += 2) {
        const int hi = text::HexDigitValue(data[i]), lo = text::HexDigitValue(data[i + 1]);
        if (hi < 0 || lo < 0) return inv.Invalid();
        bytes += char(hi * 16 + lo);
    }
    if (size_t(*offset) + bytes.size() > s::kRecordSize) return inv.Invalid();
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    std::copy(bytes.begin(), bytes.end(), rec->begin() + *offset);
    if (interp.settingsChanged) interp.settingsChanged();
}

// STRINGPATCH offset text: a length-prefixed text at a hexadecimal offset;
// one that would pass the record's end is ignored.
void DoStringPatch(Interpreter& interp, Invocation& inv) {
    const std::string offsetText = inv.args.NextWord();
    auto offset = ParseNumber("$" + offsetText);
    if (offsetText.empty() || !offset || *offset < 0) return inv.Invalid();
    std::string text = inv.args.RestOfLine();
    if (text.size() > 255) text.resize(255);
    if (size_t(*offset) + 1 + text.size() > s::kRecordSize) return;
    s::Record* rec = RecordFor(interp, inv);
    if (!rec) return;
    (*rec)[size_t(*offset)] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), rec->begin() + *offset + 1);
    if (interp.settingsChanged) interp.settingsChanged();
}

// _UTFDEC hex: "[d]" and the character's UTF-8 bytes in decimal.
void DoUtfDec(Interpreter& interp, Invocation& inv) {
    const std::string w = inv.args.NextWord();
    auto code = ParseNumber("$" + w);
    if (w.empty() || !code || *code < 0 || *code > 0x10FFFF || !inv.args.AtEnd()) return inv.Invalid();
    std::string reply = "[d]";
    for (unsigned char b : text::Utf8(char32_t(*code))) reply += "[" + std::to_string(b) + "]";
    interp.SetLineReply(reply);
}

void DoTime(Interpreter& interp, Invocation&) {
    interp.SetLineReply(interp.timeOfDay ? interp.timeOfDay() : std::string());
}

// USERNAME/S and PASSWORD/S: the value and a Return, as typed text. A
// password of "|" alone stands for none.
void DoUserNameS(Interpreter& interp, Invocation& inv) {
    const std::string name = interp.Facts().userName ? interp.Facts().userName() : std::string();
    interp.SetRawReply(interp.Substitute(inv, name) + "\r");
}
void DoPasswordS(Interpreter& interp, Invocation&) {
    std::string pw = interp.Facts().password ? interp.Facts().password() : std::string();
    if (pw == "|") pw.clear();
    interp.SetRawReply(pw + "\r");
}
void DoHostNameS(Interpreter& interp, Invocation& inv) {
    s::Record* rec = RecordFor(interp, inv);
    if (rec) interp.SetLineReply(s::Get(*rec, s::kHostName));
}

}  // namespace

std::string LocalTimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (const std::tm* t = std::localtime(&now)) parts = *t;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

void RegisterSettingWords(Interpreter& interp) {
    for (const SwitchWord& w : kSwitchWords)
        interp.Register(w.action, [&w](Interpreter& i, Invocation& inv) { DoSwitch(i, inv, w); });
    for (const ChoiceWord& w : kChoiceWords)
        interp.Register(w.action, [&w](Interpreter& i, Invocation& inv) { DoChoice(i, inv, w); });
    for (const auto& entry : kHostSystems) {
        const auto value = entry.second;  // copied: a structured binding cannot be captured everywhere
        interp.Register(entry.first, [value](Interpreter& i, Invocation& inv) {
            if (!inv.args.AtEnd()) return inv.Invalid();
            if (s::Record* rec = RecordFor(i, inv)) s::Set(*rec, s::kHostSystem, value);
        });
    }
    interp.Register(Action::kBaud, DoBaud);
    interp.Register(Action::kData, DoData);
    interp.Register(Action::kParity, DoParity);
    interp.Register(Action::kStop, DoStop);
    interp.Register(Action::kLineFormat, DoLineFormat);
    interp.Register(Action::kPort, DoPort);
    interp.Register(Action::kIrq, DoIrq);
    interp.Register(Action::kStatus, DoStatus);
    interp.Register(Action::kCursor, DoCursor);
    interp.Register(Action::kFull, [](Interpreter& i, Invocation& inv) { DoDuplex(i, inv, true); });
    interp.Register(Action::kHalf, [](Interpreter& i, Invocation& inv) { DoDuplex(i, inv, false); });
    interp.Register(Action::kDelay, [](Interpreter& i, Invocation& inv) { DoNumber(i, inv, s::kCharDelay, 0, 65535); });
    interp.Register(Action::kLine,
                    [](Interpreter& i, Invocation& inv) { DoNumber(i, inv, s::kLineDelay, 0, 65535, "DELAY"); });
    interp.Register(Action::kDelayS, DoDelayS);
    interp.Register(Action::kPitch, [](Interpreter& i, Invocation& inv) { DoNumber(i, inv, s::kBellPitch, 0, 32767); });
    interp.Register(Action::kStayalive,
                    [](Interpreter& i, Invocation& inv) { DoNumber(i, inv, s::kStayAlive, 0, 86400); });
    interp.Register(Action::kBackspace,
                    [](Interpreter& i, Invocation& inv) { DoNumber(i, inv, s::kBackspaceChar, 1, 255); });
    interp.Register(Action::kPoll, [](Interpreter& i, Invocation& inv) {
        auto n = NumberIn(inv, 1, 65535);
        if (!n) return inv.Invalid();
        i.State().pollCount = int(*n - 1);
    });
    interp.Register(Action::kPlay, [](Interpreter& i, Invocation& inv) {
        if (AsciiUpper(inv.args.NextWord()) != "NCR") return inv.Invalid();
        auto on = inv.args.Switch(i.State().playNcr);
        if (!on || !inv.args.AtEnd()) return inv.Invalid();
        i.State().playNcr = *on;
    });
    interp.Register(Action::kUsername, [](Interpreter& i, Invocation& inv) { DoText(i, inv, s::kUserName); });
    interp.Register(Action::kTermname, [](Interpreter& i, Invocation& inv) { DoText(i, inv, s::kTerminalName); });
    interp.Register(Action::kEnvironment, [](Interpreter& i, Invocation& inv) { DoText(i, inv, s::kEnvironment); });
    interp.Register(Action::kAnswerback,
                    [](Interpreter& i, Invocation& inv) { DoText(i, inv, s::kAnswerback, false, true); });
    interp.Register(Action::kFontAlt, [](Interpreter& i, Invocation& inv) { DoText(i, inv, s::kAltScreenFonts, true); });
    interp.Register(Action::kPrintfontAlt,
                    [](Interpreter& i, Invocation& inv) { DoText(i, inv, s::kAltPrintFonts, true); });
    interp.Register(Action::kSpooler, [](Interpreter& i, Invocation& inv) { DoText(i, inv, s::kSpooler); });
    interp.Register(Action::kOnstartup, [](Interpreter& i, Invocation& inv) { DoKeySetting(i, inv, s::kStartupKey); });
    interp.Register(Action::kPrintmacro,
                    [](Interpreter& i, Invocation& inv) { DoKeySetting(i, inv, s::kPrintMacroKey); });
    interp.Register(Action::kMode132, DoMode132);
    interp.Register(Action::kTab, DoTab);
    interp.Register(Action::kHexpatch, DoHexPatch);
    interp.Register(Action::kStringpatch, DoStringPatch);
    interp.Register(Action::kUtfdec, DoUtfDec);
    interp.Register(Action::kTime, DoTime);
    interp.Register(Action::kUsernameS, DoUserNameS);
    interp.Register(Action::kPasswordS, DoPasswordS);
    interp.Register(Action::kHostnameS, DoHostNameS);
}

}  // namespace qw::command
