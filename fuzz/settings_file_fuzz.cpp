// A settings file of any content (a short one, a record of an older
// version, something else altogether) read as the start-up reads it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "settings/settings_file.h"

namespace {

// The file each input is written to, removed when the run ends.
struct InputFile {
    std::string path = "/tmp/qw-settings-fuzz-" + std::to_string(getpid()) + ".def";
    ~InputFile() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const InputFile input;
    const std::string& path = input.path;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    qw::settings::SettingsState state;
    qw::settings::Lookup where;
    where.readPath = path;
    where.savePath = path;
    where.state = qw::settings::FileState::Named;
    qw::settings::LoadSettings(state, where);
    return 0;
}
