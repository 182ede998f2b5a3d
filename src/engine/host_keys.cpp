// The host's key selectors, mapped onto the keyboard's key codes (PC scan
// codes + 256, and the program's own codes for F13 and above).
#include "engine/host_invoked.h"

namespace qw::engine {

namespace {

// F1-F12 in each modifier group: F1-F10 are consecutive, F11 and F12 follow
// elsewhere.
enum class Group { kPlain, kShift, kCtrl, kAlt };

uint16_t FunctionKey(Group g, int n) {  // n 1-12
    static constexpr uint16_t kTen[] = {315, 340, 350, 360};
    static constexpr uint16_t kEleven[] = {389, 391, 393, 395};
    const int i = int(g);
    if (n >= 1 && n <= 10) return uint16_t(kTen[i] + n - 1);
    if (n == 11 || n == 12) return uint16_t(kEleven[i] + n - 11);
    return 0;
}

// F13-F16 and their shifted forms.
uint16_t HighFunctionKey(bool shift, int n) {  // n 13-16
    return uint16_t((shift ? 480 : 464) + n - 13);
}

// Editing keys.
constexpr uint16_t kHome = 327, kUp = 328, kPgUp = 329, kLeft = 331, kRight = 333, kEnd = 335, kDown = 336,
                   kPgDn = 337, kIns = 338, kDel = 339, kBackTab = 271;

}  // namespace

uint16_t ScoFunctionKey(uint8_t k) {
    if (k < '0' || k > '_') return 0;
    const int i = k - '0';
    return FunctionKey(Group(i / 12), i % 12 + 1);
}

uint16_t WyseKey(uint8_t k) {
    // "@"-"O" F1-F16, "`"-"o" Shift F1-F16; the editing keys take the
    // selectors the Wyse keyboard gives them.
    if (k >= '@' && k <= 'O') {
        const int n = k - '@' + 1;
        return n <= 12 ? FunctionKey(Group::kPlain, n) : HighFunctionKey(false, n);
    }
    if (k >= '`' && k <= 'o') {
        const int n = k - '`' + 1;
        return n <= 12 ? FunctionKey(Group::kShift, n) : HighFunctionKey(true, n);
    }
    switch (k) {
    case '*': return kHome;
    case '+': return kUp;
    case ',': return kDown;
    case '-': return kLeft;
    case '.': return kRight;
    case '/': return kEnd;
    case '0': return kPgUp;
    case '1': return kPgDn;
    case '2': return kIns;
    case '3': return kDel;
    case '4': return kBackTab;
    default: return 0;
    }
}

uint16_t Tv965Key(uint8_t k, bool fixedForm) {
    if (fixedForm) {
        // ESC 0: "@"-"K" F1-F12, "`"-"k" Shift F1-F12.
        if (k >= '@' && k <= 'K') return FunctionKey(Group::kPlain, k - '@' + 1);
        if (k >= '`' && k <= 'k') return FunctionKey(Group::kShift, k - '`' + 1);
        return 0;
    }
    // ESC |: "1"-"<" F1-F12, "Q"-"\" Shift F1-F12, then the editing keys.
    if (k >= '1' && k <= '<') return FunctionKey(Group::kPlain, k - '1' + 1);
    if (k >= 'Q' && k <= '\\') return FunctionKey(Group::kShift, k - 'Q' + 1);
    switch (k) {
    case 'a': return kUp;
    case 'b': return kDown;
    case 'c': return kLeft;
    case 'd': return kRight;
    case 'e': return kHome;
    case 'f': return kEnd;
    case 'g': return kPgUp;
    case 'h': return kPgDn;
    case 'i': return kIns;
    case 'j': return kDel;
    case 'k': return kBackTab;
    default: return 0;
    }
}

uint16_t C332Key(int n) {
    if (n < 1 || n > 40) return 0;
    return FunctionKey(Group((n - 1) / 10), (n - 1) % 10 + 1);
}

std::string ScoKeyText(std::span<const uint8_t> text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size()) {
            out += char(uint8_t(text[++i] - 32));
            continue;
        }
        out += char(text[i]);
    }
    return out;
}

std::string WyseKeyText(std::span<const uint8_t> text) {
    // The host layer is replayed as literal bytes, so a CR stays a CR (the
    // "|" of the user layer would be sent as "|").
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace qw::engine
