#pragma once
// Soft characters: glyphs the host loads as sixel data (the down-line-load
// sequence). The screen holds soft character c as U+E700 + c.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/canvas.h"

namespace qw::display {

struct SoftCharacters {
    std::array<MonoBitmap, 128> glyphs;  // invalid bitmap = not loaded
    std::string designator;
    void EraseAll();
};

// Reads one load: Begin with the sequence's numeric parameters, then Feed the
// bytes that follow on the connection until Feed returns false. The byte that
// ended the load (ESC or 0x9C) is not consumed: the interpreter finishes the
// sequence with it. Glyphs are stored as their data arrives, so a load cut
// short (a lost connection, a string ended early) keeps what it received.
class SoftCharLoader {
public:
    void Begin(SoftCharacters& target, const std::vector<int>& params);
    // Returns false when `byte` ends the load and must go back to the interpreter.
    bool Feed(uint8_t byte);
    void End() { target_ = nullptr; }
    bool Active() const { return target_ != nullptr; }
    int GlyphWidth() const { return width_; }
    int GlyphHeight() const { return height_; }

private:
    SoftCharacters* target_ = nullptr;
    int code_ = 0, width_ = 7, height_ = 10;
    bool inDesignator_ = true;
    int designatorLength_ = 0;
    int band_ = 0, column_ = 0;
    bool started_ = false;  // the glyph for code_ has received data
};

}  // namespace qw::display
