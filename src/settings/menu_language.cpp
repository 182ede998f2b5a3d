#include "text/lines.h"
#include "settings/menu_language.h"

#include <charconv>

#include "platform/files.h"
#include "text/case.h"

namespace qw::settings {

namespace {

bool Number(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

std::string Caption(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 't') {
            out += kHintMark;
            ++i;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// A module file, or nullopt when it cannot be read or is no module.
std::optional<LanguageModule> ReadModule(const std::string& path) {
    auto bytes = platform::ReadFile(path, 1 << 20);
    if (!bytes) return std::nullopt;
    std::string error;
    return ParseLanguageModule(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
}

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

const std::vector<Language>& KnownLanguages() {
    static const std::vector<Language> languages = {
        {1029, "CSY", "Czech", "Čeština"},      {1030, "DAN", "Danish", "Dansk"},
        {1031, "DEU", "German", "Deutsch"},     {1032, "ELL", "Greek", "Ελληνικά"},
        {1033, "ENU", "English", "English"},    {1034, "ESP", "Spanish", "Español"},
        {1035, "FIN", "Finnish", "Suomi"},      {1036, "FRA", "French", "Français"},
        {1038, "HUN", "Hungarian", "Magyar"},   {1040, "ITA", "Italian", "Italiano"},
        {1041, "JPN", "Japanese", "日本語"},     {1043, "NLD", "Dutch", "Nederlands"},
        {1044, "NOR", "Norwegian", "Norsk"},    {1045, "PLK", "Polish", "Polski"},
        {1046, "PTB", "Portuguese (Brazil)", "Português (Brasil)"},
        {1049, "RUS", "Russian", "Русский"},    {1050, "HRV", "Croatian", "Hrvatski"},
        {1053, "SVE", "Swedish", "Svenska"},    {1055, "TRK", "Turkish", "Türkçe"},
        {1060, "SLV", "Slovenian", "Slovenščina"}, {2070, "PTG", "Portuguese", "Português"},
    };
    return languages;
}

const Language* FindLanguage(int id) {
    for (const auto& l : KnownLanguages())
        if (l.id == id) return &l;
    return nullptr;
}

std::optional<LanguageModule> ParseLanguageModule(std::string_view text, std::string& error) {
    LanguageModule m;
    Menu* menu = nullptr;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    for (std::string_view line : text::Lines(text)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        size_t depth = 0;
        while (depth < line.size() && line[depth] == '\t') ++depth;
        std::string_view body = line.substr(depth);
        if (depth == 0 && body.starts_with("language ")) {
            if (!Number(body.substr(9), m.language)) return fail("not a language number");
            continue;
        }
        if (depth == 0 && body.starts_with("menu ")) {
            menu = &m.menus[text::AsciiUpper(body.substr(5))];
            continue;
        }
        if (depth == 0 && body.starts_with("string ")) {
            body.remove_prefix(7);
            const size_t blank = body.find(' ');
            int id;
            if (blank == std::string_view::npos || !Number(body.substr(0, blank), id)) return fail("not a string");
            m.strings[id] = std::string(body.substr(blank + 1));
            continue;
        }
        if (depth == 0 && body.starts_with("accelerator ")) {
            std::vector<std::string> words;
            std::string w;
            for (char c : body.substr(12)) {
                if (c == ' ') {
                    if (!w.empty()) words.push_back(w), w.clear();
                } else {
                    w += c;
                }
            }
            if (!w.empty()) words.push_back(w);
            int id;
            if (words.size() < 2 || !Number(words.back(), id)) return fail("not an accelerator");
            Accelerator a;
            a.id = id;
            const std::string key = words[words.size() - 2];
            for (size_t i = 0; i + 2 < words.size(); ++i) {
                const std::string mod = text::AsciiLower(words[i]);
                if (mod == "alt") a.mods |= Accelerator::kAlt;
                else if (mod == "shift") a.mods |= Accelerator::kShift;
                else if (mod == "ctrl") a.mods |= Accelerator::kCtrl;
                else return fail("unknown modifier " + words[i]);
            }
            if (key.size() == 1) a.key = text::AsciiUpper(key[0]);
            else a.named = key;
            m.accelerators.push_back(a);
            continue;
        }
        if (!menu) return fail("an entry outside a menu");
        // Walk down to the submenu this depth belongs to.
        Menu* into = menu;
        for (size_t d = 0; d < depth; ++d) {
            // Only a submenu's caption (no id) takes entries under it.
            if (into->empty() || into->back().id != 0 || into->back().caption.empty())
                return fail("an entry indented under no submenu");
            into = &into->back().items;
        }
        if (body == "-") {
            into->push_back(MenuEntry{});
            continue;
        }
        const size_t tab = body.find('\t');
        int id;
        if (tab != std::string_view::npos && Number(body.substr(0, tab), id)) {
            into->push_back(MenuEntry{id, Caption(body.substr(tab + 1)), {}});
        } else {
            into->push_back(MenuEntry{0, Caption(body), {}});  // a submenu, its entries follow
        }
    }
    if (!m.language) {
        error = "no language line";
        return std::nullopt;
    }
    return m;
}

std::optional<LanguageModule> LoadLanguageModule(const std::vector<std::string>& dirs, int id) {
    const Language* lang = FindLanguage(id);
    if (!lang) return std::nullopt;
    const std::string names[] = {"qulcustm.lang", "quill" + text::AsciiLower(lang->abbreviation) + ".lang"};
    for (const std::string& name : names)
        for (const std::string& dir : dirs)
            if (auto m = ReadModule(platform::JoinPath(dir, name))) return m;
    return std::nullopt;
}

std::vector<OfferedLanguage> OfferedLanguages(const std::vector<std::string>& dirs) {
    std::vector<OfferedLanguage> out = {{0, "English", "English"}};
    for (const Language& l : KnownLanguages()) {
        const std::string name = "quill" + text::AsciiLower(l.abbreviation) + ".lang";
        for (const std::string& dir : dirs) {
            auto m = ReadModule(platform::JoinPath(dir, name));
            if (!m) continue;
            // Listed only when the file's name carries the abbreviation of
            // the language its menus are in.
            const Language* in = FindLanguage(m->language);
            if (in && text::EqualsAsciiUpper(in->abbreviation, l.abbreviation)) {
                out.push_back({in->id, in->native, in->english});
                break;
            }
        }
    }
    return out;
}

int FindMenuLanguage(const std::vector<OfferedLanguage>& offered, std::string_view name, platform::Dialogs& dialogs) {
    if (name.empty()) {
        platform::ListChoice choice;
        choice.caption = "Menu Language";
        choice.text = {"Select language for menus"};
        for (const auto& o : offered) choice.items.push_back(o.native);
        const int i = dialogs.Choose(choice);
        return i < 0 ? kLanguageCancelled : offered[size_t(i)].id;
    }
    if (text::EqualsAsciiUpper(name, "ENGLISH")) return 0;
    const std::string upper = text::AsciiUpper(name);
    auto matches = [&](const std::string& listed) {
        if (listed == name || text::AsciiUpper(listed) == upper) return true;
        const size_t paren = listed.find(" (");
        return paren != std::string::npos && Trimmed(listed.substr(0, paren)) == name;
    };
    for (const auto& o : offered)
        if (matches(o.native) || matches(o.english)) return o.id;
    return kNoSuchLanguage;
}

}  // namespace qw::settings
