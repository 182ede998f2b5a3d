// A settings file of any content (a short one, a record of an older
// version, something else altogether) read as the start-up reads it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/settings_file.h"

namespace {

// The file each input is written to: one in memory, named by its
// descriptor, as a file on disk would cost a flush for every input.
struct InputFile {
    int fd = memfd_create("qw-settings-fuzz", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    ~InputFile() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const InputFile input;
    if (input.fd < 0 || ftruncate(input.fd, 0) != 0) return 0;
    if (size > 0 && pwrite(input.fd, data, size, 0) != ssize_t(size)) return 0;
    qw::settings::SettingsState state;
    qw::settings::Lookup where;
    where.readPath = input.path;
    where.savePath = input.path;
    where.state = qw::settings::FileState::Named;
    qw::settings::LoadSettings(state, where);
    return 0;
}
