#pragma once
// The menus of the running program: which menu the window shows, the facts
// the refresh rules read, and what a chosen item does (its command becomes
// the pending command; the window, the settings file, the printer or the
// keyboard carry out the rest).
#include <string>
#include <string_view>

#include "command/interpreter.h"
#include "core/startup_options.h"
#include "keyboard/key_event.h"
#include "settings/character_info.h"
#include "settings/menu_language.h"
#include "settings/menus.h"

namespace qw::core {

class Application;

class MenuCommands {
public:
    explicit MenuCommands(Application& app) : app_(app) {}

    // The menu bar for this run (the kiosk menu when the command line asked
    // for it) goes to the window.
    void Install(int menuMask);
    void Opening(bool atTop);
    void Choose(int id, std::string_view word = {});
    void Popup(const std::u16string& word);
    // The About box shown at start for a while.
    void Splash();
    // An accelerator key chooses its item when the setting allows them;
    // true when the key was taken.
    bool Accelerator(const keyboard::KeyEvent& key);

    settings::MenuFacts Facts() const;
    // The menus in language `id` (0: the program's own); false when no module
    // for it loads (the setting then becomes 0).
    bool SwitchLanguage(int id);
    // MENULANGUAGE number-or-name.
    void RegisterCommands(command::Interpreter& interp);
    const settings::Menu& Bar() const { return bar_; }

private:
    void Carry(const settings::MenuOutcome& outcome);
    void PrintScreenText();
    // The dialogs of the settings; false when this front end has none
    // (a cancelled dialog is handled).
    bool AdvancedOptions(int page);
    bool SmallDialog(settings::MenuAction action);
    bool CommunicationSettings();
    void HostName();
    bool CharacterSet();
    bool CharacterProperties();
    bool Fonts(settings::MenuAction action);

    Application& app_;
    settings::Menu bar_;
    bool kiosk_ = false;
    bool atTop_ = true;
    int lastOptionsPage_ = 0;  // the sheet reopens where it was left
    settings::CharacterNames names_;  // read when first asked for
    std::optional<settings::LanguageModule> module_;
    int menuMask_ = kNormalMenus;
    std::vector<std::string> ModuleDirs() const;
    const settings::Menu& MouseMenu() const;
    const std::vector<settings::Accelerator>& AcceleratorTable() const;
};

}  // namespace qw::core
