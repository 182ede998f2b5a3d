// Sixel data as the host sends it to the graphics screen, then painted.
#include <cstddef>
#include <cstdint>

#include "display/graphics_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One screen for every input, as the window keeps one: its registers
    // carry over from picture to picture. Each picture starts at the top
    // left corner on what the last one left: blacking the whole image for
    // every input would cost more than decoding it.
    static qw::display::GraphicsScreen g;
    if (!g.shown) qw::display::EnterGraphics(g);
    qw::display::HomeGraphics(g);
    for (size_t i = 0; i < size; ++i) qw::display::SixelByte(g, data[i]);
    qw::display::EndSixel(g);
    qw::display::GraphicsPixel(g, 0, 0);
    return 0;
}
