#include "command/output_file.h"

#include "platform/files.h"

namespace qw::command {

bool OutputFile::Open(const std::string& path, Mode mode, int& error) {
    const platform::OutputMode how = mode == Mode::kCreate    ? platform::OutputMode::kCreate
                                     : mode == Mode::kReplace ? platform::OutputMode::kReplace
                                                              : platform::OutputMode::kAppend;
    std::FILE* f = platform::OpenRegularFileForWriting(path, how, error);
    if (!f) return false;
    file_.reset(f);
    path_ = path;
    return true;
}

void OutputFile::OpenPrinter(std::function<bool(std::string_view)> print) {
    file_.reset();
    printer_ = std::move(print);
    path_ = "WPRN";
}

bool OutputFile::Write(std::string_view bytes) {
    if (printer_) return printer_(bytes);
    return file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size();
}

bool OutputFile::Close() {
    printer_ = nullptr;
    if (!file_) return true;
    const bool ok = std::fclose(file_.release()) == 0;
    return ok;
}

}  // namespace qw::command
