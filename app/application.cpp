#include "app/application.h"

#include <algorithm>

#include "app/local_screen.h"
#include "app/program_commands.h"
#include "app/text_transfer_commands.h"
#include "charset/host_encoding.h"
#include "comm/connection_settings.h"
#include "comm/serial_line.h"
#include "comm/serial_link.h"
#include "display/colours.h"
#include "engine/screen_buffer.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/process.h"
#include "command/command_prompt.h"
#include "command/line_editor.h"
#include "command/text.h"
#include "keyboard/descriptor_keys.h"
#include "keyboard/host_sequence.h"
#include "keyboard/key_dispatch.h"
#include "keyboard/keyboard_config.h"
#include "keyboard/keys_file.h"
#include "keyboard/type_ahead_ring.h"
#include "platform/socket.h"
#include "quillwin/version.h"
#include "settings/charset_choices.h"
#include "settings/charset_settings.h"
#include "ssh/ssh_connection.h"
#include "text/supplementary.h"
#include "text/utf8.h"

namespace qw::core {

Application::Application(Platform p, platform::ProgramDirs dirs, const ProgramOptions& options)
    : platform_(p),
      dirs_(std::move(dirs)),
      options_(options),
      secrets_(platform::OpenDesktopSecretStore()),
      settings_(settingsState_, *p.dialogs, dirs_, p.interactive),
      keyboardPort_(keyboard_),
      link_(platform::SystemNetwork(), *p.pump, *p.clock, p.dialogs),
      connectionPort_(link_),
      window_(*p.window),
      screen_(std::make_unique<EngineScreen>(link_, settingsState_.record, TickClock(*p.clock), *p.display,
                                             window_)),
      keyMapPort_(keyboard_, *screen_, [this] {
          window_.Pump(false);
          return platform_.interactive;
      }),
      userPort_(*p.dialogs, *screen_),
      interp_(keyMapPort_, userPort_),
      commandPort_(interp_, aux_),
      program_(Services{p.dialogs, &settings_, connection_, screen_.get(), &keyboardPort_, &commandPort_,
                        &window_, &aux_},
               TickClock(*p.clock)) {
    settingsState_.secrets = secrets_.get();
    charsets_.config.tableDirs = charset::TableFolders(dirs_);
    screen_->charsets = &charsets_;
    charsets_.tableMissing = [this](const std::string& file) {
        screen_->StatusMessage("TRANSLATION FILE NOT FOUND: " + file);
    };
    WireKeyboard();
    WireInterpreter();
    RegisterProgramCommands(interp_, *this);
    aux_.app = this;
    print::PrintServices ps;
    ps.devices = &platform::SystemPrinterDevices();
    ps.spooler = &platform::SystemSpooler();
    ps.desktop = p.desktopPrinting;
    ps.dialogs = p.dialogs;
    ps.clock = p.clock;
    ps.status = [this](std::string_view t) { screen_->StatusMessage(t); };
    ps.beep = [this] { screen_->Bell(); };
    ps.initFileDirs = {dirs_.configDir, dirs_.programDir, dirs_.shareDir};
    ps.downloadDir = [this] { return interp_.Facts().downloadDir(); };
    ps.trustHost = [this] { return settings::Get(settingsState_.record, command::kTrustHostCommands) == 1; };
    ps.lastReceivedFile = [this] { return transfers_.lastReceived; };
    print::InitPrintState(print_, settingsState_.record, ps);
    WireTransfers();
    WireAutomation();
    WireHostFunctions();
    program_.onStep = [this] {
        engine::Interpreter& e = screen_->Engine();
        if (e.waitMatched) {  // the host sent what WAITFOR waits for
            e.waitMatched = false;
            program_.State().waitFor = {};
        }
        if (e.title != hostTitle_) TitleChanged();
        // WAITQUIET's deadline moves on with every byte the host sends.
        if (waitQuietMillis_ && link_.lastInputMillis != quietSince_ && program_.State().waitFor.armed) {
            quietSince_ = link_.lastInputMillis;
            program_.State().waitFor = program_.Clock().AfterSeconds(*waitQuietMillis_ / 1000);
        }
        command::ReapChildren(interp_.State().children);
        if (platform_.automation) platform_.automation->Pump();
        const engine::Screen& s = screen_->Screen();
        window_.FollowScreen(ScreenLook{e.displayMode, s.term.colourTable[0], s.config.reverseColour, e.reverseScreen});
    };
    program_.onWaitForExpired = [this] {
        if (waitQuietMillis_) {  // the host was quiet long enough: that is no failure
            waitQuietMillis_.reset();
            return true;
        }
        screen_->Engine().waitFor.clear();
        return interp_.DivertToErrorKey();
    };
    WireConnection();
    WireWindow();
}

print::ScreenPicture Application::ScreenForPrint() {
    const engine::Screen& s = screen_->Screen();
    const engine::Interpreter& e = screen_->Engine();
    print::ScreenPicture picture;
    picture.rows = s.buf.rows;
    picture.columns = s.buf.lineLength;
    picture.cells.reserve(std::size_t(picture.rows) * std::size_t(picture.columns));
    const uint16_t normal = s.term.colourTable[0];
    display::Palette palette = display::DefaultPalette();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // The settings keep 0x00BBGGRR.
        const uint32_t v = uint32_t(settings::Get(settingsState_.record, settings::kPalette, i));
        palette[i] = (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
    }
    const auto mode = display::DisplayMode(std::min<uint8_t>(e.displayMode, 5));
    for (int r = 1; r <= picture.rows; ++r) {
        for (int c = 1; c <= picture.columns; ++c) {
            const engine::Cell cell = engine::CellAt(s, r, c);
            print::ScreenCell out;
            out.ch = char16_t(cell.ch);
            out.defaultColours = cell.attr == normal;
            const display::RunColours colours = display::ResolveRunColours(cell.attr, mode, false);
            out.foreground = palette[colours.foreground & 15];
            out.background = palette[colours.background & 15];
            picture.cells.push_back(out);
        }
    }
    return picture;
}

std::optional<print::ScreenMark> Application::MarkForPrint() const {
    const std::optional<core::MarkedRegion> m = window_.Marked();
    if (!m) return std::nullopt;
    return print::ScreenMark{m->blockType, m->anchorRow, m->anchorColumn, m->endRow, m->endColumn};
}

bool Application::PrintScreenGraphic() { return print::PrintScreenGraphic(print_, ScreenForPrint(), MarkForPrint()); }

bool Application::PrintMarkedText() {
    const std::optional<print::ScreenMark> mark = MarkForPrint();
    if (!mark) return false;
    const print::ScreenPicture picture = ScreenForPrint();
    std::vector<std::u16string> rows;
    for (const print::RegionRow& r : print::PrintRegion(picture, mark)) {
        std::u16string row;
        for (int c = r.first; c <= r.last; ++c) text::AppendUnit(row, picture.At(r.row, c).ch);
        rows.push_back(std::move(row));
    }
    return print::PrintScreenRows(print_, rows);
}

void Application::WireHostFunctions() {
    HostFunctionsOfProgram::Parts parts{&settingsState_.record, &interp_, &keyboard_, &print_, &link_,
                                        platform_.dialogs, platform_.clock,
                                        {dirs_.configDir, dirs_.programDir, dirs_.shareDir},
                                        hostTransfers_.get(), &frameReceiver_};
    hostFunctions_ = std::make_unique<HostFunctionsOfProgram>(
        parts,
        [this] {
            program_.TransmitStep();
            window_.Pump(false);
            // Keys typed meanwhile reach the ring (and go to the host at the
            // next turn); Alt-A and F9 give the abort that ends the wait.
            keyboard::PumpKeyWords(keyboard_, keyboardPort_.Translator(), false);
            window_.WaitForEvents(10);
        },
        [this] {
            // A link that is gone sends nothing more once its last bytes are read.
            engine::HostInput* input = screen_->Engine().input;
            return program_.State().runState != kRunning ||
                   (!comm::IsConnected(link_) && (!input || input->Peek().empty()));
        });
    hostFunctions_->SetStatus([this](std::string_view t) { screen_->StatusMessage(t); });
    hostFunctions_->printing.graphicPrintScreen = [this] { return PrintScreenGraphic(); };
    hostFunctions_->encode = [this](std::u16string_view text) { return aux_.EncodeForHost(text); };
    screen_->hostFunctions = hostFunctions_.get();
    hostFunctions_->messages.showAuxDebug = [this](std::string_view line) {
        window_.AppendTextWindow(kAuxDebugTitle, line);
    };
}

void Application::WireTransfers() {
    transfer::TransferDriver& d = transfers_;
    transfer::InstallEngines(d);
    d.openPort = [this](std::function<bool()> aborted) -> std::unique_ptr<transfer::TransferPort> {
        return std::make_unique<transfer::ConnectionTransferPort>(link_, *platform_.pump, *platform_.clock,
                                                                  std::move(aborted));
    };
    d.dialogs = platform_.interactive ? platform_.dialogs : nullptr;  // null: nobody to choose a file
    d.progress = platform_.transferProgress ? platform_.transferProgress : &consoleProgress_;
    d.folders = [this] {
        return command::HostFolders{interp_.Facts().downloadDir(), dirs_.homeDir, dirs_.configDir};
    };
    d.destinationDir = [this] { return settings::Get(settingsState_.record, settings::kDownloadDir); };
    d.grandAbort = [this] { return interp_.State().grandAbort; };
    d.quiet = [this] { return settings::Get(settingsState_.record, settings::kReceiveQuiet) != 0; };
    d.nowMillis = [this] { return platform_.clock->MonotonicMillis(); };
    d.linkOpen = [this] { return comm::IsConnected(link_); };
    d.binaryLine = [this] { return comm::UseBinaryLine(link_); };
    d.showReceivedGif = [this] {
        return (settings::Get(settingsState_.record, settings::kReceiveOptions) & settings::kShowReceivedGif) != 0;
    };
    // The desktop's picture viewer opens it; the file stays where it is.
    d.showPicture = [this](const std::string& path) {
        std::string why;
        if (platform_.desktopOpener && !platform_.desktopOpener->Open(path, why))
            screen_->StatusMessage("Cannot show " + path + ": " + why);
    };
    // A Kermit server's answers (a directory, a typed file) show on the screen.
    d.showText = [this](std::string_view text) {
        if (!screen_->Screen().buf.cells.empty()) engine::WriteString(screen_->Screen(), text);
    };
    // The stop-and-wait Kermit reads its interrupt keys from the type-ahead
    // ring; a file it receives as "LPT:" goes to the printer.
    d.takeKey = [this] {
        keyboard::PumpKeyWords(keyboard_, keyboardPort_.Translator(), false);
        const std::optional<uint16_t> key = keyboard::RingTake(keyboard_.ring);
        return key ? int(*key) : -1;
    };
    d.printText = [this](std::string_view bytes) { return print::PrintText(print_, bytes); };
    transfer::TransferCommandHooks hooks;
    hooks.record = &settingsState_.record;
    hooks.zmodemAutoReceive = [this](bool on) { transfer::SetZmodemAutoReceive(settingsState_.record, on); };
    hooks.editForm = [this](const settings::Form& form, settings::Record& shadow) {
        return window_.ShowsForms() && window_.EditForm(form, shadow, 0).has_value();
    };
    transfer::RegisterTransferCommands(interp_, d, hooks);
    RegisterTextTransferCommands(interp_, *this);
    // The transmit step sends the input file a line at a time.
    aux_.nextTransmitLine = [this]() -> std::optional<std::string> {
        if (interp_.State().grandAbort) textTransmitter_.options.on = false;
        textTransmitter_.hostSystem = settings::Get(settingsState_.record, settings::kHostSystem);
        std::optional<transfer::TextTransmitter::Next> next = textTransmitter_.NextLine();
        if (!next) return std::nullopt;
        if (!next->error.empty()) screen_->StatusMessage(next->error);
        if (next->ended && !next->trailer.empty()) {
            // A one-key trailer sends what that key sends for the terminal type.
            program_.QueueLine(transfer::TrailerToSend(next->trailer, [this](uint16_t key) {
                const std::vector<uint8_t> bytes = keyboard::HostSequence(CurrentTerminalKeys(), key);
                return std::string(bytes.begin(), bytes.end());
            }));
        }
        if (next->line.empty()) return std::nullopt;
        program_.State().lastLineSent = textTransmitter_.lastLineSent;
        return next->line;
    };
    hostTransfers_ = std::make_unique<transfer::HostStartedTransfers>(
        d, [this] { return transfer::ReadTransferSettings(settingsState_.record); },
        [this](std::string_view t) { comm::TraceNote(link_, t); });
}

void Application::WireConnection() {
    link_.record = &settingsState_.record;
    ssh::SshServices ssh;
    ssh.dialogs = platform_.interactive ? platform_.dialogs : nullptr;  // null: nobody to ask
    if (!platform_.interactive) ssh.promptDialogs = platform_.secretPrompts;
    ssh.hostKeyFile = ssh::HostKeyFileIn(dirs_.configDir);
    ssh.acceptNewHostKey = options_.acceptNewHostKey;
    ssh.storedPassword = [this] { return settings::CurrentPassword(settingsState_); };
    ssh::RegisterSshProtocol(link_, ssh);
    telnetSecurity_ = std::make_unique<telnetsec::TelnetSecurityClient>(link_);
    link_.hooks.telnetSecurity = telnetSecurity_.get();
    link_.commDebug = false;
    // The user's names for serial ports (COM3=/dev/ttyUSB0), for the
    // serial and modem kinds and the AUX port alike.
    const std::string portsFile = dirs_.configDir + "/" + kSerialPortsFile;
    if (auto text = platform::ReadFile(portsFile, 64 * 1024)) {
        std::vector<std::string> bad;
        link_.ports = comm::ParsePortMap(std::string(text->begin(), text->end()), &bad);
        for (const auto& line : bad) comm::TraceNote(link_, portsFile + ": not NAME=/path: " + line);
    }
    hostFunctions_->auxDevice.ports = link_.ports;
    comm::ConnectionHooks& h = link_.hooks;
    h.expandVariables = [this](const std::string& text) { return command::Substitute(text, interp_.Facts()); };
    h.requestQuit = [this] {
        program_.State().runState = kQuitAfterDrop;
        // The shell's statuses for a program it could not find or run, at
        // once after the start (a shell that ran a while may just pass on
        // its last command's status): the window would close before anyone
        // read the shell's complaint.
        const int status = link_.localExitStatus;
        if ((status != 126 && status != 127) || link_.clock.MonotonicMillis() - link_.openedMillis > 3000) return;
        const std::string command = settings::Get(settingsState_.record, comm::kLocalCommand);
        platform_.dialogs->Message("QuillWin", "CANNOT RUN: " + (command.empty() ? "your login shell" : command) +
                                                   (status == 127 ? " (the shell found no such command)"
                                                                   : " (the shell could not execute it)"));
        program_.State().exitCode = 1;
    };
    h.armAutoLogin = [this] { program_.ArmAutoLogin(); };
    h.disarmAutoLogin = [this] {
        connectionPort_.secureLogin = true;
        program_.State().autoLogin.Disarm();
    };
    h.announce = [this](int column, const std::string& text) { Announce(column, text); };
    h.progress = [this](const std::string& text) { screen_->StatusMessage(text); };
    h.cancelRequested = [this] { return program_.Clock().Passed(runLimit_); };
    // The dial loop pumps events but not the keyboard: the abort key is
    // taken from the key queue here (other keys wait in the ring).
    h.dialStarting = [this] { dialAbort_ = false; };
    h.dialAbortRequested = [this] {
        keyboard::PumpKeyWords(keyboard_, keyboardPort_.Translator(), false);
        return dialAbort_;
    };
    // A local program runs only when the user chose it: on the command line
    // or in the settings file they started with.
    h.refreshStatus = [this] { TitleChanged(); };
    // A modem's responses while it dials show on the screen, once the
    // screen has its memory.
    h.modemText = [this](const std::string& text) {
        if (!screen_->Screen().buf.cells.empty()) engine::WriteString(screen_->Screen(), text);
    };
    // The window follows the settings once they are read, and keeps its own
    // in the record for every save.
    settingsState_.collectLive = [this](settings::Record& rec) { window_.StoreSettings(rec); };
    settings_.display = [this]() -> std::optional<settings::DisplaySize> {
        settings::DisplaySize d;
        if (!window_.ScreenPixels(d.width, d.height)) return std::nullopt;
        return d;
    };
    settings_.unattended = Unattended();
    settings_.afterOverrides = [this] {
        window_.ApplySettings(settingsState_.record);
        if (settings::Get(settingsState_.record, settings::kConnectionType) == comm::kKindLocalProgram)
            comm::ApproveLocalProgram(link_, settings::Get(settingsState_.record, comm::kLocalCommand));
    };
}

void Application::Announce(int column, const std::string& text) {
    const size_t at = size_t(std::clamp(column, 1, 132) - 1);
    size_t width = text.size();
    auto old = std::find_if(announcedWidths_.begin(), announcedWidths_.end(),
                            [&](const auto& w) { return w.first == column; });
    if (old != announcedWidths_.end()) {
        width = std::max(width, old->second);
        announcedWidths_.erase(old);
    }
    if (!text.empty()) announcedWidths_.emplace_back(column, text.size());
    if (announced_.size() < at + width) announced_.resize(at + width, ' ');
    announced_.replace(at, width, text + std::string(width - text.size(), ' '));
    while (!announced_.empty() && announced_.back() == ' ') announced_.pop_back();
    screen_->StatusMessage(announced_);
}

void Application::WireWindow() {
    events_.app = this;
    window_.Attach(events_);
    menus_.RegisterCommands(interp_);
    interp_.Register(command::Action::kReview, [this](command::Interpreter&, command::Invocation&) { Review(); });
    screen_->events = &events_;
    if (window_.HasScreenFonts())
        interp_.Register(command::Action::kFont, [this](command::Interpreter&, command::Invocation& inv) {
            std::vector<std::string> words;
            while (!inv.args.AtEnd()) words.push_back(inv.args.NextWord());
            if (!window_.SetScreenFont(words)) inv.Invalid();
        });
}

std::string Application::ProgramAux::EncodeForHost(std::u16string_view text) {
    return charset::EncodeHostText(app->charsets_, text, charset::ScreenCharset(app->settingsState_.record));
}

uint64_t Application::ProgramAux::NextDue() const {
    const uint64_t now = app->platform_.clock->MonotonicMillis();
    uint64_t due = print::PrintDueAt(app->print_, now);
    // Launched programs are reaped, and a bus without a window is served, as
    // the loop turns: a tick at a time while there is any.
    if (!app->interp_.State().children.running.empty() ||
        (app->platform_.automation && app->platform_.automation->WantsTurns()))
        due = std::min(due, now + kMillisPerTick);
    return due;
}

std::optional<std::string> Application::ProgramAux::AuxTwoWayBytes() {
    return app->hostFunctions_ ? app->hostFunctions_->Aux().InputBytes() : std::nullopt;
}

bool Application::ProgramAux::AuxTwoWay() const {
    return app->hostFunctions_ && app->hostFunctions_->Invoked().AuxTwoWayActive();
}

void Application::ProgramAux::CloseAux() {
    if (app->hostFunctions_) app->hostFunctions_->Aux().Close();
}

bool Application::Events::PrintablesWanted() const {
    return app->program_.State().autoLogin.state != AutoLogin::kIdle;
}

void Application::Events::KeyPressed(const keyboard::KeyEvent& key) {
    if (app->menus_.Accelerator(key)) return;
    keyboard::TranslateKeyEvent(app->keyboardPort_.Translator(), key);
}

void Application::Events::Wheel(int notches, bool alt, bool atTop) {
    Application& a = *app;
    keyboard::KeyboardState& kb = a.keyboard_;
    const bool up = notches > 0;
    const int count = notches > 0 ? notches : -notches;
    const int action = settings::Get(a.settingsState_.record, settings::kWheelAction);
    // A host that reads the mouse, or shows a full-screen program on the
    // alternate screen (which has no review), gets cursor keys, as its
    // programs expect.
    const bool hostMouse = a.screen_->Engine().mouse.mode() != engine::MouseReporting::kOff ||
                           a.screen_->Screen().alternateShown;
    for (int i = 0; i < count; ++i) {
        if (a.review_.active) {
            // Down at the live screen ends the review.
            const bool atLive = a.review_.linesBack - (up ? 0 : i) <= 0;
            keyboard::PumpKey(kb, up ? keyboard::key::kUp : atLive ? keyboard::KeyCode(27) : keyboard::key::kDown, false);
            if (!up && atLive) break;
        } else if (!atTop) {
            return;  // a command, a prompt or a transfer runs
        } else if ((action == 2 || hostMouse) && !alt) {
            keyboard::PumpKey(kb, up ? keyboard::key::kUp : keyboard::key::kDown, true);
        } else if (action == 1 || alt) {
            if (!up) return;
            a.program_.SetPendingCommand("REVIEW");
            // The rest of the turn moves the review once it runs.
            for (int k = 1; k < count; ++k) keyboard::PumpKey(kb, keyboard::key::kUp, false);
            return;
        }
    }
}

void Application::Review() {
    if (review_.active || !screen_->Ready()) return;
    engine::Screen& s = screen_->Screen();
    engine::BeginReview(s, review_);
    Announce(35, "USE UP-ARROW, DOWN-ARROW TO REVIEW SCREEN");
    using namespace keyboard::key;
    while (review_.active) {
        std::optional<keyboard::PromptKey> key = keyboard::ReadPromptKey(keyboard_);
        if (!key) {
            // Nobody can type: the review ends at once.
            if (!platform_.interactive || program_.State().runState != kRunning) break;
            window_.Pump(false);
            keyboard::PumpKeyWords(keyboard_, keyboardPort_.Translator(), false);
            window_.WaitForEvents(20);
            continue;
        }
        const uint32_t c = key->value;
        using M = engine::ReviewMove;
        if (c == kUp || c == '8') engine::MoveReview(s, review_, M::Up);
        else if (c == kDown || c == '2') engine::MoveReview(s, review_, M::Down);
        else if (c == kPgUp || c == '9') engine::MoveReview(s, review_, M::PageUp);
        else if (c == kPgDn || c == '3') engine::MoveReview(s, review_, M::PageDown);
        else if (c == kLeft || c == '4') engine::MoveReview(s, review_, M::Left);
        else if (c == kRight || c == '6') engine::MoveReview(s, review_, M::Right);
        else if (c == kHome || c == '7') engine::MoveReview(s, review_, M::Home);
        else if (c == kEnd) engine::MoveReview(s, review_, M::End);
        else if ((c == 'P' || c == 'p') && hostFunctions_) hostFunctions_->Invoked().PrintScreen(screen_->Engine());
        else if (c == 13 || c == 27) break;
    }
    engine::EndReview(s, review_);
    Announce(35, "");
}

void Application::Events::MouseButton(engine::MouseButton button, bool press, int col, int row,
                                      engine::MouseModifiers mods) {
    // Presses and releases take the same road, the transmit step's pending
    // string: a release sent at once would overtake the press queued before it.
    std::string report = app->screen_->Engine().mouse.Button(button, press, col, row, mods);
    if (!report.empty()) app->program_.QueueString(std::move(report));
}

bool Application::Events::MouseReported() const {
    return app->screen_->Engine().mouse.mode() != engine::MouseReporting::kOff;
}

namespace {
// The action and macro key settings of each slot, in MouseSlot's order.
constexpr std::pair<settings::ByteField, settings::SWordField> kMouseSlots[] = {
    {settings::kMouseLeftDouble, settings::kMouseLeftDoubleKey},
    {settings::kMouseRightClick, settings::kMouseRightClickKey},
    {settings::kMouseRightDouble, settings::kMouseRightDoubleKey},
    {settings::kMouseMiddleClick, settings::kMouseMiddleClickKey},
    {settings::kMouseMiddleDouble, settings::kMouseMiddleDoubleKey},
};
}  // namespace

bool Application::Events::MouseActionSet(MouseSlot slot) const {
    return (settings::Get(app->settingsState_.record, kMouseSlots[size_t(slot)].first) & 0x7F) != 0;
}

bool Application::Events::RightDragAdjustsPicture() const {
    return (settings::Get(app->settingsState_.record, settings::kMouseRightClick) & 0x7F) == 4;
}

WindowMouseAction Application::Events::MouseAction(MouseSlot slot, const MousePicks& picks) {
    const auto& kSlots = kMouseSlots;
    const settings::Record& rec = app->settingsState_.record;
    const auto& [actionField, keyField] = kSlots[size_t(slot)];
    const int action = settings::Get(rec, actionField), key = settings::Get(rec, keyField);
    // The words leave in the host character set, as typed text does.
    Program& p = app->program_;
    switch (action & 0x7F) {
    case 1: p.QueueWide(picks.word + u"\r"); break;
    case 2: p.QueueWide(picks.word); break;
    case 3:
        if (key > 0 && key < 256 && app->keyboardPort_.HasDefinition(char(key))) app->keyboardPort_.StartKeyRun(char(key));
        break;
    case 4: return WindowMouseAction::AdjustPicture;
    case 5:
        if (!picks.bracketed.empty()) p.QueueWide(picks.bracketed + u"\r");
        break;
    case 6: return WindowMouseAction::OpenUrl;
    case 8: p.QueueWide(picks.wordUnderscore + u"\r"); break;
    case 9: p.QueueWide(picks.wordUnderscore); break;
    case 10: return WindowMouseAction::Copy;
    case 11: return WindowMouseAction::Paste;
    case 12: return WindowMouseAction::CopyAndPaste;
    case 7: return WindowMouseAction::PopupMenu;
    case 13: return WindowMouseAction::CharacterProperties;
    case 0:
        if (slot == MouseSlot::MiddleClick) return WindowMouseAction::PasteSelection;
        break;
    default: break;
    }
    return WindowMouseAction::None;
}

void Application::Events::Paste(std::u16string text) {
    const settings::Record& rec = app->settingsState_.record;
    // With the paste option off the clipboard's 8-bit text is pasted: what
    // the ANSI code page lacks arrives as "?".
    if (!settings::Get(rec, settings::kPasteOption))
        if (const auto bytes = platform::WideToMultiByte(platform::kAnsiCodePage, text))
            if (auto narrow = platform::MultiByteToWide(platform::kAnsiCodePage, bytes->bytes, false))
                text = std::move(*narrow);
    const bool oneLine = settings::Get(rec, settings::kPasteOneLine);
    app->pasteBracketed_ = app->screen_->Engine().bracketedPaste;
    app->paste_.Start(std::move(text), oneLine, app->pasteBracketed_);
}

std::optional<std::string> Application::ProgramAux::NextPasteLine() {
    const auto line = app->paste_.NextLine([this](std::u16string_view ch) { return EncodeForHost(ch); });
    if (!line) return std::nullopt;
    // The transmit step sends a final CR with the line-end rules; inside a
    // bracketed paste the last CR is data and goes out before the frame's end.
    std::string out;
    if (app->pasteBracketed_ && line->first) out += display::kBracketedPasteStart;
    out += line->bytes;
    if (line->cr) out += '\r';
    if (app->pasteBracketed_ && line->last) out += display::kBracketedPasteEnd;
    return out;
}

bool Application::Events::CloseRequested() {
    // Closing the window while connected ends the session: ask first, as
    // desktop programs do. A scripted run ends without a question.
    if (app->platform_.interactive && !app->Unattended() && comm::IsConnected(app->link_) &&
        app->platform_.dialogs->Ask("QuillWin", "You are still connected. Disconnect and close the window?",
                                    {"Disconnect", "Cancel"}) != 0)
        return false;
    return app->program_.RequestEnd(kQuit);
}

// With no screen mode set, the screen takes the room the window has (as
// many columns as the type allows); the screen's sink tells the host.
void Application::Events::RoomChanged(int columns, int rows) {
    engine::Screen& s = app->screen_->Screen();
    if (s.buf.cells.empty() || !settings::Get(app->settingsState_.record, settings::kScreenMode).empty()) return;
    columns = std::clamp(columns, engine::kMinColumns, engine::kMaxColumns);
    rows = std::clamp(rows, 1, engine::kMaxRows);
    if (columns != s.buf.columns || rows != s.buf.rows)
        engine::SetScreenSize(s, std::to_string(columns) + "x" + std::to_string(rows));
}

void Application::TitleChanged() {
    const settings::Record& rec = settingsState_.record;
    TitleFacts t;
    t.titleSetting = settings::Get(rec, settings::kWindowTitle);
    t.connected = comm::IsConnected(link_);
    // A host's title belongs to its session: the next one starts without it.
    engine::Interpreter& e = screen_->Engine();
    if (!t.connected) e.title.clear();
    hostTitle_ = e.title;
    t.hostTitle = text::Utf16ToUtf8(hostTitle_);
    uint8_t kind = settings::Get(rec, settings::kConnectionType);
    t.serialOrModem = kind == comm::kKindSerial || kind == comm::kKindModem;
    t.hostName = kind == comm::kKindLocalProgram ? settings::Get(rec, comm::kLocalCommand)
                                                 : settings::Get(rec, settings::kHostName);
    window_.UpdateTitle(t);
}

void Application::WireKeyboard() {
    keyboard::KeyboardServices& k = keyboard_.services;
    k.send = [this](std::span<const uint8_t> bytes) {
        return connection_->Send(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    k.runCommand = [this](const std::string& line) {
        interp_.Execute(line, 0, command::Source::kUser);
        interp_.ReportIfFailed();
        return true;
    };
    // A definition the host asked to run reports nothing to the user.
    k.runHostCommand = [this](const std::string& line) {
        interp_.Execute(line, 0, command::Source::kHost);
        return true;
    };
    k.status = [this](std::string_view t) { screen_->StatusMessage(t); };
    k.record = [this](keyboard::KeyCode code) { interp_.Recorder().AppendKey(code); };
    k.terminal = [this] { return CurrentTerminalKeys(); };
    k.openCommandPrompt = [this] { RunCommandPrompt(); };
    k.help = [this] { RunFunctionScreen(); };
    k.sendBreak = [this] { comm::SendBreak(link_); };
    k.unlock = [this] {
        screen_->SetHostReady(true);  // the keyboard the host locked (LOCK)
        program_.HostAnswered();      // and the wait of half-duplex line mode
        comm::ResumeOutput(link_);
    };
    k.interrupt = [this] {
        interp_.State().grandAbort = true;
        dialAbort_ = true;
        hostFunctions_->StopCapture(screen_->Engine());  // F9 also ends capture
    };
}

namespace {

// The Command prompt drawn on the status line.
class StatusLinePrompt final : public command::PromptView {
public:
    explicit StatusLinePrompt(EngineScreen& screen) : screen_(screen) {}
    void ShowPromptLine(const std::string& prompt, const std::string& visible, int, bool) override {
        screen_.StatusMessage(prompt + visible);
    }
    void EndPrompt() override { screen_.StatusMessage(""); }
    int Columns() const override { return screen_.Screen().buf.columns; }
    int Rows() const override { return screen_.Rows(); }
    int CursorRow() const override { return screen_.CursorRow(); }
    int CursorCol() const override { return screen_.CursorCol(); }
    void HighlightRegion(int, int, int, int) override {}

private:
    EngineScreen& screen_;
};

}  // namespace

void Application::RunCommandPrompt() {
    StatusLinePrompt view(*screen_);
    command::CommandPrompt prompt(interp_, view, settings::Get(settingsState_.record, settings::kLineEditInsert));
    prompt.Open();
    while (prompt.IsOpen()) {
        if (const std::optional<uint16_t> pasted = PastedKey()) {
            prompt.Key(*pasted);
            continue;
        }
        std::optional<keyboard::PromptKey> key = keyboard::ReadPromptKey(keyboard_);
        if (key) {
            prompt.Key(key->unicode ? (key->value < 256 ? uint16_t(key->value) : uint16_t('?')) : uint16_t(key->value));
            continue;
        }
        // Nobody can type (no window, no key run): the prompt ends empty.
        if (!platform_.interactive) {
            prompt.Key(27);
            continue;
        }
        window_.Pump(false);
        keyboard::PumpKeyWords(keyboard_, keyboardPort_.Translator(), false);
        if (program_.State().runState != kRunning) prompt.Key(27);
        else window_.WaitForEvents(20);
    }
}

std::optional<uint16_t> Application::PastedKey() {
    const std::optional<char16_t> ch = paste_.NextCharacter();
    if (!ch) return std::nullopt;
    return *ch < 256 ? uint16_t(*ch) : uint16_t('?');  // the line holds 8-bit characters
}

// A line typed on the status line after a prompt, for the words that ask
// for their text when the line gives none. Return or F1 ends it.
std::optional<uint16_t> Application::NextKey() {
    for (;;) {
        if (std::optional<keyboard::PromptKey> key = keyboard::ReadPromptKey(keyboard_))
            return key->unicode ? (key->value < 256 ? uint16_t(key->value) : uint16_t('?')) : uint16_t(key->value);
        if (!platform_.interactive || program_.State().runState != kRunning) return std::nullopt;
        window_.Pump(false);
        keyboard::PumpKeyWords(keyboard_, keyboardPort_.Translator(), false);
        window_.WaitForEvents(20);
    }
}

std::optional<std::string> Application::ReadStatusLine(std::string_view prompt) {
    command::LineEditor editor(std::max(8, screen_->Screen().buf.columns - int(prompt.size())), true);
    std::optional<std::string> line;
    for (;;) {
        screen_->StatusMessage(std::string(prompt) + editor.Text());
        std::optional<uint16_t> code = PastedKey();
        if (!code) code = NextKey();
        if (!code) break;
        if (*code == command::keys::kF1) {
            line = editor.Text();
            break;
        }
        const command::LineEditor::Result r = editor.Key(*code);
        if (r == command::LineEditor::Result::kDone) line = editor.Text();
        if (r == command::LineEditor::Result::kDone || r == command::LineEditor::Result::kEscaped) break;
    }
    screen_->StatusMessage("");
    return line;
}

void Application::RunFunctionScreen() {
    LocalScreen local(*this, [this] { return NextKey(); });
    for (;;) {
        command::FunctionScreenFacts facts;
        facts.versionText = interp_.versionText;
        facts.outputFile = interp_.State().output.Path();
        facts.inputFile = textTransmitter_.Name();
        facts.receivedBytes = comm::InputCount(link_);
        const command::FunctionScreenText t =
            command::BuildFunctionScreen(settingsState_.record, local.Columns(), facts);
        local.Clear();
        for (size_t r = 0; r + 1 < t.lines.size() && int(r) < local.Rows(); ++r) local.Text(int(r) + 1, 1, t.lines[r]);
        for (const auto& span : t.highlighted)
            if (span.row >= 1 && size_t(span.row) <= t.lines.size())
                local.Text(span.row, span.col, t.lines[size_t(span.row - 1)].substr(size_t(span.col - 1), size_t(span.length)), 1);
        std::optional<std::string> line = ReadStatusLine("FUNCTION: ");
        if (!line || line->empty()) return;
        if (text::AsciiUpper(command::Trim(*line)) == "HELP") continue;
        interp_.Execute(*line);
        interp_.ReportIfFailed();
        if (program_.State().runState != kRunning) return;
        if (interp_.State().ok && command::FunctionScreenClosesAfter(interp_.State().lastAction)) return;
    }
}

void Application::WindowTakes(std::initializer_list<std::pair<uint16_t, uint16_t>> changed) {
    settings::Record& rec = settingsState_.record;
    const settings::Record mine = rec;
    window_.StoreSettings(rec);
    for (const auto& [offset, size] : changed)
        std::copy_n(mine.begin() + offset, size, rec.begin() + offset);
    window_.ApplySettings(rec);
}

bool Application::CloneProgram() {
    const settings::Record& rec = settingsState_.record;
    const uint8_t kind = settings::Get(rec, settings::kConnectionType);
    const char* prefix = kind == comm::kKindTelnet ? "TELNET://"
                         : kind == comm::kKindRlogin ? "RLOGIN://"
                         : kind == comm::kKindSsh    ? "SSH://"
                                                     : nullptr;
    if (!prefix) return false;
    if (!settings_.ExitCheck(true)) return true;
    std::vector<std::string> args{platform::JoinPath(dirs_.programDir, "quillwin")};
    if (!settingsState_.fileName.empty()) {
        args.push_back(settingsState_.fileName);
    } else {
        const std::string host = settings::Get(rec, settings::kHostName);
        if (host.empty()) return false;
        args.push_back("NONE");
        args.push_back(prefix + host);
    }
    const long pid = platform::StartProgram(args);
    if (pid < 0) return false;
    interp_.State().children.running.push_back(int(pid));
    return true;
}

void Application::StartWaitQuiet(uint64_t seconds) {
    waitQuietMillis_ = seconds * 1000;
    quietSince_ = link_.lastInputMillis;
    screen_->Engine().waitFor.clear();
    program_.State().waitFor = program_.Clock().AfterSeconds(seconds);
}

keyboard::TerminalKeys Application::CurrentTerminalKeys() {
    const engine::Interpreter& e = screen_->Engine();
    if (e.descriptor != keysDescriptor_) {
        keysDescriptor_ = e.descriptor;
        keysTable_ = e.descriptor ? keyboard::DescriptorKeys(*e.descriptor) : std::vector<keyboard::KeySequence>{};
    }
    keyboard::TerminalKeys t{keysTable_, e.cursorKeysApplication,
                             keyboard::BackspaceCharacter(settingsState_.record)};
    t.forms = keyboard::KeyFormsOf(e.emulationFamily);
    t.altSendsEsc = settings::Get(settingsState_.record, settings::kAltSendsEsc);
    return t;
}

void Application::WireInterpreter() {
    interp_.SetRecord(&settingsState_.record);
    interp_.versionText = program_.State().versionText.empty() ? kVersionText : program_.State().versionText;
    interp_.endProgram = [this](uint8_t state) { return program_.RequestEnd(state); };
    interp_.readLine = [this](std::string_view prompt) { return ReadStatusLine(prompt); };
    // The parts that keep a copy of a setting take the word's change.
    interp_.settingsChanged = [this] {
        settings::Record& rec = settingsState_.record;
        keyboard_.config.upperCase = settings::Get(rec, settings::kUpperCase);
        keyboard_.config.scrollLockIsHold = settings::Get(rec, settings::kScrollLockHold);
        WindowTakes({{settings::kStatusLine.offset, 1}, {settings::kSteadyCursor.offset, 1},
                     {settings::kBlockCursor.offset, 1}, {settings::kColumnGauge.offset, 1},
                     {settings::kTrackWindow.offset, 1}, {settings::kBlockType.offset, 1}});
    };
    interp_.whileWaiting = [this] {
        window_.Pump(false);
        // F9 and Alt-A must reach the abort that ends WAIT, SLEEP and RUN;
        // other keys wait in the ring for the next turn.
        keyboard::PumpKeyWords(keyboard_, keyboardPort_.Translator(), false);
        window_.WaitForEvents(10);
    };
    interp_.saveDefaults = [this] {
        settings::SaveResult r = settings::SaveToCurrentFile(settingsState_);
        if (r.status != settings::SaveStatus::Saved && !r.message.empty())
            platform_.dialogs->Message("QuillWin", r.message);
        return r.status == settings::SaveStatus::Saved;
    };
    command::ProgramFacts f;
    f.userName = [this] { return settings::Get(settingsState_.record, settings::kUserName); };
    f.password = [this] { return settings::CurrentPassword(settingsState_); };
    f.hostName = [this] { return settings::Get(settingsState_.record, settings::kHostName); };
    f.title = [this] { return settings::Get(settingsState_.record, settings::kWindowTitle); };
    f.downloadDir = [this] {
        std::string d = settings::Get(settingsState_.record, settings::kDownloadDir);
        return d.empty() ? dirs_.downloadDir : d;
    };
    f.programDir = [this] { return dirs_.programDir; };
    f.lastReceived = [this] { return transfers_.lastReceived; };
    interp_.outputClosed = [this](const std::string& path) { transfers_.lastReceived = path; };
    f.currentDir = [] { return platform::CurrentDirectory(); };
    f.cursorX = [this] { return screen_->CursorCol(); };
    f.cursorY = [this] { return screen_->CursorRow(); };
    interp_.SetFacts(std::move(f));
    interp_.State().downloadDir = dirs_.downloadDir;
    interp_.State().homeDir = dirs_.homeDir;
    interp_.State().configDir = dirs_.configDir;
    interp_.State().trustHost = options_.trustHostCommands;
    keyboard_.keysFolder = dirs_.configDir;
}

void Application::LoadKeysFile() {
    const std::string& path = settings_.KeysFile();
    if (path.empty()) return;
    if (!keyboard::LoadKeysFile(keyboard_.map, keyboard_.keysFileName, path, true))
        platform_.dialogs->Message("QuillWin", "UNABLE TO READ KEYFILE: " + path);
}

int Application::Run(const StartupOptions& options) {
    link_.commDebug = options.commDebug;
    // The run's limit holds from the start: a connect or a login that stalls
    // during start-up ends with it (WireConnection).
    if (options_.exitAfterSeconds > 0)
        runLimit_ = program_.Clock().After(uint64_t(options_.exitAfterSeconds * 18.2 + 0.5));
    menus_.Install(options.menuMask);
    if (!program_.Start(options, dirs_)) return program_.State().exitCode;
    settings_.StartupDone();
    // The menus in the language the settings keep.
    if (const int language = settings::Get(settingsState_.record, settings::kMenuLanguage)) menus_.SwitchLanguage(language);
    program_.State().exitAfter = runLimit_;
    LoadKeysFile();
    keyboard_.config = keyboard::KeyboardConfigFromSettings(settingsState_.record, options.menuMask != kNormalMenus);
    keyboard::ConfigureTranslator(keyboardPort_.Translator(), settingsState_.record);
    std::string dl = settings::Get(settingsState_.record, settings::kDownloadDir);
    if (!dl.empty()) interp_.State().downloadDir = dl;
    program_.State().exitOn = options_.exitOn;
    program_.Run();
    return program_.State().exitCode;
}

}  // namespace qw::core
