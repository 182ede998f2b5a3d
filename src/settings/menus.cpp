#include "settings/menus.h"

#include <algorithm>
#include <charconv>

#include "text/case.h"

namespace qw::settings {

namespace {

MenuEntry Item(int id, std::string caption) { return MenuEntry{id, std::move(caption), {}}; }
MenuEntry Sub(std::string caption, std::vector<MenuEntry> items) { return MenuEntry{0, std::move(caption), std::move(items)}; }
MenuEntry Sep() { return MenuEntry{}; }

std::string Hint(std::string caption, std::string_view hint) { return caption + kHintMark + std::string(hint); }

Menu TerminalTypeItems() {
    Menu items;
    int id = 5601;
    for (const std::string& type : MenuTerminalTypes()) items.push_back(Item(id++, type));
    return items;
}

Menu BuildMainMenu() {
    return {
        Sub("&File",
            {Item(101, "Open &New File To Receive..."), Item(102, "&Open File To Transmit..."), Sep(),
             Item(118, "Background Bitmap..."), Item(119, "Clear Background Bitmap"), Sep(),
             Item(106, "Change &Logged Directory..."), Sep(), Item(104, "&Save Settings"),
             Item(125, "Save Settings As..."), Sep(), Item(110, "Read &Keys..."), Item(112, "&Merge Keys..."),
             Item(111, "Sa&ve Keys"), Item(126, "Save Keys As..."), Sep(), Item(113, "Printer S&etup..."),
             Item(117, "&Printer Font..."), Item(122, "Print &Wizard"),
             Sub("Print &Level", {Item(1201, "High"), Item(1202, "Low"), Item(1203, "Spooler"), Item(1204, "Raw"),
                                  Sep(), Item(1211, "   Spooler setup..."), Item(1210, "   Raw setup...")}),
             Item(121, "Flush Timer..."), Sep(), Item(114, Hint("&Print Screen", "Alt+P")),
             Item(116, Hint("&Eject", "Alt+E")), Sep(), Item(115, Hint("&Quit", "Alt+X"))}),
        Sub("&Edit", {Item(201, Hint("&Copy", "Ctrl+Ins")), Item(202, "Copy and Paste"),
                      Item(203, "Cop&y Screen to Output File"), Item(204, Hint("&Paste", "Shift+Ins")), Sep(),
                      Item(205, "&Advanced Options..."), Item(320, "Menu &Language...")}),
        Sub("&Window",
            {Item(301, "&Beep On"), Item(303, "Show &Gauge"), Item(304, "Show Status &Line"), Item(306, "Scroll &On"),
             Item(308, "Block Cursor"), Item(314, "Window &title..."), Item(316, "Track Window Position"),
             Sub("&Jump Scroll", {Item(3071, "&Off"), Item(3072, "&Medium"), Item(3073, "&Fast")}),
             Item(3103, "&Colors..."), Item(315, "&Screen font..."), Item(309, Hint("&Zoom", "Alt+Z")),
             Sub("Font Si&ze", {Item(3131, Hint("Larger Font", "Alt+L")), Item(3132, Hint("Smaller Font", "Alt+S")),
                                Item(3130, "Custom Size...")}),
             Sub("Screen Si&ze", {Item(3051, Hint("80x24", "Alt+8")), Item(3052, "80x25"),
                                  Item(3053, Hint("132x24", "Alt+1")), Item(3054, "132x25"),
                                  Item(3055, "&Custom...")}),
             Sep(), Item(401, "&Monitor"), Item(402, "&Interpret"), Item(403, Hint("&Review (scrollback)", "Alt+R")),
             Item(404, "Debug Communications")}),
        Sub("&Communication",
            {Item(576, "&Setup..."), Item(593, "&Auto connect on startup"), Item(591, "&Host name..."),
             Item(595, "Stay&alive..."), Item(594, "&SOCKS server..."),
             Sub("Lo&gin", {Item(511, "&Login Wizard"), Item(512, "&Username..."), Item(513, "&Password...")}),
             Sub("On Line &Drop", {Item(5921, "&Reconnect"), Item(5922, "&Stay Running, Unconnected"),
                                   Item(5923, "&Quit")}),
             Sep(), Item(562, "&Character Set..."), Sub("&Terminal Type", TerminalTypeItems()),
             Item(561, "TERM name..."), Item(563, "Environment..."),
             Sub("&Backspace", {Item(5751, "Ctrl-H (hex 08)"), Item(5753, "Del (hex 7F)")}),
             Item(581, "Upper Case"), Item(582, "Scroll Lock is Hold"), Item(583, "Answerback..."), Sep(),
             Item(580, Hint("Dial...", "Alt+D")), Item(584, "&Hangup"), Item(501, Hint("Send &Break", "Alt+B")),
             Item(502, Hint("&Unlock", "Alt+U")), Item(505, "&Auto Linefeed"), Item(506, "&Full Duplex")}),
        Sub("&Transfer",
            {Item(611, "Capture to &Printer"), Item(601, "&Capture..."), Item(602, "&Transmit"),
             Item(603, "Transmit &With Trailer..."), Item(604, "Transmit with Trailer Ctrl-D"),
             Item(606, "Receive &Quiet"), Item(608, Hint("Grand &Abort", "Alt+A")), Item(609, "&Retransmit"), Sep(),
             Item(641, "&FTP..."), Item(642, "FTP (different host)..."), Item(620, "&Delays..."), Sep(),
             Item(6501, "&Ascii Send..."),
             Sub("&Kermit", {Item(6502, "&Receive..."), Item(6503, "&Send..."), Item(6103, "&Command...")}),
             Sub("&Xmodem", {Item(6504, "&Receive..."), Item(6505, "&Send...")}),
             Sub("&Ymodem", {Item(6506, "&Receive..."), Item(6507, "&Send...")}),
             Sub("&Zmodem", {Item(6508, "&Receive..."), Item(6509, "&Send...")}),
             Item(6510, "Transfer &Options...")}),
        Sub("&Macro", {Item(704, "Record"), Item(705, "Edit..."), Item(701, Hint("Run Macro...", "Alt+I")),
                       Item(702, "Display Macros and Keymaps"), Item(703, "Enter command...")}),
        Sub("&Help", {Item(990, "&Contents"), Item(991, "Using &help"), Item(906, "&Set as default telnet..."),
                      Sep(), Item(902, "&About...")}),
    };
}

// The kiosk menu's items, in the order of the mask's bits.
constexpr int kKioskItems[] = {114, 116, 115, 611, 601, 201, 204, 580, 584, 902, 903};

Menu BuildSmallMenu() {
    return {
        Sub("&File", {Item(114, Hint("&Print Screen", "Alt+P")), Item(116, Hint("&Eject", "Alt+E")), Sep(),
                      Item(115, Hint("&Quit", "Alt+X"))}),
        Sub("&Edit", {Item(201, Hint("&Copy", "Ctrl+Ins")), Item(204, Hint("&Paste", "Shift+Ins"))}),
        Sub("&Transfer", {Item(611, "Capture to &Printer"), Item(601, "&Capture...")}),
        Sub("&Communication", {Item(580, Hint("Dial...", "Alt+D")), Item(584, "&Hangup")}),
        Sub("&Help", {Item(903, "&Help"), Item(902, "&About...")}),
    };
}

// Drops the items whose bit is clear, then separators left at an end or
// doubled, then empty submenus.
void Prune(Menu& menu, int mask) {
    for (auto& e : menu) {
        if (e.IsSubmenu()) Prune(e.items, mask);
    }
    std::erase_if(menu, [mask](const MenuEntry& e) {
        if (e.id == 0) return !e.caption.empty() && e.items.empty();  // an emptied submenu
        const int* end = std::end(kKioskItems);
        const int* at = std::find(std::begin(kKioskItems), end, e.id);
        return at != end && !(mask & (1 << (at - kKioskItems)));
    });
    Menu kept;
    for (auto& e : menu) {
        if (e.IsSeparator() && (kept.empty() || kept.back().IsSeparator())) continue;
        kept.push_back(std::move(e));
    }
    while (!kept.empty() && kept.back().IsSeparator()) kept.pop_back();
    menu = std::move(kept);
}

void CollectIds(const Menu& menu, std::vector<int>& ids) {
    for (const auto& e : menu) {
        if (e.IsSubmenu()) CollectIds(e.items, ids);
        else if (e.id) ids.push_back(e.id);
    }
}

const MenuEntry* Find(const Menu& menu, int id) {
    for (const auto& e : menu) {
        if (e.id == id && !e.IsSubmenu()) return &e;
        if (e.IsSubmenu())
            if (const MenuEntry* f = Find(e.items, id)) return f;
    }
    return nullptr;
}

// The record's connection kind of a serial line.
constexpr uint8_t kSerialKind = 1;

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// A Switch: the command with OFF while the state is on, else ON.
std::string Switch(std::string_view word, bool on) { return std::string(word) + (on ? " OFF" : " ON"); }

MenuOutcome Command(std::string text) { return {MenuAction::Command, std::move(text), {}, {}}; }
MenuOutcome Direct(MenuAction a) { return {a, {}, {}, {}}; }

enum class PromptKind { Text, Number, Password };

// The prompt dialogs: OK gives the prefix and the answer as the command.
MenuOutcome Prompt(platform::Dialogs& dialogs, PromptKind kind, std::string_view title, std::string_view prompt,
                   std::string_view initial, std::string prefix) {
    std::optional<std::string> answer = kind == PromptKind::Password ? dialogs.AskSecret(title, prompt)
                                                                     : dialogs.AskText(title, prompt, initial);
    if (!answer) return {};
    if (answer->size() > kPromptAnswerMax) answer->resize(kPromptAnswerMax);
    if (kind == PromptKind::Number) {
        long value = 0;
        const char* b = answer->data();
        const char* e = b + answer->size();
        while (b < e && *b == ' ') ++b;
        while (e > b && e[-1] == ' ') --e;
        auto [p, ec] = std::from_chars(b, e, value);
        if (ec != std::errc() || p != e) return {MenuAction::Message, {}, "Not a number: " + *answer, {}};
        *answer = std::to_string(value);
    }
    return Command(prefix + *answer);
}

std::string StartIn(const MenuFacts& f) { return f.downloadDir; }

void Toggle(Record& r, FlagField f) { Set(r, f, !Get(r, f)); }

bool PrintWizardOrHigh(const Record& r) { return Get(r, kPrintLevel) == 0 || Get(r, kPrintWizard); }

MenuOutcome TerminalType(int id, Record& record, const MenuFacts& facts, platform::Dialogs& dialogs) {
    const auto& types = MenuTerminalTypes();
    const std::string caption = types[size_t(id - 5601)];
    std::string name = caption.substr(0, 10);
    // The type the menu calls QUILL is the program's own native type.
    MenuOutcome out = Command("TERM " + name);
    if (name == "SCOANSI") {
        const int old = dialogs.Ask("SCOANSI", "Do you want OLD style SCOANSI, as in Open Server before version 5.0.6?",
                                    {"Yes", "No"});
        Set(record, kOldScoansi, old == 0);
    }
    std::string keys = facts.keysFileOf ? facts.keysFileOf(name) : name + ".KYS";
    std::string path = facts.programDir.empty() ? keys : facts.programDir + "/" + keys;
    const int read = dialogs.Ask("QuillWin",
                                 "You must also have the correct keys file loaded for the terminal type.  "
                                 "Click OK to read the keys file: " + path,
                                 {"OK", "Cancel"});
    if (read == 0) out.keysFile = path;
    return out;
}

MenuOutcome OpenThenCommand(platform::Dialogs& dialogs, std::string_view title, std::string_view fileType,
                            std::string_view pattern, std::string_view startIn, std::string_view word) {
    auto name = dialogs.AskOpenFileName(title, fileType, pattern, startIn);
    if (!name) return {};
    return Command(std::string(word) + " " + Quoted(*name));
}

MenuOutcome SaveThenCommand(platform::Dialogs& dialogs, std::string_view title, std::string_view startIn,
                            std::string_view word) {
    auto name = dialogs.AskSaveFileName(title, "All files", "*", startIn);
    if (!name) return {};
    return Command(std::string(word) + " " + Quoted(*name));
}

}  // namespace

const std::vector<std::string>& MenuTerminalTypes() {
    static const std::vector<std::string> types = {"N7900",  "VIEWPOINT", "VT100", "VT220",  "VT320",
                                                   "VT420",  "LINUX",     "QUILL", "SCOANSI", "AT386",
                                                   "WYSE50", "C332",      "WYSE60", "TV965", "IBM3161"};
    return types;
}

const Menu& MainMenu() {
    static const Menu menu = BuildMainMenu();
    return menu;
}

const Menu& MouseMenu() {
    static const Menu menu = {Item(201, "&Copy"),
                              Item(204, "&Paste"),
                              Item(202, "Copy and Paste"),
                              Sep(),
                              Item(585, "Start URL"),
                              Item(403, "&Review (scrollback)"),
                              Item(114, "&Print Screen"),
                              Sep(),
                              Item(587, "Ch&aracter Properties"),
                              Item(586, "Set &Mouse Options")};
    return menu;
}

Menu SmallMenu(int mask) { return PruneKiosk(BuildSmallMenu(), mask); }

Menu PruneKiosk(Menu menu, int mask) {
    if (mask == 0) return {};
    Prune(menu, mask);
    return menu;
}

bool HasItem(const Menu& menu, int id) { return Find(menu, id) != nullptr; }

std::string CaptionBeforeHint(std::string_view caption) {
    return std::string(caption.substr(0, std::min(caption.find(kHintMark), caption.size())));
}

std::string PlainCaption(std::string_view caption) {
    std::string out;
    for (char c : CaptionBeforeHint(caption))
        if (c != '&') out += c;
    return out;
}

MenuLooks RefreshMenu(const Menu& menu, const Record& r, const MenuFacts& f) {
    std::vector<int> ids;
    CollectIds(menu, ids);
    MenuLooks looks;
    for (int id : ids) looks[id] = ItemLook{};
    auto set = [&looks](int id, bool checked) {
        if (auto it = looks.find(id); it != looks.end()) it->second.checked = checked;
    };
    auto grey = [&looks](int id) {
        if (auto it = looks.find(id); it != looks.end()) it->second.enabled = false;
    };
    if (!f.pictureLoaded) grey(119);
    if (auto it = looks.find(101); it != looks.end())
        it->second.caption = f.outputFile.empty() ? "Open &New File To Receive..." : "Close " + f.outputFile;
    if (auto it = looks.find(102); it != looks.end())
        it->second.caption = f.inputFile.empty() ? "&Open File To Send..." : "Close " + f.inputFile;
    if (f.outputFile.empty()) grey(203);

    const int level = Get(r, kPrintLevel);
    for (int i = 0; i < 4; ++i) {
        set(1201 + i, level == i);
        if (Get(r, kPrintWizard)) grey(1201 + i);
    }
    set(122, Get(r, kPrintWizard));
    set(301, Get(r, kBell) != 0);
    set(302, Get(r, kBeepIdle));
    set(303, Get(r, kColumnGauge));
    set(304, Get(r, kStatusLine));
    set(306, Get(r, kSmoothScroll));
    set(308, Get(r, kBlockCursor));
    set(3101, f.colourTableMatches[0]);
    set(3102, f.colourTableMatches[1]);
    const std::string face = Get(r, kScreenFontFace);
    const int screenSet = Get(r, kScreenFontCharset);
    set(317, face == "Courier New" && screenSet == 0);
    set(318, face == "Courier New" && screenSet == 255);
    set(319, face == "Terminal" && screenSet == 255);
    const std::string printFace = Get(r, kPrintFontName);
    set(123, printFace == "Courier New" && Get(r, kPrintFontCharset) == 0);
    set(124, printFace == "Courier New" && Get(r, kPrintFontCharset) == 255);
    set(309, f.columns > 80 ? Get(r, kMaximizedWide) : Get(r, kMaximizedNarrow));
    set(316, Get(r, kTrackWindow));
    // The screen's height counts the status line: 24 rows show at a height of 25.
    const std::string size = std::to_string(f.columns) + "x" + std::to_string(f.height - 1);
    for (int id = 3051; id <= 3054; ++id)
        if (const MenuEntry* e = Find(menu, id)) set(id, CaptionBeforeHint(e->caption) == size);
    const int jump = Get(r, kJumpScroll);
    set(3071, jump == 0);
    set(3072, jump >= 1 && jump <= 99);
    set(3073, jump >= 100);
    set(401, f.monitor);
    set(505, Get(r, kAutoLineFeed));
    set(506, Get(r, kFullDuplex));
    set(507, Get(r, kKeyboardLockDisabled));
    const bool serial = Get(r, kConnectionType) == kSerialKind;
    set(508, serial);
    set(511, Get(r, kLoginWizard));
    const std::string type = Get(r, kTerminalType);
    for (size_t i = 0; i < MenuTerminalTypes().size(); ++i) set(int(5601 + i), MenuTerminalTypes()[i] == type);
    set(5751, BackspaceCharacter(r) == 8);
    set(5753, BackspaceCharacter(r) == 127);
    const int drop = Get(r, kLineDropAction);
    set(5921, drop == 1);
    set(5922, drop == 2);
    set(5923, drop == 0);
    set(593, Get(r, kAutoConnect));
    set(581, Get(r, kUpperCase));
    set(582, Get(r, kScrollLockHold));
    set(611, f.capturingToPrinter);
    set(601, f.capturingToFile);
    set(602, f.transmitRunning);
    set(606, Get(r, kReceiveQuiet));
    set(6104, Get(r, kKermitAutoReceive) != 0);
    set(6304, Get(r, kTransferOption));
    set(403, f.reviewing);
    set(404, f.commTrace);
    set(704, f.recording);

    if (serial) grey(591);
    if (f.capturingToPrinter) grey(601);
    if (f.capturingToFile) grey(611);
    if (!f.clipboardHasText || f.pasting) grey(204);
    if (f.pasting) grey(202);
    if (!f.settingsFileCurrent) grey(104);
    if (!f.keysFileCurrent) grey(111);
    if (!Get(r, kAllowQuit)) grey(115);

    if (!f.atTop) {
        static constexpr int kStillAllowed[] = {113, 117, 121, 1201, 1202, 1203, 1204, 114, 116, 122, 201, 204, 608};
        for (auto& [id, look] : looks) {
            const bool allowed = std::find(std::begin(kStillAllowed), std::end(kStillAllowed), id) !=
                                 std::end(kStillAllowed);
            if (!allowed && !(id == 403 && f.reviewing)) look.enabled = false;
        }
    }
    if (f.printerBlocked)
        for (int id : {113, 114, 116, 117, 120, 121, 122, 123, 124, 1201, 1202, 1203, 1204}) grey(id);
    return looks;
}

MenuLooks RefreshMouseMenu(const Menu& bar, const Record& r, const MenuFacts& f, std::string_view word) {
    const MenuLooks barLooks = RefreshMenu(bar, r, f);
    MenuLooks looks;
    for (int id : {201, 204, 202, 585, 403, 114, 587, 586}) looks[id] = ItemLook{};
    for (int id : {201, 204, 202, 114}) {
        auto it = barLooks.find(id);
        if (it == barLooks.end()) looks[id].enabled = false;  // the menu bar lacks it
    }
    if (!f.clipboardHasText || f.pasting) looks[204].enabled = false;
    if (f.pasting) looks[202].enabled = false;
    if (word.empty() || f.kiosk) looks[585].enabled = false;
    if (f.kiosk) looks[586].enabled = false;
    if (auto it = barLooks.find(403); it != barLooks.end()) looks[403].enabled = it->second.enabled;
    else looks[403].enabled = f.atTop || f.reviewing;
    looks[403].checked = f.reviewing;
    return looks;
}

MenuOutcome MenuCommand(int id, Record& r, const MenuFacts& f, platform::Dialogs& dialogs, std::string_view word,
                        const std::function<std::optional<std::string>(int)>& strings) {
    if (f.waitingForProgram) {
        const int answer = dialogs.Ask("Warning", "Waiting for launched program", {"OK", "Cancel"});
        return answer == 1 ? Direct(MenuAction::StopWaiting) : MenuOutcome{};
    }
    if (id >= 10048 && id <= 10122) return Command("INVOKE " + std::string(1, char(id - 10000)));
    if (id >= 11000 && id <= 11999) {
        if (!strings) return {};
        auto text = strings(id);
        return text ? Command(*text) : MenuOutcome{};
    }
    if (id >= 5601 && id < 5601 + int(MenuTerminalTypes().size())) return TerminalType(id, r, f, dialogs);
    if (id >= 1201 && id <= 1204) {
        Set(r, kPrintLevel, uint8_t(id - 1201));
        return Direct(MenuAction::SettingsChanged);
    }
    switch (id) {
    case 101:
        if (!f.outputFile.empty()) return Command("CLOSEO");
        return SaveThenCommand(dialogs, "Open New File", StartIn(f), "OPENO/N");
    case 102:
        if (!f.inputFile.empty()) return Command("CLOSEI");
        return OpenThenCommand(dialogs, "Open File To Transmit", "All files", "*", {}, "OPENI");
    case 118: {
        if (f.colourDepth < 8 &&
            dialogs.Ask("Load Bitmap", "This function is intended for 256-color screens or higher. Proceed anyway?",
                        {"OK", "Cancel"}) != 0)
            return {};
        auto name = dialogs.AskOpenFileName("Open file for background", "Bitmap files", "*.BMP *.GIF *.JPG", {});
        if (!name) return {};
        Set(r, kPictureFile, *name);
        Set(r, kPictureBrightness, 1000);
        Set(r, kPictureContrast, 1000);
        for (size_t i = 0; i < 2; ++i) Set(r, kPicturePosition, i, 0);
        for (size_t i = 0; i < 2; ++i) Set(r, kPictureViewport, i, 0);
        Set(r, kPictureMode, 2);
        return Direct(MenuAction::PictureChanged);
    }
    case 119:
        Set(r, kPictureFile, "");
        for (size_t i = 0; i < 2; ++i) Set(r, kPicturePosition, i, 0);
        for (size_t i = 0; i < 2; ++i) Set(r, kPictureViewport, i, 0);
        return Direct(MenuAction::PictureChanged);
    case 106: {
        auto dir = dialogs.AskFolder("Select directory to log to:", {});
        return dir ? Command("LOG " + Quoted(*dir)) : MenuOutcome{};
    }
    case 104: return Direct(MenuAction::SaveSettings);
    case 125: return Direct(MenuAction::SaveSettingsAs);
    case 110: return OpenThenCommand(dialogs, "Open Keys File", "Keys files", "*.KYS", f.keysFile, "READ");
    case 112: return OpenThenCommand(dialogs, "Merge Keys File", "Keys files", "*.KYS", f.keysFile, "MERGE");
    case 111:
        if (f.keysFileCurrent) return Command("SAVE");
        [[fallthrough]];
    case 126: {
        auto name = dialogs.AskSaveFileName("Save Keys File", "Keys files", "*.KYS", f.keysFile);
        return name ? Command("SAVE " + Quoted(*name)) : MenuOutcome{};
    }
    case 113: return Direct(MenuAction::PrinterSetup);
    case 117: return Direct(MenuAction::PrinterFont);
    case 122: Toggle(r, kPrintWizard); return Direct(MenuAction::SettingsChanged);
    case 1211: return Direct(MenuAction::SpoolerSetup);
    case 1210: return Direct(MenuAction::RawPortSetup);
    case 121:
        return Prompt(dialogs, PromptKind::Number, "Flush timer", "Enter Flush timer in seconds, 0 to disable:",
                      std::to_string(Get(r, kFlushTimer)), "flushtimer ");
    case 114:
        return Direct(Get(r, kGraphicPrintScreen) && PrintWizardOrHigh(r) ? MenuAction::GraphicPrintScreen
                                                                         : MenuAction::PrintScreen);
    case 116: return Command("EJECT");
    case 115:
        if (!Get(r, kAllowQuit)) return {MenuAction::Message, {}, kFunctionDisabled, {}};
        return Command("END");
    case 201: return Direct(MenuAction::Copy);
    case 202: return Direct(MenuAction::CopyAndPaste);
    case 203: return f.outputFile.empty() ? MenuOutcome{} : Command("KEEP");
    case 204: return Direct(MenuAction::Paste);
    case 205: return Direct(MenuAction::AdvancedOptions);
    case 301: return Command(Get(r, kBell) != 0 ? "BEEP OFF" : "BEEP ON");
    case 302: return Command(Switch("BEEP IDLE", Get(r, kBeepIdle)));
    case 303: return Command(Switch("GAUGE", Get(r, kColumnGauge)));
    case 304: return Command(Switch("STATUS", Get(r, kStatusLine)));
    case 306: return Command(Switch("SCROLL", Get(r, kSmoothScroll)));
    case 308: Toggle(r, kBlockCursor); return Direct(MenuAction::CaretChanged);
    case 314:
        return Prompt(dialogs, PromptKind::Text, "Window title", "Enter title for this window:", f.title, "title ");
    case 316: Toggle(r, kTrackWindow); return Direct(MenuAction::SettingsChanged);
    case 3071: return Command("jump off");
    case 3072: return Command("jump medium");
    case 3073: return Command("jump fast");
    case 3103: return Command("COLOREDIT");
    case 315: return Direct(MenuAction::ScreenFont);
    case 309: return Direct(MenuAction::Zoom);
    case 3131: return Command(std::string("font larger ") + (f.fontBold ? "BOLD" : ""));
    case 3132: return Command(std::string("font smaller ") + (f.fontBold ? "BOLD" : ""));
    case 3130: {
        const bool wide = f.columns > 80;
        const int h = Get(r, wide ? kFontHeightWide : kFontHeightNarrow);
        const int w = Get(r, wide ? kFontWidthWide : kFontWidthNarrow);
        return Prompt(dialogs, PromptKind::Text, "Set Custom Font Size",
                      "Enter height and width in points, such as \"12x7\":",
                      std::to_string(h) + "x" + std::to_string(w), "font ");
    }
    case 3051:
    case 3052:
    case 3053:
    case 3054: {
        const MenuEntry* e = Find(MainMenu(), id);
        return Command("Screenmode " + CaptionBeforeHint(e->caption));
    }
    case 3055: return Direct(MenuAction::CustomScreenSize);
    case 401: return Command(Switch("MONITOR", f.monitor));
    case 402: return Command("INTERPRET");
    case 403: return f.reviewing ? Direct(MenuAction::EndReview) : Command("review");
    case 404: return Direct(MenuAction::CommTrace);
    case 576: return Direct(MenuAction::CommunicationSettings);
    case 593: Toggle(r, kAutoConnect); return Direct(MenuAction::SettingsChanged);
    case 591: return Direct(MenuAction::HostName);
    case 595:
        return Prompt(dialogs, PromptKind::Number, "Stayalive", "Enter interval for null packets, or 0 to disable",
                      std::to_string(Get(r, kStayAlive)), "stayalive ");
    case 594: {
        auto answer = dialogs.AskText("SOCKS Host Name", "Enter SOCKS Host Name or # [:port]", Get(r, kSocksServer));
        if (!answer) return {};
        Set(r, kSocksServer, *answer);
        return Direct(MenuAction::SettingsChanged);
    }
    case 511: Toggle(r, kLoginWizard); return Direct(MenuAction::SettingsChanged);
    case 512:
        return Prompt(dialogs, PromptKind::Text, "Username", "Enter username:", Get(r, kUserName), "username ");
    case 513: return Prompt(dialogs, PromptKind::Password, "Password", "Enter password:", {}, "password ");
    case 5921: Set(r, kLineDropAction, 1); return Direct(MenuAction::SettingsChanged);
    case 5922: Set(r, kLineDropAction, 2); return Direct(MenuAction::SettingsChanged);
    case 5923: Set(r, kLineDropAction, 0); return Direct(MenuAction::SettingsChanged);
    case 562: return Direct(MenuAction::CharacterSet);
    case 561:
        return Prompt(dialogs, PromptKind::Text, "TERM Name", "TERM name for host:", Get(r, kTerminalName),
                      "termname ");
    case 563:
        return Prompt(dialogs, PromptKind::Text, "Environment", "Environment variables for host:",
                      Get(r, kEnvironment), "environment ");
    case 5751: return Command("BACKSPACE 8");
    case 5753: return Command("BACKSPACE 127");
    case 581: Toggle(r, kUpperCase); return Direct(MenuAction::SettingsChanged);
    case 582: Toggle(r, kScrollLockHold); return Direct(MenuAction::SettingsChanged);
    case 583: {
        std::string shown = Get(r, kAnswerback);
        std::replace(shown.begin(), shown.end(), '\r', '|');
        return Prompt(dialogs, PromptKind::Text, "Answerback", "Enter answerback string (use | for Return):", shown,
                      "answerback ");
    }
    case 580: return Direct(MenuAction::Dial);
    case 584: return Command("hangup");
    case 501: return Command("BREAK");
    case 502: return Direct(MenuAction::Unlock);
    case 505: return Command(Switch("AUTO-LF", Get(r, kAutoLineFeed)));
    case 506: return Command(Get(r, kFullDuplex) ? "half dup" : "full dup");
    case 507: return Command(Switch("LOCK", !Get(r, kKeyboardLockDisabled)));
    case 508: return Command(Get(r, kConnectionType) == kSerialKind ? "commtype winsock" : "commtype serial");
    case 611: return Direct(MenuAction::CaptureToPrinter);
    case 601:
        if (f.capturingToFile) return Command("capture close");
        return SaveThenCommand(dialogs, "Open File to Capture to", StartIn(f), "CAPTURE");
    case 602:
        if (f.transmitSetUp || f.transmitRunning) return Command(f.transmitRunning ? "transmit off" : "transmit on");
        return OpenThenCommand(dialogs, "Open File To Transmit", "All files", "*", {}, "TRANSMIT");
    case 603: {
        std::string prefix = "transmit ";
        if (!f.transmitSetUp) {
            auto name = dialogs.AskOpenFileName("Open File To Transmit", "All files", "*", {});
            if (!name) return {};
            prefix += Quoted(*name);
        }
        return Prompt(dialogs, PromptKind::Text, "Trailer", "Enter Trailer:", f.trailer, prefix + " trailer ");
    }
    case 604:
        if (f.transmitSetUp) return Command("Transmit trailer \x04");
        if (auto name = dialogs.AskOpenFileName("Open File To Transmit", "All files", "*", {}))
            return Command("TRANSMIT " + Quoted(*name) + " trailer \x04");
        return {};
    case 606: return Command(Switch("RECEIVE QUIET", Get(r, kReceiveQuiet)));
    case 608: return Direct(MenuAction::GrandAbort);
    case 609: return Command("RETRANSMIT");
    case 641: return Command("FTP");
    case 642: return Command("FTP NEW");
    case 620: return Direct(MenuAction::Delays);
    case 6501: return Command("ASEND");
    case 6502: return Command("KRECEIVE");
    case 6503: return Command("KSEND");
    case 6101:
        return Prompt(dialogs, PromptKind::Text, "Send Kermit Command", "Enter Kermit Send Command: ", {}, "ksend ");
    case 6102:
        return Prompt(dialogs, PromptKind::Text, "Send Kermit Command", "Enter Kermit Receive Command ", {},
                      "kreceive ");
    case 6103:
        return Prompt(dialogs, PromptKind::Text, "Send Kermit Command", "Enter Kermit Command: ", {}, "kcommand ");
    case 6104:
        Set(r, kKermitAutoReceive, Get(r, kKermitAutoReceive) ? 0 : 1);
        return Direct(MenuAction::SettingsChanged);
    case 6304: Toggle(r, kTransferOption); return Direct(MenuAction::SettingsChanged);
    case 6301: {
        auto name = dialogs.AskOpenFileName("Open File To Send", "All files", "*", {});
        if (!name) return {};
        return Prompt(dialogs, PromptKind::Text, "Zmodem send", "Enter [options] file name:", Quoted(*name),
                      "zsend ");
    }
    case 6302: return SaveThenCommand(dialogs, "Zmodem Receive", StartIn(f), "Zreceive");
    case 6504: return Command("XRECEIVE");
    case 6505: return Command("XSEND");
    case 6506: return Command("YRECEIVE");
    case 6507: return Command("YSEND");
    case 6508: return Command("ZRECEIVE");
    case 6509: return Command("ZSEND");
    case 6510: return Command("TRANSFER-OPT");
    case 605: {
        auto dir = dialogs.AskFolder("Download Directory", f.downloadDir);
        if (!dir) return {};
        const int lock = dialogs.Ask("Download Directory", "Keep every download inside this directory?",
                                     {"Yes", "No"});
        return Command(std::string(lock == 0 ? "DOWNLOAD-LOCK " : "DOWNLOAD-DIR ") + Quoted(*dir));
    }
    case 704: return Command(f.recording ? "RECORD OFF" : "RECORD ON");
    case 705: return Direct(MenuAction::KeyEditor);
    case 701: return Direct(MenuAction::RunMacro);
    case 702: return Command("KEYS");
    case 703: return Direct(MenuAction::CommandPrompt);
    case 990:
    case 903: return Direct(MenuAction::Help);
    case 991: return Direct(MenuAction::HelpOnHelp);
    case 906: return Command("REGTELNET");
    case 902: return Direct(MenuAction::About);
    case 585: {
        // Screen text is no command: it is neither substituted nor run.
        if (word.empty()) return {};
        MenuOutcome out = Direct(MenuAction::StartUrl);
        out.url = std::string(word);
        return out;
    }
    case 587: return Direct(MenuAction::CharacterProperties);
    case 586: return Direct(MenuAction::MouseOptions);
    case 3101: return Direct(MenuAction::ColourTable1);
    case 3102: return Direct(MenuAction::ColourTable2);
    case 123:
    case 124:
        Set(r, kPrintFontName, "Courier New");
        Set(r, kPrintFontCharset, id == 123 ? 0 : 255);
        return Direct(MenuAction::SettingsChanged);
    case 317:
    case 318:
    case 319:
        Set(r, kScreenFontFace, id == 319 ? "Terminal" : "Courier New");
        Set(r, kScreenFontCharset, id == 317 ? 0 : 255);
        return Direct(MenuAction::FontsChanged);
    case 320: return Direct(MenuAction::None);  // the program finds the language (it knows the modules)
    default: return {};
    }
}

const std::vector<Accelerator>& Accelerators() {
    using A = Accelerator;
    static const std::vector<Accelerator> table = {
        {A::kAlt, '1', "", 3053},   {A::kAlt, '8', "", 3051},   {A::kAlt, 'I', "", 701},
        {A::kShift, 0, "Insert", 204},   {A::kCtrl, 0, "Insert", 201},    {A::kAlt, 'B', "", 501},
        {A::kAlt, 'U', "", 502},    {A::kAlt, 'A', "", 608},    {A::kAlt, 'R', "", 403},
        {A::kAlt, 'P', "", 114},    {A::kAlt, 'E', "", 116},    {A::kAlt, 'L', "", 3131},
        {A::kAlt, 'S', "", 3132},   {A::kAlt, 'X', "", 115},    {A::kAlt, 'D', "", 580},
        {A::kAlt, 'Z', "", 309},
    };
    return table;
}

int AcceleratorItem(const std::vector<Accelerator>& table, int mods, std::string_view key) {
    for (const Accelerator& a : table) {
        if (a.mods != mods) continue;
        if (!a.named.empty() ? text::EqualsAsciiUpper(key, a.named)
                    : key.size() == 1 && text::AsciiUpper(key[0]) == a.key)
            return a.id;
    }
    return 0;
}

}  // namespace qw::settings
