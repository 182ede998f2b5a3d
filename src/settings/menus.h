#pragma once
// The menus of the terminal window as data: the menu bar, the small menu of
// kiosk mode and the mouse pop-up menu, what each item does, and the rules
// that check, grey and retitle items before a menu opens. Almost every item
// becomes a command line left as the pending command, so menu actions are
// recorded into macros like typed commands; the few that act on the window
// or open a dialog come back as a direct action for the program to carry out.
// Nothing here draws: the window builds its menus from these entries.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"
#include "settings/settings_record.h"

namespace qw::settings {

// One entry: a command item (id and caption), a submenu (caption and items)
// or a separator (neither). "&" marks the mnemonic; the accelerator hint
// follows the character 8 (kHintMark) and is shown right-aligned.
struct MenuEntry {
    int id = 0;
    std::string caption;
    std::vector<MenuEntry> items;
    bool IsSeparator() const { return id == 0 && caption.empty() && items.empty(); }
    bool IsSubmenu() const { return !items.empty(); }
};
using Menu = std::vector<MenuEntry>;

inline constexpr char kHintMark = '\b';

// The program's own menus.
const Menu& MainMenu();
const Menu& MouseMenu();
// The small menu of kiosk mode with the items of `mask` kept (bits 0-10:
// Print Screen, Eject, Quit, Capture to Printer, Capture, Copy, Paste, Dial,
// Hangup, About, Help); submenus left empty are dropped; a mask of 0 gives
// no menu at all.
Menu SmallMenu(int mask);
// The same pruning for a small menu from a language module.
Menu PruneKiosk(Menu menu, int mask);

bool HasItem(const Menu& menu, int id);
// The caption without its mnemonic marks and without the accelerator hint.
std::string PlainCaption(std::string_view caption);
// The caption up to the accelerator hint (for commands built from it).
std::string CaptionBeforeHint(std::string_view caption);

// The terminal types the menu offers, in the order of items 5601-5615.
const std::vector<std::string>& MenuTerminalTypes();

// What the rules need to know about the running program besides the record.
struct MenuFacts {
    bool atTop = true;            // the main loop is at its top (no command, prompt or transfer running)
    bool printerBlocked = false;  // a print waits for a blocked printer
    bool waitingForProgram = false;  // RUN waits for a launched program
    bool kiosk = false;
    std::string outputFile;  // empty: none open
    std::string inputFile;
    bool pictureLoaded = false;
    bool reviewing = false;
    bool pasting = false;
    bool clipboardHasText = true;
    bool settingsFileCurrent = true;
    bool keysFileCurrent = true;
    bool capturingToFile = false;
    bool capturingToPrinter = false;
    bool transmitSetUp = false;
    bool transmitRunning = false;
    std::string trailer;
    bool recording = false;
    bool commTrace = false;
    bool monitor = false;
    bool zoomed = false;
    bool fontBold = false;
    int columns = 80;
    int height = 25;  // rows including the status line
    int colourDepth = 24;
    std::string title;
    std::string downloadDir;
    std::string keysFile;  // the current keys file
    std::string programDir;  // where the types' keys files are
    bool colourTableMatches[2] = {false, false};  // items 3101 and 3102
    // The keys file of a terminal type (the catalogue's name, or the type + ".KYS").
    std::function<std::string(std::string_view type)> keysFileOf;
};

// How an item looks when its menu opens.
struct ItemLook {
    bool enabled = true;
    bool checked = false;
    std::string caption;  // empty: the entry's own caption
};
using MenuLooks = std::map<int, ItemLook>;

// The refresh rules for every item of `menu` (the menu bar or a small menu).
MenuLooks RefreshMenu(const Menu& menu, const Record& record, const MenuFacts& facts);
// The same for the mouse pop-up menu; `bar` is the menu bar in use, `word`
// the text under the mouse.
MenuLooks RefreshMouseMenu(const Menu& bar, const Record& record, const MenuFacts& facts, std::string_view word);

// What an item does besides (or instead of) a command line.
enum class MenuAction {
    None,
    Command,             // `command` is the pending command
    Message,             // show `message`
    SettingsChanged,     // the item changed the record itself
    CaretChanged,        // the block-cursor setting changed: rebuild the caret
    FontsChanged,        // the screen font setting changed: rebuild the fonts
    PictureChanged,      // the background picture setting changed: redraw
    Copy,
    CopyAndPaste,
    Paste,
    SaveSettings,
    SaveSettingsAs,
    PrinterSetup,
    PrinterFont,
    PrintScreen,
    GraphicPrintScreen,
    SpoolerSetup,
    RawPortSetup,
    AdvancedOptions,
    MouseOptions,
    ScreenFont,
    Zoom,
    CustomScreenSize,
    CommunicationSettings,
    CharacterSet,
    Dial,
    Delays,
    HostName,
    KeyEditor,
    RunMacro,
    CommandPrompt,
    GrandAbort,
    Unlock,
    EndReview,
    CommTrace,
    CaptureToPrinter,
    CharacterProperties,
    StartUrl,            // `url`, the text under the mouse, goes to the desktop's opener as it stands
    ColourTable1,
    ColourTable2,
    Help,
    HelpOnHelp,
    About,
    StopWaiting,         // the wait for a launched program is cancelled
};

struct MenuOutcome {
    MenuAction action = MenuAction::None;
    std::string command;
    std::string message;
    std::string keysFile;  // after a terminal type: the keys file the user agreed to read
    std::string url = {};  // StartUrl's text (UTF-8)
};

inline constexpr const char* kFunctionDisabled = "Function disabled";

// The questions an item may ask before it makes its command: file and folder
// choices, the one-value prompts and yes/no questions. `dialogs` answers them.
// `strings` gives the text of a numbered string (the items 11000-11999 of a
// language module); null: none.
MenuOutcome MenuCommand(int id, Record& record, const MenuFacts& facts, platform::Dialogs& dialogs,
                        std::string_view word = {},
                        const std::function<std::optional<std::string>(int)>& strings = {});

// The accelerator table: a key with Alt, Shift or Ctrl and the item it chooses.
struct Accelerator {
    enum Mods { kAlt = 1, kShift = 2, kCtrl = 4 };
    int mods = 0;
    char key = 0;      // a letter or digit (either case matches), or 0 with `named`
    std::string named;  // "Insert"
    int id = 0;
};
const std::vector<Accelerator>& Accelerators();
// The item an accelerator key chooses, or 0. `key` is the character (letters
// in either case) or the key's name ("Insert").
int AcceleratorItem(const std::vector<Accelerator>& table, int mods, std::string_view key);

// The prompt dialogs take at most this many characters.
inline constexpr std::size_t kPromptAnswerMax = 250;

}  // namespace qw::settings
