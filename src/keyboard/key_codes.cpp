#include "keyboard/key_codes.h"

#include <cctype>
#include "text/hex.h"

namespace qw::keyboard {

namespace {

struct NamedKey {
    KeyCode code;
    const char* name;
};

// The names that no numbering rule produces, tried before the keypad family
// names (so 446 is sf20, not sa+; 492 is nBlk).
constexpr NamedKey kNamedTable[] = {
    {key::kBackspace, "Bs"},  {key::kShiftBackspace, "sBs"}, {key::kCtrlBackspace, "^Bs"},
    {key::kAltBackspace, "aBs"}, {key::kTab, "Tab"},         {key::kBackTab, "Btab"},
    {key::kCtrlTab, "^Tab"},  {key::kAltTab, "aTab"},        {key::kCtrlDel, "^Del"},
    {key::kF11, "f11"},       {key::kF12, "f12"},            {key::kShiftF11, "sf11"},
    {key::kShiftF12, "sf12"}, {key::kCtrlF11, "^f11"},       {key::kCtrlF12, "^f12"},
    {key::kAltF11, "af11"},   {key::kAltF12, "af12"},        {key::kHome, "Home"},
    {key::kUp, "Up"},         {key::kPgUp, "PgUp"},          {key::kLeft, "Left"},
    {key::kRight, "Rt"},      {key::kEnd, "End"},            {key::kDown, "Down"},
    {key::kPgDn, "PgDn"},     {key::kIns, "Ins"},            {key::kDel, "Del"},
    {key::kCtrlLeft, "^Lt"},  {key::kCtrlRight, "^Rt"},      {key::kCtrlEnd, "^End"},
    {key::kCtrlPgDn, "^Pdn"}, {key::kCtrlHome, "^Hom"},      {key::kCtrlPgUp, "^Pup"},
    {key::kCtrlUp, "^Up"},    {key::kCtrlDown, "^Dn"},       {key::kCtrlIns, "^Ins"},
    {key::kKeypadBegin, "nBlk"}, {key::kNumLock, "nLok"},    {key::kCtrlEnter, "^Ent"},
    {key::kShiftF20, "sf20"},
};

constexpr NamedKey kFixedNames[] = {
    {key::kCtrlKeypadMinus, "^nm-"}, {key::kCtrlKeypadPoint, "^nm."}, {key::kCtrlKeypadPlus, "^nm+"},
    {key::kCtrlKeypadSlash, "^nm/"}, {key::kCtrlKeypadStar, "^nm*"},  {key::kAltKeypadSlash, "an/"},
    {key::kAltKeypadEnter, "anEn"},  {key::kShiftEsc, "sEsc"},        {key::kKeypadEnter, "nEnt"},
    {key::kPadEnter, "pEnt"},
};

// Function-key ranges: prefix, first number, last number, first code.
struct FunctionRange {
    const char* prefix;
    int first, last;
    KeyCode base;
};
constexpr FunctionRange kFunctionRanges[] = {
    {"f", 1, 10, key::kF1},       {"sf", 1, 10, key::kShiftF1},   {"^f", 1, 10, key::kCtrlF1},
    {"f", 13, 20, key::kF13},     {"sf", 13, 19, key::kShiftF13}, {"^f", 13, 20, key::kCtrlF13},
    {"af", 1, 10, key::kAltF1},
};

// The 13 keypad positions Home .. Del, in the order of codes kHome + 0 .. 12.
constexpr int kKeypadKeys = 13;
constexpr const char* kKeypadShort[kKeypadKeys] = {"Hom", "Up",  "PUp", "a-",  "Lft", "",   "Rit",
                                          "a+",  "End", "Dwn", "PDn", "Ins", "Del"};
struct KeypadFamily {
    char prefix;
    KeyCode base;
};
constexpr KeypadFamily kKeypadFamilies[] = {{'a', key::kAltHome}, {'s', key::kShiftHome}, {'n', key::kKeypadHome}};

// The num and pad operator keys: base + one of * + , - . / (in code order).
bool IsOperatorKey(KeyCode code, KeyCode base) { return code >= base + '*' && code <= base + '/'; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsAltLetterCode(KeyCode code) {
    // Scan codes 0x10-0x1B (Q .. ]), 0x1E-0x29 (A .. `), 0x2B-0x35 (\ .. /), the digit row.
    const auto in = [code](unsigned first, unsigned last) {
        return code >= AltKeyCode(first) && code <= AltKeyCode(last);
    };
    return in(0x10, 0x1B) || in(0x1E, 0x29) || in(0x2B, 0x35) || in(kScanDigit1, kScanEquals);
}

std::string Hex(unsigned value, int digits) {
    std::string out(digits, '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[i] = text::kHexDigits[value & 15];
    return out;
}

constexpr std::array<KeyCode, kOrderedKeyCount> kOrdered = {
    315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 389, 390, 464, 465, 466, 467, 468, 469,
    470, 471, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 391, 392, 480, 481, 482, 483,
    484, 485, 486, 446, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359, 393, 394, 472, 473,
    474, 475, 476, 477, 478, 479, 360, 361, 362, 363, 364, 365, 366, 367, 368, 369, 395, 396,
    338, 327, 329, 339, 335, 337, 450, 439, 441, 451, 447, 449, 402, 375, 388, 403, 373, 374,
    418, 407, 409, 419, 415, 417, 264, 437, 438, 270, 271, 404, 421, 328, 336, 331, 333, 440,
    448, 443, 445, 397, 401, 371, 372, 408, 416, 411, 413, 452, 423, 463, 458, 461, 459, 462,
    429, 506, 501, 504, 502, 500, 487, 488, 489, 491, 492, 493, 495, 496, 497, 498, 499, 398,
    399, 400, 405, 406, 420, 285,
};

}  // namespace

const KeyboardLayout& UsLayout() {
    static const KeyboardLayout layout = [] {
        KeyboardLayout l;
        const char* rows[][2] = {
            {"\x02", "1234567890-="}, {"\x10", "qwertyuiop[]"},
            {"\x1e", "asdfghjkl;'`"}, {"\x2b", "\\zxcvbnm,./"},
        };
        for (auto& r : rows) {
            unsigned scan = static_cast<unsigned char>(r[0][0]);
            for (const char* p = r[1]; *p; ++p) l.chars[scan++] = static_cast<uint8_t>(*p);
        }
        return l;
    }();
    return layout;
}

std::string NameOf(KeyCode code, const KeyboardLayout& layout) {
    for (const auto& r : kFunctionRanges)
        if (code >= r.base && code <= r.base + (r.last - r.first))
            return std::string(r.prefix) + std::to_string(r.first + (code - r.base));
    for (const auto& n : kNamedTable)
        if (n.code == code) return n.name;
    if ((code >= 1 && code <= 26) || (code >= 28 && code <= 31))
        return std::string{'^', static_cast<char>(code + 64)};
    if (code == key::kEsc) return "Esc";
    if (code == key::kNul) return "00";
    if (IsAltLetterCode(code)) {
        const unsigned scan = ScanOfAltKey(code);
        if (scan < layout.chars.size() && layout.chars[scan] != 0)
            return std::string("alt") + static_cast<char>(layout.chars[scan]);
    }
    for (const auto& f : kKeypadFamilies)
        if (code >= f.base && code < f.base + kKeypadKeys)
            return std::string(1, f.prefix) + kKeypadShort[code - f.base];
    for (const auto& n : kFixedNames)
        if (n.code == code) return n.name;
    if (IsOperatorKey(code, key::kNumOperatorBase)) return std::string("num") + char(code - key::kNumOperatorBase);
    if (IsOperatorKey(code, key::kPadOperatorBase)) return std::string("pad") + char(code - key::kPadOperatorBase);
    return code < key::kScanBase ? Hex(code, 2) : Hex(code >> 8, 2) + Hex(code & 0xFF, 2);
}

KeyCode CodeOf(std::string_view name, const KeyboardLayout& layout) {
    if (name.empty()) return 0;
    // 1. Function-key ranges: the part up to the first F names the range.
    if (size_t f = name.find_first_of("fF"); f != std::string_view::npos) {
        const std::string_view prefix = name.substr(0, f + 1), digits = name.substr(f + 1);
        bool numeric = !digits.empty() && digits.size() <= 2;
        int n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') numeric = false;
            n = n * 10 + (c - '0');
        }
        if (numeric)
            for (const auto& r : kFunctionRanges)
                if (EqualNoCase(prefix, r.prefix) && n >= r.first && n <= r.last)
                    return static_cast<KeyCode>(r.base + (n - r.first));
    }
    // 2. The named table.
    for (const auto& n : kNamedTable)
        if (EqualNoCase(name, n.name)) return n.code;
    // 3. Keypad families.
    for (const auto& f : kKeypadFamilies)
        if (std::tolower(static_cast<unsigned char>(name[0])) == f.prefix)
            for (int i = 0; i < kKeypadKeys; ++i)
                if (EqualNoCase(name.substr(1), kKeypadShort[i]))
                    return static_cast<KeyCode>(f.base + i);
    // 4. Alt + the character on a scan code of the layout.
    if (name.size() == 4 && EqualNoCase(name.substr(0, 3), "alt")) {
        const int c = std::tolower(static_cast<unsigned char>(name[3]));
        for (unsigned scan = 0; scan < layout.chars.size(); ++scan) {
            if (layout.chars[scan] == 0 || std::tolower(layout.chars[scan]) != c) continue;
            const KeyCode code = AltKeyCode(scan);
            if (IsAltLetterCode(code)) return code;
        }
    }
    // 5. ^ and a character from A to _.
    if (name.size() == 2 && name[0] == '^') {
        const int c = std::toupper(static_cast<unsigned char>(name[1]));
        if (c >= 'A' && c <= '_') return static_cast<KeyCode>(c - 64);
    }
    // 6. num and pad operator keys.
    if (name.size() == 4 && name[3] >= '*' && name[3] <= '/') {
        if (EqualNoCase(name.substr(0, 3), "num")) return static_cast<KeyCode>(key::kNumOperatorBase + name[3]);
        if (EqualNoCase(name.substr(0, 3), "pad")) return static_cast<KeyCode>(key::kPadOperatorBase + name[3]);
    }
    // 7. Fixed names.
    for (const auto& n : kFixedNames)
        if (EqualNoCase(name, n.name)) return n.code;
    if (EqualNoCase(name, "Esc")) return key::kEsc;
    if (name == "00") return key::kNul;
    return 0;
}

KeyCode Normalize(KeyCode code) {
    if (IsOperatorKey(code, key::kNumOperatorBase)) return static_cast<KeyCode>(code - key::kNumOperatorBase);
    if (code == key::kKeypadEnter || code == key::kPadEnter) return key::kReturn;
    if (code >= key::kKeypadHome && code < key::kKeypadHome + kKeypadKeys)
        return static_cast<KeyCode>(key::kHome + (code - key::kKeypadHome));
    if (IsOperatorKey(code, key::kPadOperatorBase)) return static_cast<KeyCode>(code - key::kPadOperatorBase);
    return code;
}

bool IsFunctionKey(KeyCode base, KeyCode key) {
    if (key == base) return true;
    if (base >= key::kF1 && base <= key::kF10) {
        const int n = base - key::kF1;
        return key == key::kShiftF1 + n || key == key::kCtrlF1 + n || key == key::kAltF1 + n;
    }
    if (base == key::kF11) return key == key::kShiftF11 || key == key::kCtrlF11;
    if (base == key::kF12) return key == key::kShiftF12 || key == key::kCtrlF12;
    return false;
}

const std::array<KeyCode, kOrderedKeyCount>& OrderedKeys() { return kOrdered; }

int OrderedKeyIndex(KeyCode code) {
    for (size_t i = 0; i < kOrdered.size(); ++i)
        if (kOrdered[i] == code) return static_cast<int>(i);
    return -1;
}

}  // namespace qw::keyboard
