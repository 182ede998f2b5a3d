#pragma once
// The graphics screen: a 640 x 480 image the host draws on in sixel data,
// shown in the window instead of the text while it exists.
#include <array>
#include <cstdint>
#include <string>

#include "display/canvas.h"

namespace qw::display {

constexpr int kGraphicsWidth = 640;
constexpr int kGraphicsHeight = 480;
// Today's encoders send up to 256 colours; a sixel picture names its
// registers by number, so fewer would draw their pictures in wrong colours.
constexpr int kColourRegisters = 256;
constexpr std::size_t kMaxSixelCommand = 30;

struct GraphicsScreen {
    bool shown = false;
    Picture image;                // kGraphicsWidth x kGraphicsHeight while shown, else empty
    int x = 0;                    // pixel column
    int y = 0;                    // top pixel row of the current six-row band
    // The registers and the current colour keep their values between images.
    std::array<Rgb, kColourRegisters> registers{};
    int current = 0;
    std::string command;          // an unfinished "#", "!" or "\"" command
    uint64_t changes = 0;         // counts what the window has to show again
};

// Shows the graphics screen with a black image and the position at (0, 0).
void EnterGraphics(GraphicsScreen& g);
// Releases the image; the window shows the text again.
void LeaveGraphics(GraphicsScreen& g);
// Blacks the image and puts the position back to (0, 0).
void ClearGraphics(GraphicsScreen& g);
void HomeGraphics(GraphicsScreen& g);

// One byte of sixel data. Bytes that start no command are ignored; a byte
// that cannot continue a command ends it and is then taken for itself.
void SixelByte(GraphicsScreen& g, uint8_t b);
// The sixel data ended (the string terminator): a colour command still
// waiting for its end is carried out, any other unfinished one dropped.
void EndSixel(GraphicsScreen& g);

// The window's painting while the graphics screen is shown: black, and the
// image 1:1 at the top-left corner of the client area.
void PaintGraphics(const GraphicsScreen& g, Canvas& canvas, const Rect& update);

// The pixel at (x, y); black outside the image or without one.
Rgb GraphicsPixel(const GraphicsScreen& g, int x, int y);
// The image as a binary PPM (P6) file.
std::string GraphicsPpm(const GraphicsScreen& g);

}  // namespace qw::display
