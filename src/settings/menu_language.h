#pragma once
// Language modules: a translated set of menus, accelerators and texts for
// one language, in a text file beside the program. The custom module
// "qulcustm.lang" is tried first; else "quill" + the language's three-letter
// abbreviation + ".lang" (quilldeu.lang).
//
// The file is UTF-8 text:
//   # a comment
//   language 1031                     the language identifier it is for
//   menu MAINMENU                     then the menu, one entry a line:
//   &Datei                              a submenu (its entries indented by a tab)
//   \t101\tNeue Datei &empfangen...      an item: id, a tab, the caption
//   \t-                                 a separator
//   menu MOUSEMENU
//   string 917 PFEIL HOCH, PFEIL RUNTER ...   a numbered text
//   accelerator alt 1 3053            modifiers (alt, shift, ctrl), key, item
// A caption's accelerator hint follows a tab written as "\t" inside it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"
#include "settings/menus.h"

namespace qw::settings {

struct Language {
    int id = 0;             // the system's language identifier (1031 German)
    const char* abbreviation;  // "DEU"
    const char* english;    // "German"
    const char* native;     // "Deutsch"
};
// The languages the program knows by identifier.
const std::vector<Language>& KnownLanguages();
const Language* FindLanguage(int id);

struct LanguageModule {
    int language = 0;
    std::map<std::string, Menu> menus;  // "MAINMENU", "MOUSEMENU", "SMALLMENU"
    std::map<int, std::string> strings;
    std::vector<Accelerator> accelerators;
};

// Reads a module; nullopt with `error` set when it is not one.
std::optional<LanguageModule> ParseLanguageModule(std::string_view text, std::string& error);

// The module for language `id` in `dirs` (the custom module first); nullopt
// when there is none or it does not load.
std::optional<LanguageModule> LoadLanguageModule(const std::vector<std::string>& dirs, int id);

// The languages on offer: English (0) and each module in `dirs` whose name
// carries the abbreviation of the language its menu is in.
struct OfferedLanguage {
    int id = 0;
    std::string native, english;
};
std::vector<OfferedLanguage> OfferedLanguages(const std::vector<std::string>& dirs);

inline constexpr int kNoSuchLanguage = -1;
inline constexpr int kLanguageCancelled = -2;
// The language with this name (native or English; case ignored; or cut at
// " (" ), 0 for "ENGLISH"; an empty name lets the user pick from a list.
int FindMenuLanguage(const std::vector<OfferedLanguage>& offered, std::string_view name, platform::Dialogs& dialogs);

}  // namespace qw::settings
