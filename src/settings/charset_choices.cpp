#include "settings/charset_choices.h"

#include <algorithm>

#include "charset/charset_state.h"
#include "charset/translation_table.h"
#include "platform/codepage.h"
#include "text/case.h"

namespace qw::charset {
namespace {

constexpr size_t kMaxChoices = 200;

}  // namespace

std::vector<std::string> TableFolders(const platform::ProgramDirs& dirs) {
    std::vector<std::string> out;
    for (const auto* d : {&dirs.configDir, &dirs.programDir, &dirs.shareDir})
        if (!d->empty() && std::find(out.begin(), out.end(), *d) == out.end()) out.push_back(*d);
    return out;
}

std::vector<CharsetChoice> EightBitChoices(const CharsetState& state, CharsetTarget target) {
    std::vector<CharsetChoice> out;
    auto add = [&](const std::string& name, const std::string& label) {
        if (out.size() < kMaxChoices) out.push_back({name, label});
    };
    if (target == CharsetTarget::Screen) {
        for (const char* name : {"ISO", "DEC", "OEM", "UTF8"}) add(name, name);
    } else {
        for (const char* name : {"NONE", "UTF8"}) add(name, name);
    }
    auto addSet = [&](CharsetId id) {
        std::string file = BuiltInTableFile(id);  // "name.uni"
        if (TableFileExists(state, file.substr(0, file.size() - 4)))
            add(CharsetName(state, id, false), CharsetName(state, id, true));
    };
    for (CharsetId id : {kT160e, kCccii, kUsmarc, kCustom}) addSet(id);
    // Other translation files, by name; the built-in tables are listed in
    // their own places.
    std::vector<std::string> skip = {"T160E", "CCCII", "USMARC", "CUSTOM", "I-885915"};
    for (int n = 2; n <= 9; ++n) skip.push_back("I-8859-" + std::to_string(n));
    for (const auto& dir : state.config.tableDirs) {
        for (const auto& file : platform::ListFiles(dir, ".uni")) {
            std::string name = file.substr(0, file.size() - 4);
            if (name.empty() || std::find(skip.begin(), skip.end(), text::AsciiUpper(name)) != skip.end()) continue;
            skip.push_back(text::AsciiUpper(name));
            add(name, name);
        }
    }
    for (CharsetId id : {IsoPart(2), IsoPart(3), IsoPart(4), IsoPart(5), IsoPart(6), IsoPart(7), IsoPart(8),
                         IsoPart(9), kIso885915})
        addSet(id);
    for (uint32_t cp : platform::InstalledCodePages())
        add(CharsetName(state, CharsetId(cp), false), CharsetName(state, CharsetId(cp), true));
    return out;
}

}  // namespace qw::charset
