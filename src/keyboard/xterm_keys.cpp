#include "keyboard/xterm_keys.h"

#include <string>

namespace qw::keyboard {

namespace {

constexpr uint8_t ESC = 0x1B;

// The modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4. The key codes carry
// one modifier each (Ctrl with Shift reads as Alt, after the PC keyboard).
enum Modifier : uint8_t { kPlain = 1, kShift = 2, kAlt = 3, kCtrl = 5 };

// A key of the xterm forms: CSI number ; m final. A zero number with a
// letter final is the SS3/CSI cursor form (CSI 1 ; m X when modified).
struct XtermKey {
    KeyCode base;
    uint8_t number;  // the ~ key's number, 0 for a letter key
    char final;      // '~' or the letter
};

constexpr XtermKey kKeys[] = {
    {key::kUp, 0, 'A'},     {key::kDown, 0, 'B'},  {key::kRight, 0, 'C'},  {key::kLeft, 0, 'D'},
    {key::kHome, 0, 'H'},   {key::kEnd, 0, 'F'},   {key::kIns, 2, '~'},    {key::kDel, 3, '~'},
    {key::kPgUp, 5, '~'},   {key::kPgDn, 6, '~'},  {key::kF1, 0, 'P'},     {key::kF2, 0, 'Q'},
    {key::kF3, 0, 'R'},     {key::kF4, 0, 'S'},    {key::kF5, 15, '~'},    {key::kF6, 17, '~'},
    {key::kF6 + 1, 18, '~'}, {key::kF6 + 2, 19, '~'}, {key::kF9, 20, '~'}, {key::kF10, 21, '~'},
    {key::kF11, 23, '~'},   {key::kF12, 24, '~'},  {key::kF13, 25, '~'},   {key::kF13 + 1, 26, '~'},
    {key::kF13 + 2, 28, '~'}, {key::kF13 + 3, 29, '~'}, {key::kF13 + 4, 31, '~'},
    {key::kF13 + 5, 32, '~'}, {key::kF13 + 6, 33, '~'}, {key::kF13 + 7, 34, '~'},
};

struct Modified {
    KeyCode base;
    Modifier modifier;
};

// The base key and modifier of a code, or base 0 when it is none of the keys.
Modified Decompose(KeyCode code) {
    // Ctrl with the cursor and editing keys has the BIOS's scattered numbers.
    static constexpr std::pair<KeyCode, KeyCode> kCtrlKeys[] = {
        {key::kCtrlLeft, key::kLeft}, {key::kCtrlRight, key::kRight}, {key::kCtrlUp, key::kUp},
        {key::kCtrlDown, key::kDown}, {key::kCtrlHome, key::kHome},   {key::kCtrlEnd, key::kEnd},
        {key::kCtrlPgUp, key::kPgUp}, {key::kCtrlPgDn, key::kPgDn},   {key::kCtrlIns, key::kIns},
        {key::kCtrlDel, key::kDel},
    };
    for (const auto& [ctrl, base] : kCtrlKeys)
        if (code == ctrl) return {base, kCtrl};
    if (code >= key::kHome && code <= key::kDel) return {code, kPlain};
    if (code >= key::kShiftHome && code <= key::kShiftDel && code != key::kShiftF20)
        return {static_cast<KeyCode>(key::kHome + (code - key::kShiftHome)), kShift};
    if (code >= key::kAltHome && code <= key::kAltDel)
        return {static_cast<KeyCode>(key::kHome + (code - key::kAltHome)), kAlt};
    if (code >= key::kF1 && code <= key::kF10) return {code, kPlain};
    if (code >= key::kShiftF1 && code < key::kShiftF1 + 10)
        return {static_cast<KeyCode>(key::kF1 + (code - key::kShiftF1)), kShift};
    if (code >= key::kCtrlF1 && code < key::kCtrlF1 + 10)
        return {static_cast<KeyCode>(key::kF1 + (code - key::kCtrlF1)), kCtrl};
    if (code >= key::kAltF1 && code < key::kAltF1 + 10)
        return {static_cast<KeyCode>(key::kF1 + (code - key::kAltF1)), kAlt};
    switch (code) {
        case key::kF11: case key::kF12: return {code, kPlain};
        case key::kShiftF11: return {key::kF11, kShift};
        case key::kShiftF12: return {key::kF12, kShift};
        case key::kCtrlF11: return {key::kF11, kCtrl};
        case key::kCtrlF12: return {key::kF12, kCtrl};
        case key::kAltF11: return {key::kF11, kAlt};
        case key::kAltF12: return {key::kF12, kAlt};
        case key::kShiftF20: return {key::kF13 + 7, kShift};
        default: break;
    }
    if (code >= key::kF13 && code < key::kF13 + 8) return {code, kPlain};
    if (code >= key::kCtrlF13 && code < key::kCtrlF13 + 8)
        return {static_cast<KeyCode>(key::kF13 + (code - key::kCtrlF13)), kCtrl};
    if (code >= key::kShiftF13 && code < key::kShiftF13 + 7)
        return {static_cast<KeyCode>(key::kF13 + (code - key::kShiftF13)), kShift};
    return {0, kPlain};
}

std::vector<uint8_t> Csi(const std::string& body) {
    std::vector<uint8_t> out{ESC, '['};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Meta: the character of an Alt key code, after ESC.
std::optional<std::vector<uint8_t>> MetaSequence(KeyCode code, const KeyboardLayout& layout) {
    if (code == key::kAltBackspace) return std::vector<uint8_t>{ESC, 0x7F};
    if (code == key::kAltTab) return std::vector<uint8_t>{ESC, '\t'};
    const bool digitRow = code >= key::kAlt1 && code < key::kAlt1 + (kScanEquals - kScanDigit1 + 1);
    const bool letterBlock = code >= key::kScanBase + 0x10 && code <= key::kScanBase + 0x35;
    if (!digitRow && !letterBlock) return std::nullopt;
    const unsigned scan = ScanOfAltKey(code);
    const uint8_t c = scan < layout.chars.size() ? layout.chars[scan] : 0;
    if (c < 0x20 || c >= 0x7F) return std::nullopt;
    return std::vector<uint8_t>{ESC, c};
}

// The family's own codes for unmodified F11, F12, Shift-Tab and Delete.
std::optional<std::vector<uint8_t>> FamilyKey(KeyCode code, KeyForms forms) {
    using V = std::vector<uint8_t>;
    switch (forms) {
        case KeyForms::kSco:
            if (code == key::kF11) return V{ESC, '[', 'W'};
            if (code == key::kF12) return V{ESC, '[', 'X'};
            if (code == key::kDel) return V{0x7F};
            break;
        case KeyForms::kAt386:
            if (code == key::kF11) return V{ESC, 'O', 'Z'};
            if (code == key::kF12) return V{ESC, 'O', 'A'};
            if (code == key::kBackTab) return V{0x1D};
            if (code == key::kDel) return V{ESC, '[', 'P'};
            break;
        case KeyForms::kNative:
            if (code == key::kDel) return V{0x7F};
            break;
        case KeyForms::kLinux:
            if (code == key::kBackTab) return V{ESC, '\t'};
            break;
        default:
            break;
    }
    if (code == key::kBackTab) return Csi("Z");
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> XtermKeySequence(KeyCode code, KeyForms forms, bool meta,
                                                     const KeyboardLayout& layout) {
    if (forms == KeyForms::kNone) return std::nullopt;
    if (auto own = FamilyKey(code, forms)) return own;
    if (meta)
        if (auto seq = MetaSequence(code, layout)) return seq;
    const Modified m = Decompose(code);
    if (m.base == 0) return std::nullopt;
    for (const XtermKey& k : kKeys) {
        if (k.base != m.base) continue;
        const std::string mod = m.modifier == kPlain ? "" : ";" + std::to_string(m.modifier);
        if (k.final != '~') {
            if (m.modifier != kPlain) return Csi("1" + mod + k.final);
            // Unmodified cursor and PF keys: F1 .. F4 are SS3 P .. S, the
            // cursor keys the CSI form (the table's own rule sets SS3).
            if (k.final >= 'P') return std::vector<uint8_t>{ESC, 'O', static_cast<uint8_t>(k.final)};
            return Csi(std::string(1, k.final));
        }
        return Csi(std::to_string(k.number) + mod + "~");
    }
    return std::nullopt;
}

}  // namespace qw::keyboard
