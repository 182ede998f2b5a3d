#pragma once
// The VT220 terminal type's default keys, as the emulation describes them to
// the keyboard; shared by the keyboard's unit and end-to-end tests.
#include <initializer_list>
#include <span>

#include "keyboard/host_sequence.h"

namespace qw::keyboard::testing {

inline KeySequence Seq(KeyCode code, std::initializer_list<uint8_t> bytes) {
    KeySequence s;
    s.code = code;
    for (uint8_t b : bytes) s.bytes[s.length++] = b;
    return s;
}

inline std::span<const KeySequence> Vt220Keys() {
    constexpr uint8_t E = 0x1B;
    static const KeySequence keys[] = {
        Seq(key::kHome, {E, '[', '1', '~'}), Seq(key::kUp, {E, 'O', 'A'}),
        Seq(key::kDown, {E, 'O', 'B'}),      Seq(key::kRight, {E, 'O', 'C'}),
        Seq(key::kLeft, {E, 'O', 'D'}),      Seq(key::kEnd, {E, '[', '4', '~'}),
        Seq(key::kDel, {0x7F}),              Seq(key::kPgUp, {E, '[', '5', '~'}),
        Seq(key::kPgDn, {E, '[', '6', '~'}), Seq(key::kIns, {E, '[', '2', '~'}),
        Seq(315, {E, 'O', 'P'}),             Seq(316, {E, 'O', 'Q'}),
        Seq(317, {E, 'O', 'R'}),             Seq(318, {E, 'O', 'S'}),
        Seq(319, {E, 'O', 'T'}),             Seq(320, {E, '[', '1', '7', '~'}),
        Seq(321, {E, '[', '1', '8', '~'}),   Seq(322, {E, '[', '1', '9', '~'}),
        Seq(323, {E, '[', '2', '0', '~'}),   Seq(324, {E, '[', '2', '1', '~'}),
    };
    return keys;
}

}  // namespace qw::keyboard::testing
