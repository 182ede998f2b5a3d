#include "print/pcl_overlay.h"

#include <cctype>
#include <map>

namespace qw::print {
namespace {

constexpr char kEsc = '\x1b';

std::string MacroCommand(int id, std::string_view command) {
    return std::string(1, kEsc) + "&f" + std::to_string(id) + std::string(command);
}

bool IsValueChar(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

// The kinds of state a later page needs again, by parameter and group
// character and the command's letter.
std::string StateKind(char parameter, char group, char letter) {
    if (parameter == '(' && group == 0) return "symbol set";
    if (parameter == '&' && group == 'l' && letter == 'E') return "page length";
    if (parameter == '*' && group == 't' && letter == 'R') return "raster resolution";
    if (parameter == '&' && group == 'u' && letter == 'D') return "motion index";
    if (parameter == '*' && group == 'b' && letter == 'M') return "raster compression";
    return "";
}

}  // namespace

PclOverlay BuildPclOverlay(std::string_view file) {
    PclOverlay o;
    std::map<std::string, std::string> state;  // kind -> the command as one sequence
    std::string page;
    int id = kFirstOverlayMacro;
    auto begin = [&] {
        o.macros += MacroCommand(id, "Y") + MacroCommand(0, "X");
        for (const auto& [kind, command] : state) o.macros += command;
    };
    auto end = [&] {
        o.macros += page;
        o.macros += std::string(1, kEsc) + "&f1X" + MacroCommand(id, "y9X");
        page.clear();
        ++o.pages;
        ++id;
    };
    bool open = false;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const char c = file[i];
        if (c == '\f') {
            if (open) end();
            open = false;
            continue;
        }
        if (!open) {
            begin();
            open = true;
        }
        if (c == kEsc && i + 2 < file.size() && file[i + 1] >= 0x21 && file[i + 1] <= 0x2F) {
            // A parameterised sequence: ESC, parameter, group (none for a
            // symbol set), then value and letter pairs; a capital letter ends it.
            const char parameter = file[i + 1];
            std::size_t j = i + 2;
            char group = 0;
            if (file[j] >= 0x60 && file[j] <= 0x7E) group = file[j++];
            bool ended = false;
            while (j < file.size() && !ended) {
                std::size_t valueStart = j;
                while (j < file.size() && IsValueChar(file[j])) ++j;
                if (j >= file.size()) break;
                const char letter = file[j];
                if (!(letter >= 0x40 && letter <= 0x7E)) break;
                ended = letter >= 0x40 && letter <= 0x5E;
                const char upper = char(std::toupper(static_cast<unsigned char>(letter)));
                std::string kind = StateKind(parameter, group, upper);
                if (!kind.empty()) {
                    std::string command(1, kEsc);
                    command += parameter;
                    if (group) command += group;
                    command += std::string(file.substr(valueStart, j - valueStart)) + upper;
                    state[kind] = command;
                }
                ++j;
            }
            page.append(file.substr(i, j - i));
            i = j - 1;
            continue;
        }
        page += c;
    }
    if (open) end();
    return o;
}

std::string PclOverlayCall(int page, int count) {
    if (count <= 0) return {};
    const int id = kFirstOverlayMacro + (page - 1) % count;
    return MacroCommand(id, "y4X");
}

}  // namespace qw::print
