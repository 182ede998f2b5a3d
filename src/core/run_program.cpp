#include "core/run_program.h"

#include "platform/files.h"

namespace qw::core {

bool DiskFiles::Exists(const std::string& path) const {
    return platform::FindFile(path).has_value();
}

StartupOptions ReadCommandLine(const std::vector<std::string>& args, const FileProbe& files,
                               const std::string& programDir) {
    StartupOptions o;
    ParseKeyValueForm(RawCommandLine(args), o);
    ParseArgumentsFirstPass(args, files, programDir, o);
    ParseArgumentsSecondPass(args, o);
    return o;
}

bool DumpScreen(const ScreenPort& screen, const std::string& path) {
    std::string text;
    for (int r = 1; r <= screen.Rows(); ++r) text += screen.RowText(r) + "\n";
    text += "cursor " + std::to_string(screen.CursorRow()) + " " + std::to_string(screen.CursorCol()) + "\n";
    return platform::WriteFileAtomic(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace qw::core
