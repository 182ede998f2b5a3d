#include "app/menu_commands.h"

#include "app/application.h"
#include "core/window_mouse.h"
#include <charconv>
#include <cstdio>

#include "charset/composition.h"
#include "settings/charset_settings.h"
#include "comm/serial_link.h"
#include "print/printer_choice.h"
#include "settings/charset_choices.h"
#include "engine/terminal_types.h"
#include "keyboard/key_codes.h"
#include "keyboard/key_dispatch.h"
#include "keyboard/keyboard_config.h"
#include "keyboard/keys_file.h"
#include "quillwin/version.h"
#include "settings/settings_file.h"
#include "text/supplementary.h"
#include "text/utf8.h"

namespace qw::core {

namespace {

std::string KeysFileOf(std::string_view type) {
    const engine::TerminalType* t = engine::FindTerminalType(type);
    if (t && !t->keysFile.empty()) return std::string(t->keysFile);
    return std::string(type) + ".KYS";
}

}  // namespace

void MenuCommands::Install(int menuMask) {
    menuMask_ = menuMask;
    kiosk_ = menuMask != kNormalMenus;
    const char* name = kiosk_ ? "SMALLMENU" : "MAINMENU";
    if (module_ && module_->menus.count(name))
        bar_ = kiosk_ ? settings::PruneKiosk(module_->menus.at(name), menuMask) : module_->menus.at(name);
    else
        bar_ = kiosk_ ? settings::SmallMenu(menuMask) : settings::MainMenu();
    app_.window_.SetMenus(bar_);
}

std::vector<std::string> MenuCommands::ModuleDirs() const {
    return {app_.dirs_.configDir, app_.dirs_.programDir, app_.dirs_.shareDir};
}

const settings::Menu& MenuCommands::MouseMenu() const {
    if (module_ && module_->menus.count("MOUSEMENU")) return module_->menus.at("MOUSEMENU");
    return settings::MouseMenu();
}

const std::vector<settings::Accelerator>& MenuCommands::AcceleratorTable() const {
    return module_ && !module_->accelerators.empty() ? module_->accelerators : settings::Accelerators();
}

bool MenuCommands::SwitchLanguage(int id) {
    module_.reset();
    if (id != 0) module_ = settings::LoadLanguageModule(ModuleDirs(), id);
    const bool ok = id == 0 || module_;
    settings::Set(app_.settingsState_.record, settings::kMenuLanguage, uint16_t(ok ? id : 0));
    Install(menuMask_);
    return ok;
}

void MenuCommands::RegisterCommands(command::Interpreter& interp) {
    interp.Register(command::Action::kMenulanguage, [this](command::Interpreter& in, command::Invocation& inv) {
        const std::string word = inv.args.RestOfLine();
        int id = 0;
        auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), id);
        if (ec != std::errc() || p != word.data() + word.size())
            id = settings::FindMenuLanguage(settings::OfferedLanguages(ModuleDirs()), word, *app_.platform_.dialogs);
        if (id < 0 || !SwitchLanguage(id)) in.Failed(inv);
    });
}

settings::MenuFacts MenuCommands::Facts() const {
    Application& a = app_;
    const settings::Record& r = a.settingsState_.record;
    settings::MenuFacts f;
    f.atTop = atTop_;
    f.kiosk = kiosk_;
    if (a.interp_.State().output.IsOpen()) f.outputFile = a.interp_.State().output.Path();
    f.inputFile = a.textTransmitter_.Name();
    f.pictureLoaded = !settings::Get(r, settings::kPictureFile).empty();
    f.pasting = a.paste_.Active();
    f.settingsFileCurrent = !a.settingsState_.fileName.empty();
    f.keysFile = a.keyboard_.keysFileName;
    f.keysFileCurrent = !f.keysFile.empty();
    if (a.hostFunctions_) {
        f.capturingToPrinter = a.hostFunctions_->capture.destination == 2;
        f.capturingToFile = a.hostFunctions_->capture.destination == 3;
    }
    f.transmitSetUp = a.textTransmitter_.IsOpen();
    f.transmitRunning = a.textTransmitter_.IsOpen() && a.textTransmitter_.options.on;
    f.trailer = a.textTransmitter_.options.trailer;
    f.recording = a.interp_.Recorder().Recording();
    f.commTrace = a.link_.commDebug;
    f.monitor = a.screen_->Engine().monitor;
    f.reviewing = a.review_.active;
    f.columns = a.screen_->Screen().buf.columns;
    f.height = a.screen_->Rows() + 1;
    f.title = settings::Get(r, settings::kWindowTitle);
    f.downloadDir = a.interp_.Facts().downloadDir ? a.interp_.Facts().downloadDir() : std::string();
    f.programDir = a.dirs_.shareDir.empty() ? a.dirs_.programDir : a.dirs_.shareDir;
    f.keysFileOf = KeysFileOf;
    return f;
}

void MenuCommands::Opening(bool atTop) {
    atTop_ = atTop;
    app_.window_.ShowMenuLooks(settings::RefreshMenu(bar_, app_.settingsState_.record, Facts()));
}

void MenuCommands::Choose(int id, std::string_view word) {
    platform::Dialogs& dialogs = *app_.platform_.dialogs;
    if (id == 320) {
        // Menu Language: the user picks from the modules there are.
        const int language = settings::FindMenuLanguage(settings::OfferedLanguages(ModuleDirs()), "", dialogs);
        if (language >= 0) Carry({settings::MenuAction::Command, "menulanguage " + std::to_string(language), {}, {}});
        return;
    }
    // A module's own items 11000-11999 run its numbered texts.
    auto strings = [this](int n) -> std::optional<std::string> {
        if (!module_) return std::nullopt;
        auto it = module_->strings.find(n);
        return it == module_->strings.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    Carry(settings::MenuCommand(id, app_.settingsState_.record, Facts(), dialogs, word, strings));
}

void MenuCommands::Popup(const std::u16string& word) {
    const std::string utf8 = text::Utf16ToUtf8(word);
    const settings::MenuLooks looks =
        settings::RefreshMouseMenu(bar_, app_.settingsState_.record, Facts(), utf8);
    if (const int id = app_.window_.PopupMenu(MouseMenu(), looks)) Choose(id, utf8);
}

void MenuCommands::Splash() {
    const int seconds = settings::Get(app_.settingsState_.record, settings::kAboutSeconds);
    app_.window_.ShowAbout(settings::AboutLines(kVersionText, app_.settingsState_, app_.keyboard_.keysFileName),
                           seconds ? seconds : 5, seconds != 0);
}

bool MenuCommands::Accelerator(const keyboard::KeyEvent& key) {
    if (!settings::Get(app_.settingsState_.record, settings::kAllowAccelerators)) return false;
    using A = settings::Accelerator;
    const int mods = (key.alt ? A::kAlt : 0) | (key.shift ? A::kShift : 0) | (key.ctrl ? A::kCtrl : 0);
    if (!mods) return false;
    std::string name = key.keysym == 0xFF63 ? "Insert" : "";  // XK_Insert
    if (name.empty()) {
        // The key's own character, whatever Shift and the layout made of it.
        if (key.keysym >= 0x20 && key.keysym < 0x7F) name = std::string(1, char(key.keysym));
        else return false;
    }
    const int id = settings::AcceleratorItem(AcceleratorTable(), mods, name);
    if (!id || !settings::HasItem(bar_, id)) return false;
    Choose(id);
    return true;
}

void MenuCommands::PrintScreenText() {
    if (app_.PrintMarkedText()) return;
    if (app_.hostFunctions_) app_.hostFunctions_->Invoked().PrintScreen(app_.screen_->Engine());
}

bool MenuCommands::AdvancedOptions(int page) {
    Application& a = app_;
    if (!a.window_.ShowsForms()) return false;
    settings::SettingsState& st = a.settingsState_;
    settings::Form form = settings::AdvancedOptionsForm();
    // The program's own safety choices sit on the Security page: whether the
    // host may run commands and where a password is kept when saved.
    using FK = settings::FormField::Kind;
    settings::FormPage& security = form.pages[3];
    security.fields.push_back(
        {FK::Check, "Trust host commands (programs, files and settings)", {}, 0, {},
         [](const settings::Record& r) -> settings::FieldValue { return settings::Get(r, command::kTrustHostCommands) == 1; },
         [](settings::Record& r, const settings::FieldValue& v) {
             settings::Set(r, command::kTrustHostCommands, uint8_t(std::get<bool>(v) ? 1 : 0));
         }});
    long keeping = long(st.passwordKeeping);
    std::vector<settings::FormChoice> places = {{"In the settings file (scrambled)", long(settings::PasswordKeeping::InFile)},
                                                {"Not saved: this run only", long(settings::PasswordKeeping::ThisRunOnly)}};
    if (st.secrets) places.push_back({"In the desktop's keyring", long(settings::PasswordKeeping::SecretStore)});
    security.fields.push_back({FK::Choice, "Save the password", places, 0, {},
                               [&keeping](const settings::Record&) -> settings::FieldValue { return keeping; },
                               [&keeping](settings::Record&, const settings::FieldValue& v) { keeping = std::get<long>(v); }});

    settings::Record shadow = st.record;
    const std::optional<int> shown = a.window_.EditForm(form, shadow, page);
    if (!shown) return true;
    lastOptionsPage_ = *shown;
    const settings::Record before = st.record;
    st.record = shadow;
    st.passwordKeeping = settings::PasswordKeeping(keeping);
    // The AUX port follows a changed enable: closed first, opened again when on.
    const bool auxEnable = settings::Get(st.record, settings::kAuxEnabled);
    if (auxEnable != settings::Get(before, settings::kAuxEnabled) && a.hostFunctions_) {
        a.hostFunctions_->Aux().Close();
        if (auxEnable && !a.hostFunctions_->Aux().Open()) settings::Set(st.record, settings::kAuxEnabled, false);
    }
    a.keyboard_.config = keyboard::KeyboardConfigFromSettings(st.record, kiosk_);
    a.screen_->ApplyConfig();
    a.window_.ApplySettings(st.record);
    return true;
}

bool MenuCommands::SmallDialog(settings::MenuAction action) {
    using settings::MenuAction;
    Application& a = app_;
    if (!a.window_.ShowsForms()) return false;
    settings::Record& record = a.settingsState_.record;
    settings::Record shadow = record;
    switch (action) {
    case MenuAction::Delays:
        if (!a.window_.EditForm(settings::DelaysForm(), shadow, 0)) return true;
        record = shadow;
        return true;
    case MenuAction::Dial:
        if (!a.window_.EditForm(settings::DialForm(), shadow, 0)) return true;
        a.program_.SetPendingCommand(settings::DialCommand(shadow));
        return true;
    case MenuAction::CustomScreenSize: {
        settings::ScreenSizeChoice size{a.screen_->Screen().buf.columns, a.screen_->Rows()};
        if (!a.window_.EditForm(settings::CustomScreenSizeForm(size), shadow, 0)) return true;
        a.program_.SetPendingCommand(settings::CustomScreenSizeCommand(size));
        return true;
    }
    default: return false;
    }
}

bool MenuCommands::CommunicationSettings() {
    Application& a = app_;
    if (!a.window_.ShowsForms()) return false;
    settings::Record& record = a.settingsState_.record;
    settings::Record shadow = record;
    if (!a.window_.EditForm(settings::CommunicationSettingsForm(), shadow, 0)) return true;
    const settings::Record before = record;
    record = shadow;
    switch (settings::DecideCommChange(before, record, a.connection_->IsOpen())) {
    case settings::CommChange::None: return true;
    case settings::CommChange::Reconfigure:
        if (comm::ApplyLineSettings(a.link_) == 0) return true;
        break;  // the line refused the new settings in place: open it again
    case settings::CommChange::Reopen: break;
    }
    a.connection_->Close();
    if (settings::Get(record, settings::kConnectionType) == comm::kKindLocalProgram)
        comm::ApproveLocalProgram(a.link_, settings::Get(record, settings::kLocalCommand));
    const int result = a.connection_->Open(false);
    if (result != 0) a.platform_.dialogs->Message("QuillWin", a.connection_->ResultText(result));
    else a.program_.ArmAutoLogin();
    a.TitleChanged();
    return true;
}

void MenuCommands::HostName() {
    Application& a = app_;
    platform::Dialogs& dialogs = *a.platform_.dialogs;
    settings::Record& record = a.settingsState_.record;
    for (;;) {
        const std::string current = settings::Get(record, settings::kHostName);
        auto name = dialogs.AskText("Host Name", "Enter Host Name or # [:port]", current);
        if (!name || *name == current) return;
        if (a.connection_->IsOpen() &&
            dialogs.Ask("Hostname", "Drop current connection and connect to \"" + *name + "\"?", {"Yes", "No"}) != 0)
            return;
        a.connection_->Close();
        settings::Set(record, settings::kHostName, *name);
        const int result = a.connection_->Open(false);
        a.TitleChanged();
        if (result == 0) {
            a.program_.ArmAutoLogin();
            return;
        }
        // The error, then the prompt again until the user gives up.
        dialogs.Message("QuillWin", a.connection_->ResultText(result));
    }
}

bool MenuCommands::CharacterSet() {
    Application& a = app_;
    if (!a.window_.ShowsForms()) return false;
    const settings::Record& r = a.settingsState_.record;
    settings::CharsetDialogChoice choice;
    std::vector<std::string> labels[2];
    const charset::CharsetTarget targets[2] = {charset::CharsetTarget::Screen, charset::CharsetTarget::Printer};
    int* current[2] = {&choice.screen8, &choice.printer8};
    std::vector<std::string>* names[2] = {&choice.eightBitScreen, &choice.eightBitPrinter};
    for (int t = 0; t < 2; ++t) {
        const std::string now = charset::CurrentCharsetName(r, a.charsets_, targets[t]);
        for (const auto& c : charset::EightBitChoices(a.charsets_, targets[t])) {
            if (c.name == now) *current[t] = int(names[t]->size());
            names[t]->push_back(c.name);
            labels[t].push_back(c.label);
        }
    }
    choice.screen7 = settings::Get(r, settings::kScreenCharset);
    choice.printer7 = settings::Get(r, settings::kPassthruCharset);
    settings::Record shadow = r;
    if (!a.window_.EditForm(settings::CharacterSetForm(choice, labels[0], labels[1]), shadow, 0)) return true;
    // Each changed list runs its command at once, as if typed.
    for (const std::string& command : settings::CharsetCommands(choice)) a.interp_.Execute(command);
    return true;
}

bool MenuCommands::CharacterProperties() {
    Application& a = app_;
    const auto cell = a.window_.CellUnderMouse();
    if (!cell) return false;
    if (names_.Empty()) {
        // "unicode.dat" beside the program, else the Unicode data of the system.
        for (const std::string& dir : {a.dirs_.programDir, a.dirs_.shareDir})
            if (auto text = platform::ReadFile(dir + "/unicode.dat", 8 << 20)) {
                names_.LoadUnicodeDat(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
                break;
            }
        if (names_.Empty())
            if (auto text = platform::ReadFile("/usr/share/unicode/UnicodeData.txt", 8 << 20))
                names_.LoadUnicodeData(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    }
    settings::CharacterFacts facts;
    facts.code = text::UnitCodePoint(cell->ch);
    facts.line = cell->row;
    facts.position = cell->col;
    facts.font = cell->font;
    if (cell->ch >= 0xE800 && cell->ch <= 0xEFFF)
        for (char16_t c : charset::Decompose(a.charsets_, cell->ch)) facts.components += text::UnitCodePoint(c);
    // A multi-byte screen set: the bytes the character is sent as.
    if (charset::ScreenCharset(a.settingsState_.record) == charset::kUtf8) {
        std::string bytes = text::Utf8(facts.code), hex;
        for (unsigned char b : bytes) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%s%02X", hex.empty() ? "" : " ", b);
            hex += buf;
        }
        facts.sequence = "UTF8 sequence (hex): " + hex;
    }
    std::string text;
    for (const auto& line : settings::CharacterInfoLines(facts, names_)) text += line + "\n";
    a.platform_.dialogs->Message("Character information", text);
    return true;
}

bool MenuCommands::Fonts(settings::MenuAction action) {
    Application& a = app_;
    settings::Record& r = a.settingsState_.record;
    if (action == settings::MenuAction::ScreenFont) {
        const bool wide = a.screen_->Screen().buf.columns > 80;
        WindowPort::FontChoice start{settings::Get(r, settings::kScreenFontFace),
                                     double(settings::Get(r, wide ? settings::kFontHeightWide : settings::kFontHeightNarrow)),
                                     settings::Get(r, wide ? settings::kBoldFontWide : settings::kBoldFontNarrow)};
        auto chosen = a.window_.ChooseFont("Screen font", start, !settings::Get(r, settings::kVariableFonts));
        if (!chosen) return a.window_.ShowsForms();
        // Through the FONT command's words: the face, its size and its weight.
        std::vector<std::string> words = {chosen->face, std::to_string(int(chosen->points + 0.5))};
        if (chosen->bold) words.push_back("BOLD");
        if (!a.window_.SetScreenFont(words)) a.platform_.dialogs->Message("QuillWin", "Font not available: " + chosen->face);
        return true;
    }
    WindowPort::FontChoice start{settings::Get(r, settings::kPrintFontName), settings::Get(r, settings::kPrintFontSize),
                                 settings::Get(r, settings::kBoldPrintFont)};
    auto chosen = a.window_.ChooseFont("Printer Font", start, false);
    if (!chosen) return a.window_.ShowsForms();
    settings::Set(r, settings::kPrintFontSize, chosen->points);
    settings::Set(r, settings::kPrintFontName, chosen->face.substr(0, 80));
    settings::Set(r, settings::kBoldPrintFont, chosen->bold);
    settings::Set(r, settings::kPrintFontValue180, 0);
    settings::Set(r, settings::kPrintFontValue184, 0);
    return true;
}

void MenuCommands::Carry(const settings::MenuOutcome& out) {
    using settings::MenuAction;
    Application& a = app_;
    platform::Dialogs& dialogs = *a.platform_.dialogs;
    switch (out.action) {
    case MenuAction::None: return;
    case MenuAction::Command:
        // Menu actions are commands, so a macro being recorded replays them.
        if (a.interp_.Recorder().Recording()) a.interp_.Recorder().AppendCommand(out.command);
        a.program_.SetPendingCommand(out.command);
        if (!out.keysFile.empty()) {
            keyboard::KeyboardState& kb = a.keyboard_;
            if (!keyboard::LoadKeysFile(kb.map, kb.keysFileName, out.keysFile, true))
                dialogs.Message("QuillWin", "UNABLE TO READ KEYFILE: " + out.keysFile);
        }
        return;
    case MenuAction::Message: dialogs.Message("QuillWin", out.message); return;
    case MenuAction::SettingsChanged: return;  // the subsystems read these settings as they go
    case MenuAction::CaretChanged:
    case MenuAction::FontsChanged:
    case MenuAction::PictureChanged: a.window_.ApplySettings(a.settingsState_.record); return;
    case MenuAction::SaveSettings:
    case MenuAction::SaveSettingsAs:
        settings::SaveSettings(a.settingsState_, dialogs, out.action == MenuAction::SaveSettingsAs);
        return;
    case MenuAction::PrintScreen: PrintScreenText(); return;
    case MenuAction::GraphicPrintScreen:
        if (!a.PrintScreenGraphic()) PrintScreenText();
        return;
    case MenuAction::GrandAbort: keyboard::PumpKey(a.keyboard_, keyboard::key::kAltA, true); return;
    case MenuAction::Unlock: keyboard::PumpKey(a.keyboard_, keyboard::key::kAltU, true); return;
    case MenuAction::CommandPrompt:
        if (a.interp_.Recorder().Recording()) a.interp_.Recorder().AppendFunctionKey();
        keyboard::PumpKey(a.keyboard_, keyboard::key::kF6, true);
        return;
    case MenuAction::RunMacro: keyboard::PumpKey(a.keyboard_, keyboard::key::kF1, true); return;
    case MenuAction::CommTrace: a.link_.commDebug = !a.link_.commDebug; return;
    case MenuAction::StartUrl:
        core::StartUrl(text::Utf16(text::DecodeUtf8(out.url, true)), a.platform_.desktopOpener, dialogs);
        return;
    case MenuAction::CaptureToPrinter:
        if (!a.hostFunctions_) return;
        if (a.hostFunctions_->capture.destination == 2) a.hostFunctions_->StopCapture(a.screen_->Engine());
        else a.hostFunctions_->StartCapture(a.screen_->Engine(), 2);
        return;
    // The program's help text, which also tells how to use it.
    case MenuAction::Help:
    case MenuAction::HelpOnHelp: a.program_.SetPendingCommand("HELP"); return;
    case MenuAction::About: {
        const auto lines = settings::AboutLines(kVersionText, a.settingsState_, a.keyboard_.keysFileName);
        if (a.window_.ShowsForms()) {
            a.window_.ShowAbout(lines, 0, false);
        } else {
            std::string text;
            for (const auto& l : lines) text += l + "\n";
            dialogs.Message("QuillWin", text);
        }
        return;
    }
    case MenuAction::AdvancedOptions:
    case MenuAction::MouseOptions:
        if (AdvancedOptions(out.action == MenuAction::MouseOptions ? settings::kMousePage : lastOptionsPage_)) return;
        break;
    case MenuAction::HostName: HostName(); return;
    case MenuAction::ScreenFont:
    case MenuAction::PrinterFont:
        if (Fonts(out.action)) return;
        break;
    case MenuAction::PrinterSetup:
        if (print::ChoosePrinter(a.print_, std::nullopt) && a.interp_.Recorder().Recording()) {
            // The recording chooses the same printer again ("WINSPOOL," and its name).
            const settings::Record& r = a.settingsState_.record;
            std::string name = settings::Get(r, settings::kChosenPrinter);
            name = name.substr(name.find(',') == std::string::npos ? 0 : name.find(',') + 1);
            a.interp_.Recorder().AppendCommand("chooseprinter " +
                                               (settings::Get(r, settings::kDefaultPrinter) ? std::string("DEFAULT") : name));
        }
        return;
    case MenuAction::EndReview: keyboard::PumpKey(a.keyboard_, 27, false); return;
    case MenuAction::KeyEditor:
        if (a.window_.EditKeys(a.keyboard_.map, [&a](uint16_t code) { keyboard::PumpKey(a.keyboard_, code, true); }))
            return;
        break;
    case MenuAction::SpoolerSetup: print::ChooseSpoolerPrinter(a.print_); return;
    case MenuAction::RawPortSetup: a.program_.SetPendingCommand("RAW-SETUP"); return;
    case MenuAction::CharacterProperties:
        if (CharacterProperties()) return;
        break;
    case MenuAction::CharacterSet:
        if (CharacterSet()) return;
        break;
    case MenuAction::CommunicationSettings:
        if (CommunicationSettings()) return;
        break;
    case MenuAction::Delays:
    case MenuAction::Dial:
    case MenuAction::CustomScreenSize:
        if (SmallDialog(out.action)) return;
        break;
    default: break;
    }
    if (a.window_.WindowAction(out.action)) return;
    dialogs.Message("QuillWin", "This item is not available here yet.");
}

}  // namespace qw::core
