#pragma once
// A scratch folder laid out like a user's machine: a working directory with
// a parent, the user's configuration folder and the program's folders.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "settings/settings_record.h"

namespace qw::settings::testing {

struct ScratchDirs {
    ScratchDirs() {
        char tmpl[] = "/tmp/qw-settings-XXXXXX";
        root = mkdtemp(tmpl);
        for (const char* d : {"parent/work", "config/quillwin", "opt/bin", "opt/share/quillwin"})
            std::filesystem::create_directories(root + "/" + d);
        work = root + "/parent/work";
        dirs.configDir = root + "/config/quillwin";
        dirs.programDir = root + "/opt/bin";
        dirs.shareDir = root + "/opt/bin/../share/quillwin";
        dirs.desktopDir = root + "/Desktop";
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(work);
    }
    ~ScratchDirs() {
        std::filesystem::current_path(oldCwd);
        std::filesystem::remove_all(root);
    }
    std::string root, work;
    platform::ProgramDirs dirs;
    std::filesystem::path oldCwd;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    auto data = platform::ReadFile(path);
    return data ? *data : std::vector<uint8_t>{};
}

inline std::vector<uint8_t> ToBytes(const Record& r, std::size_t n = kRecordSize) {
    return std::vector<uint8_t>(r.begin(), r.begin() + long(n));
}

}  // namespace qw::settings::testing
