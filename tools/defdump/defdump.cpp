// defdump: lists the fields of a settings file.
//   defdump FILE         every field of FILE with its offset and value
//   defdump --defaults   the built-in defaults
//   defdump --new FILE   writes a settings file holding the defaults, as the
//                        program's first save would (FILE must not exist)
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "settings/settings_dump.h"
#include "settings/settings_file.h"

using namespace qw;

namespace {

int Usage() {
    platform::ConsoleWrite("usage: defdump FILE | defdump --defaults | defdump --new FILE\n");
    return 2;
}

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--defaults") {
        Print(settings::DumpRecord(settings::Defaults()));
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--new") {
        std::string path = platform::MakeAbsolute(argv[2]);
        if (platform::FileExists(path) || platform::DirectoryExists(path)) {
            platform::ConsoleWrite("defdump: " + path + " exists; not overwritten\n");
            return 1;
        }
        settings::SettingsState state;
        auto saved = settings::WriteSettingsFile(state, path);
        if (saved.status != settings::SaveStatus::Saved) {
            platform::ConsoleWrite("defdump: " + path + ": " + saved.message + "\n");
            return 1;
        }
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') return Usage();

    std::string path = argv[1];
    auto data = platform::ReadFile(path, settings::kRecordSize + 1);
    if (!data) {
        platform::ConsoleWrite("defdump: cannot read " + path + "\n");
        return 1;
    }
    if (!settings::LooksLikeSettingsFile(*data)) {
        platform::ConsoleWrite("defdump: " + path + " is not a settings file\n");
        return 1;
    }
    settings::Record rec = settings::Defaults();
    std::copy(data->begin(), data->end(), rec.begin());
    if (data->size() < settings::kRecordSize)
        Print("# " + std::to_string(data->size()) + " bytes; fields marked - are not in the file\n");
    Print(settings::DumpRecord(rec, data->size()));
    return 0;
}
