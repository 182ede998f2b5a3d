#pragma once
// The window port of a run without a window, with the host's graphics
// screen kept in memory so that the run can write it out at its end.
#include <string>

#include "core/windowless_port.h"
#include "display/graphics_screen.h"

namespace qw::core {

class HeadlessWindow final : public core::WindowlessPort {
public:
    using WindowlessPort::WindowlessPort;
    void EnterGraphics() override { display::EnterGraphics(graphics_); }
    void LeaveGraphics() override { display::LeaveGraphics(graphics_); }
    void ClearGraphics() override { display::ClearGraphics(graphics_); }
    void HomeGraphics() override { display::HomeGraphics(graphics_); }
    void SixelData(uint8_t b) override { display::SixelByte(graphics_, b); }
    void EndSixel() override { display::EndSixel(graphics_); }

    const display::GraphicsScreen& Graphics() const { return graphics_; }

private:
    display::GraphicsScreen graphics_;
};

// Writes the graphics screen's image as a binary PPM; false when it is not
// shown or the file cannot be written.
bool DumpGraphics(const display::GraphicsScreen& g, const std::string& path);

}  // namespace qw::core
