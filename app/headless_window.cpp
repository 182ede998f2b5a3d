#include "app/headless_window.h"

#include <vector>

#include "platform/files.h"

namespace qw::core {

bool DumpGraphics(const display::GraphicsScreen& g, const std::string& path) {
    if (!g.shown) return false;
    const std::string ppm = display::GraphicsPpm(g);
    return platform::WriteFileAtomic(path, std::vector<uint8_t>(ppm.begin(), ppm.end()));
}

}  // namespace qw::core
