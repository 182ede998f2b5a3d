#pragma once
#include <string>
#include <vector>

#include "core/program.h"

namespace qw::core {

// Real files, as the first pass asks about them.
struct DiskFiles final : FileProbe {
    bool Exists(const std::string& path) const override;
};

// Reads the whole command line (arguments without the program path) into
// startup options: the key-and-value form, then both passes.
StartupOptions ReadCommandLine(const std::vector<std::string>& args, const FileProbe& files,
                               const std::string& programDir);

// Writes the screen: one line per row, trailing blanks removed, then
// "cursor ROW COL".
bool DumpScreen(const ScreenPort& screen, const std::string& path);

}  // namespace qw::core
