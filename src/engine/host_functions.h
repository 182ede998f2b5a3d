#pragma once
#include <cstdint>
#include <span>

#include "engine/scanner.h"
#include "engine/tokens.h"

// Tokens whose work belongs to other parts of the program: passthrough and
// transparent printing, print screen, host commands, file-transfer starts,
// key programming, the auxiliary port, mouse reports, the graphics screen,
// soft fonts and sixel data, window titles, the bell. The interpreter hands
// them to one handler; the program installs its own, tests record them.

namespace qw::engine {

struct Interpreter;

class HostFunctions {
public:
    virtual ~HostFunctions() = default;
    // A token to perform. `m` carries its parameters; `text` is the text a
    // text row or continuation collected (key definitions, titles, status
    // requests), else empty. Handlers that read further host bytes themselves
    // take them from the interpreter's input.
    virtual void HostToken(Interpreter& in, Token token, const ScanMatch& m,
                           std::span<const uint8_t> text) {
        (void)in; (void)token; (void)m; (void)text;
    }
    // Data of a device control string that the interpreter consumes up to its
    // terminator (sixel images, soft character sets), piece by piece.
    virtual void ControlStringData(Interpreter& in, std::span<const uint8_t> data) {
        (void)in; (void)data;
    }
    // That string ended (its terminator, CAN or SUB, or an ESC that starts a sequence).
    virtual void ControlStringEnd(Interpreter& in) { (void)in; }
    // The bell: sound now (1) or at the next idle moment (2).
    virtual void Bell(Interpreter& in, int when) { (void)in; (void)when; }
};

// True for the tokens the interpreter passes to HostFunctions::HostToken.
bool IsHostFunctionToken(Token t);

}  // namespace qw::engine
