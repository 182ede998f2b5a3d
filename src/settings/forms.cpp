#include "settings/forms.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdio>

#include "charset/national_sets.h"
#include "settings/settings_file.h"

namespace qw::settings {

namespace {

using FieldKind = FormField::Kind;

bool AsBool(const FieldValue& v) { return std::holds_alternative<bool>(v) && std::get<bool>(v); }
long AsLong(const FieldValue& v) { return std::holds_alternative<long>(v) ? std::get<long>(v) : 0; }
std::string AsText(const FieldValue& v) {
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

FormField Check(std::string label, FlagField f) {
    return {FieldKind::Check, std::move(label), {}, 0, {},
            [f](const Record& r) -> FieldValue { return Get(r, f); },
            [f](Record& r, const FieldValue& v) { Set(r, f, AsBool(v)); }};
}

// A check box for a byte where only bit 0 counts (the other bits are kept).
FormField CheckBit(std::string label, ByteField f, uint8_t mask) {
    return {FieldKind::Check, std::move(label), {}, 0, {},
            [f, mask](const Record& r) -> FieldValue { return GetBits(r, f, mask); },
            [f, mask](Record& r, const FieldValue& v) { SetBits(r, f, mask, AsBool(v)); }};
}

FormField CheckBit(std::string label, LongField f, uint32_t mask) {
    return {FieldKind::Check, std::move(label), {}, 0, {},
            [f, mask](const Record& r) -> FieldValue { return (Get(r, f) & mask) != 0; },
            [f, mask](Record& r, const FieldValue& v) { Set(r, f, AsBool(v) ? Get(r, f) | mask : Get(r, f) & ~mask); }};
}

template <typename F>
FormField Choice(std::string label, F f, std::vector<FormChoice> choices) {
    return {FieldKind::Choice, std::move(label), std::move(choices), 0, {},
            [f](const Record& r) -> FieldValue { return long(Get(r, f)); },
            [f](Record& r, const FieldValue& v) { Set(r, f, static_cast<decltype(Get(r, f))>(AsLong(v))); }};
}

template <typename F>
FormField Number(std::string label, F f, long low, long high) {
    return {FieldKind::Number, std::move(label), {}, 0, {},
            [f](const Record& r) -> FieldValue { return long(Get(r, f)); },
            [f, low, high](Record& r, const FieldValue& v) {
                Set(r, f, static_cast<decltype(Get(r, f))>(std::clamp(AsLong(v), low, high)));
            }};
}

FormField Text(std::string label, StringField f) {
    return {FieldKind::Text, std::move(label), {}, f.capacity, {},
            [f](const Record& r) -> FieldValue { return Get(r, f); },
            [f](Record& r, const FieldValue& v) { Set(r, f, AsText(v)); }};
}


FormPage MousePage() {
    FormPage p{"Mouse", {}, {}};
    p.fields = {
        Choice("Left double-click", kMouseLeftDouble, MouseActionChoices()),
        Choice("Right click", kMouseRightClick, MouseActionChoices()),
        Choice("Right double-click", kMouseRightDouble, MouseActionChoices()),
        Choice("Middle click", kMouseMiddleClick, MouseActionChoices()),
        Choice("Middle double-click", kMouseMiddleDouble, MouseActionChoices()),
        Choice("Mouse wheel", kWheelAction, Numbered({"None", "Scrollback", "Send arrows to host"})),
        Choice("Block type", kBlockType, Numbered({"Column", "Stream", "Wrap"})),
        Check("Limit paste to one line", kPasteOneLine),
    };
    // The fourth action slot has no control and is cleared with the page.
    p.onLeave = [](Record& r) { Set(r, kMouseSpare, 0); };
    return p;
}

FormPage SecurityPage() {
    const auto offOptionalRequired = Numbered({"Off", "Optional", "Required"});
    FormPage p{"Security", {}, {}};
    p.fields = {
        Choice("Single instance", kSingleInstance, Numbered({"Off", "Keep existing", "Keep new"})),
        Check("Allow functions in kiosk mode", kKioskFunctions),
        Choice("Prompt to save parameters", kPromptToSave,
               Numbered({"When changed", "Save without prompting", "Don't ask, don't save"})),
        Check("Hex 11/13 = Internal command language", kHostCommandsDc1),
        Check("Hex 1C/1D = Internal command language", kHostCommandsFs),
        Check("Ctrl-R = passthrough print", kCtrlRPassthrough),
        Check("Ctrl-X = passthrough print (Wyse)", kCtrlXPassthrough),
        Choice("SRP authentication", kSrpAuthentication, offOptionalRequired),
        Choice("SRP encryption", kSrpEncryption, offOptionalRequired),
        {FieldKind::Check, "Disable \"Quit\"", {}, 0, {},
         [](const Record& r) -> FieldValue { return !Get(r, kAllowQuit); },
         [](Record& r, const FieldValue& v) { Set(r, kAllowQuit, !AsBool(v)); }},
    };
    return p;
}

FormPage KeysPage() {
    FormPage p{"Keys", {}, {}};
    p.fields = {
        Check("Allow accelerator keys", kAllowAccelerators),
        Check("Recognize PrintScreen key", kPrintScreenKey),
        Check("NumLock is programmable", kNumLockProgrammable),
        // The start-up key: one character when checked, else none.
        {FieldKind::CheckedText, "Startup macro", {}, 1, "S",
         [](const Record& r) -> FieldValue {
             const int k = Get(r, kStartupKey);
             return k > 0 && k < 256 ? std::string(1, char(k)) : std::string();
         },
         [](Record& r, const FieldValue& v) {
             const std::string t = AsText(v);
             Set(r, kStartupKey, int16_t(t.size() == 1 ? uint8_t(t[0]) : 0));
         }},
    };
    return p;
}

FormPage ScreenPage() {
    FormPage p{"Screen", {}, {}};
    p.fields = {Check("Allow variable-spaced fonts", kVariableFonts)};
    // Set or cleared in this order, so "Caption" decides both of its bits.
    static constexpr std::pair<const char*, uint32_t> kStyles[] = {
        {"Minimize", 0x20000},  {"Maximize", 0x10000},  {"System menu, Close box", 0x80000},
        {"Popup", 0x80000000},  {"DlgFrame", 0x400000}, {"Border", 0x800000},
        {"Thick frame", 0x40000}, {"Caption", 0xC00000},
    };
    for (const auto& [label, bit] : kStyles)
        p.fields.push_back(CheckBit(std::string("Window style (on next startup): ") + label, kWindowStyle, bit));
    static constexpr std::pair<const char*, uint32_t> kBidi[] = {
        {"Reorder", 2}, {"Reshape", 16}, {"Diacritics", 256}, {"Ligatures", 32}};
    for (const auto& [label, bit] : kBidi)
        p.fields.push_back(CheckBit(std::string("Arabic/Hebrew options: ") + label, kBidiOptions, bit));
    p.fields.push_back(Check("Right-to-left lines", kRightToLeft));
    p.fields.push_back(Number("Review (scrollback) lines", kReviewLines, 44, 100000));
    return p;
}

FormPage GeneralPage() {
    FormPage p{"General", {}, {}};
    p.fields = {
        Check("Telnet option negotiation", kTelnetNegotiation),
        Check("Send window size to host", kSendWindowSize),
        {FieldKind::CheckedText, "Euro character (hex)", {}, 2, "80",
         [](const Record& r) -> FieldValue {
             const int v = Get(r, kEuroChar);
             if (!v) return std::string();
             char buf[4];
             std::snprintf(buf, sizeof buf, "%02X", v);
             return std::string(buf);
         },
         [](Record& r, const FieldValue& v) { Set(r, kEuroChar, uint8_t(LooseHex(AsText(v)))); }},
        Choice("Capture control characters", kCaptureControls,
               Numbered({"None", "All", "All except Escape sequences"})),
        Choice("Character set for output file", kOutputCharset, {{"ISO", 0}, {"OEM", 1}, {"UTF-8", 3}}),
        Choice("Beep type", kBellPitch,
               {{"Default", 0}, {"Critical stop", 16}, {"Question", 32}, {"Exclamation", 48}, {"Asterisk", 64},
                {"PC Speaker", -1}}),
        CheckBit("Auto-display GIF downloads", kReceiveOptions, kShowReceivedGif),
        Check("Debug printing", kDebugPrinting),
        Text("Printing initialization file", kPrintInitFile),
        Check("Aux (serial) input: Enable", kAuxEnabled),
        Check("Aux (serial) input: Debug", kAuxDebug),
        Text("Login prompt", kLoginPrompts),
        Text("Password prompt", kPasswordPrompts),
        // Taken only when the field holds exactly one character.
        {FieldKind::Text, "Prompt separator", {}, 1, {},
         [](const Record& r) -> FieldValue { return std::string(1, Get(r, kPromptSeparator)); },
         [](Record& r, const FieldValue& v) {
             const std::string t = AsText(v);
             if (t.size() == 1) Set(r, kPromptSeparator, t[0]);
         }},
        Check("SCOANSI compatible with pre-5.0.6", kOldScoansi),
        Check("Half-duplex line mode (wait for the host's prompt after each line)", kHalfDuplexLine),
        Number("Input delay (1/10 seconds)", kInputDelay, 0, 600),
        Check("MARC-8 escape sequences switch character sets", kMarc8Escapes),
        Check("C332 blocks in the \"~\" encoding", kC332TildeDecoding),
    };
    return p;
}

FormPage PrintWizardPage() {
    return {"Print Wizard",
            {Check("Print Preview", kPrintPreview), Check("Auto Orientation", kAutoOrientation),
             Check("Create Mini-pages", kMiniPages), Check("Guess linage", kGuessLinage),
             Check("Nice Margins", kNiceMargins)},
            {}};
}

}  // namespace

std::vector<FormChoice> Numbered(std::initializer_list<const char*> labels) {
    std::vector<FormChoice> out;
    long i = 0;
    for (const char* l : labels) out.push_back({l, i++});
    return out;
}

const std::vector<FormChoice>& MouseActionChoices() {
    static const std::vector<FormChoice> choices = Numbered(
        {"None", "Send word with CR", "Send word", "Execute macro", "Adjust palette", "Send bracketed word with CR",
         "Start URL", "Popup menu", "Send word (allow underscore), CR", "Send word (allow underscore)", "Copy",
         "Paste", "Copy and Paste", "Character properties"});
    return choices;
}

long LooseHex(std::string_view text) {
    long v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
        else d = c - '0';  // taken as a digit without checking, as the field always did
        v = v * 16 + d;
    }
    return v;
}

std::vector<FieldValue> PageValues(const FormPage& page, const Record& shadow) {
    std::vector<FieldValue> values;
    for (const auto& f : page.fields) values.push_back(f.kind == FieldKind::Button ? FieldValue(false) : f.get(shadow));
    return values;
}

void LeavePage(const FormPage& page, const std::vector<FieldValue>& values, Record& shadow) {
    for (size_t i = 0; i < page.fields.size() && i < values.size(); ++i) {
        const FormField& f = page.fields[i];
        if (f.kind == FieldKind::Button) continue;
        FieldValue v = values[i];
        if (f.kind == FieldKind::Text && f.maxLength && AsText(v).size() > f.maxLength)
            v = AsText(v).substr(0, f.maxLength);
        f.set(shadow, v);
    }
    if (page.onLeave) page.onLeave(shadow);
}

Form AdvancedOptionsForm() {
    Form f{"Advanced Options", {}};
    // The tabs in the order they show; kMousePage counts in this order.
    f.pages = {GeneralPage(), ScreenPage(), KeysPage(), SecurityPage(), MousePage(), PrintWizardPage()};
    return f;
}

Form DelaysForm() {
    return {"Delays", {{"Delays", {Number("Delay:", kCharDelay, 0, 65535), Number("Line Delay:", kLineDelay, 0, 65535)}, {}}}};
}

Form DialForm() {
    FormField number = Text("Number:", kDialNumber);
    number.maxLength = 60;
    return {"Dial A Number",
            {{"Dial",
              {number, Number("Wait Between Retries (1/10 seconds)", kDialWait, 0, 65535),
               Number("Number Of Times To Retry", kDialRetries, 0, 65535)},
              {}}}};
}

std::string DialCommand(const Record& shadow) {
    return "Dial \"" + Get(shadow, kDialNumber) + "\" " + std::to_string(Get(shadow, kDialWait)) + " " +
           std::to_string(Get(shadow, kDialRetries));
}

Form CustomScreenSizeForm(ScreenSizeChoice& choice) {
    auto field = [](const char* label, long& target) {
        return FormField{FieldKind::Number, label, {}, 0, {},
                         [&target](const Record&) -> FieldValue { return target; },
                         [&target](Record&, const FieldValue& v) { target = AsLong(v); }};
    };
    return {"Custom Screen Size", {{"Size", {field("Columns", choice.columns), field("Rows", choice.rows)}, {}}}};
}

Form CharacterSetForm(CharsetDialogChoice& c, const std::vector<std::string>& screenLabels,
                      const std::vector<std::string>& printerLabels) {
    std::vector<FormChoice> nationals;
    for (int i = 0; i < charset::kNationalSetCount; ++i) nationals.push_back({charset::NationalSetName(i), i});
    auto listed = [](const std::vector<std::string>& labels) {
        std::vector<FormChoice> out;
        for (size_t i = 0; i < labels.size(); ++i) out.push_back({labels[i], long(i)});
        return out;
    };
    auto field = [](const char* label, std::vector<FormChoice> choices, int& target) {
        return FormField{FieldKind::Choice, label, std::move(choices), 0, {},
                         [&target](const Record&) -> FieldValue { return long(target); },
                         [&target](Record&, const FieldValue& v) { target = int(AsLong(v)); }};
    };
    c.was[0] = c.screen7, c.was[1] = c.screen8, c.was[2] = c.printer7, c.was[3] = c.printer8;
    return {"Character Set",
            {{"Character Set",
              {field("Character set for screen: 7-bit", nationals, c.screen7),
               field("Character set for screen: 8-bit", listed(screenLabels), c.screen8),
               field("Character set for passthrough print: 7-bit", nationals, c.printer7),
               field("Character set for passthrough print: 8-bit", listed(printerLabels), c.printer8)},
              {}}}};
}

std::vector<std::string> CharsetCommands(const CharsetDialogChoice& c) {
    std::vector<std::string> out;
    auto pick = [](const std::vector<std::string>& names, int i) {
        return i >= 0 && size_t(i) < names.size() ? names[size_t(i)] : std::string();
    };
    if (c.screen7 != c.was[0]) out.push_back("CHARSET " + charset::NationalSetName(c.screen7));
    if (c.screen8 != c.was[1] && !pick(c.eightBitScreen, c.screen8).empty())
        out.push_back("CHARSET " + pick(c.eightBitScreen, c.screen8));
    if (c.printer7 != c.was[2]) out.push_back("PASSTHRU-CP " + charset::NationalSetName(c.printer7));
    if (c.printer8 != c.was[3] && !pick(c.eightBitPrinter, c.printer8).empty())
        out.push_back("PASSTHRU-CP " + pick(c.eightBitPrinter, c.printer8));
    return out;
}

std::vector<std::string> AboutLines(std::string_view version, const SettingsState& s, std::string_view keysFile) {
    std::vector<std::string> lines = {"QuillWin", std::string(version)};
    std::string file = "Default File:   ";
    switch (s.state) {
    case FileState::None:
    case FileState::New: file += "NONE"; break;
    case FileState::DefaultName:
    case FileState::NotFound: file += s.fileName + "   NOT FOUND"; break;
    default: file += s.fileName; break;
    }
    lines.push_back(file);
    lines.push_back(keysFile.empty() ? std::string("No Keys file in use")
                                     : "Keys File:  " + std::string(keysFile));
    return lines;
}

std::string CustomScreenSizeCommand(const ScreenSizeChoice& c) {
    return "SCREENMODE " + std::to_string(c.columns) + "x" + std::to_string(c.rows);
}

namespace {

// The record's connection kinds (the connection layer's numbers).
enum : long { kSerial = 1, kTelnet = 2, kRlogin = 5, kModem = 6, kSsh = 7, kLocal = 8 };

bool KindIn(const std::vector<FieldValue>& v, std::initializer_list<long> kinds) {
    const long k = AsLong(v[0]);
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// "8N", "7E", ...: data bits and parity in one choice.
constexpr std::pair<int, char> kFrames[] = {{8, 'N'}, {7, 'E'}, {7, 'O'}, {7, 'M'}, {7, 'S'}};

}  // namespace

Form CommunicationSettingsForm() {
    using V = std::vector<FieldValue>;
    FormField kind = Choice("Connection", kConnectionType,
                            {{"Serial", kSerial}, {"Telnet", kTelnet}, {"Rlogin", kRlogin}, {"Modem", kModem},
                             {"SSH", kSsh}, {"Local program", kLocal}});
    FormField host = Text("Host name or IP [: port]", kHostName);
    host.enabledWhen = [](const V& v) { return KindIn(v, {kTelnet, kRlogin, kSsh}); };
    FormField program = Text("Program (empty: the login shell)", kLocalCommand);
    program.enabledWhen = [](const V& v) { return KindIn(v, {kLocal}); };
    std::vector<FormChoice> ports;
    for (long n = 1; n <= 16; ++n) ports.push_back({"COM" + std::to_string(n), n});
    FormField port = Choice("Port", kPort, ports);
    // The speeds above 65535 are kept in hundreds.
    FormField baud = Choice("Baud Rate", kBaud,
                            {{"1200", 1200}, {"2400", 2400}, {"4800", 4800}, {"9600", 9600}, {"19200", 19200},
                             {"38400", 38400}, {"56000", 56000}, {"57600", 57600}, {"115200", 1152},
                             {"128000", 1280}, {"256000", 2560}});
    std::vector<FormChoice> frames;
    for (size_t i = 0; i < std::size(kFrames); ++i)
        frames.push_back({std::to_string(kFrames[i].first) + kFrames[i].second, long(i)});
    FormField frame{FieldKind::Choice, "Data bits/Parity", frames, 0, {},
                    [](const Record& r) -> FieldValue {
                        const int bits = Get(r, kDataBits);
                        char parity = char(std::toupper(uint8_t(Get(r, kParity))));
                        if (parity != 'E' && parity != 'O' && parity != 'M' && parity != 'S') parity = 'N';
                        for (size_t i = 0; i < std::size(kFrames); ++i)
                            if (kFrames[i].first == bits && kFrames[i].second == parity) return long(i);
                        return long(bits == 8 ? 0 : 1);
                    },
                    [](Record& r, const FieldValue& v) {
                        const auto& [bits, parity] = kFrames[size_t(std::clamp(AsLong(v), 0L, 4L))];
                        Set(r, kDataBits, uint16_t(bits));
                        Set(r, kParity, parity);
                    }};
    for (FormField* f : {&port, &baud, &frame}) f->enabledWhen = [](const V& v) { return KindIn(v, {kSerial}); };
    FormField modem = Text("Modem", kModemName);
    FormField phone = Text("Phone number", kDialNumber);
    phone.maxLength = 60;
    for (FormField* f : {&modem, &phone}) f->enabledWhen = [](const V& v) { return KindIn(v, {kModem}); };
    // The SSH settings, the second page ("SSH Setup").
    FormPage ssh{"SSH Setup",
                 {Choice("Preferred version", kSshVersion, {{"1", 1}, {"2", 2}}), Check("Compression", kSshCompression),
                  Choice("Preferred Cipher", kSshCipher, {{"3DES", 0}, {"Blowfish", 1}, {"DES", 2}}),
                  Check("16-byte key in SHA1", kSshShortHmac), Text("Private key file", kSshKeyFile)},
                 {}};
    Form form{"Communication Settings",
              {{"Connection", {kind, host, program, port, baud, frame, modem, phone}, {}}, std::move(ssh)}};
    form.okWhen = [](const V& v) {
        if (KindIn(v, {kSerial, kLocal})) return true;
        if (KindIn(v, {kModem})) return !AsText(v[7]).empty();
        return !AsText(v[1]).empty();
    };
    return form;
}

CommChange DecideCommChange(const Record& before, const Record& after, bool linkOpen) {
    const long was = Get(before, kConnectionType), now = Get(after, kConnectionType);
    if (was != now || !linkOpen) return CommChange::Reopen;
    switch (now) {
    case kSerial: {
        const bool samePort = Get(before, kPort) == Get(after, kPort);
        const bool sameLine = Get(before, kBaud) == Get(after, kBaud) && Get(before, kDataBits) == Get(after, kDataBits) &&
                              Get(before, kParity) == Get(after, kParity);
        if (!samePort) return CommChange::Reopen;
        return sameLine ? CommChange::None : CommChange::Reconfigure;
    }
    case kModem:
        return Get(before, kModemName) == Get(after, kModemName) && Get(before, kDialNumber) == Get(after, kDialNumber)
                   ? CommChange::None
                   : CommChange::Reopen;
    case kLocal:
        return Get(before, kLocalCommand) == Get(after, kLocalCommand) ? CommChange::None : CommChange::Reopen;
    default: {
        const std::string host = Get(after, kHostName);
        return !host.empty() && host == Get(before, kHostName) ? CommChange::None : CommChange::Reopen;
    }
    }
}

}  // namespace qw::settings
