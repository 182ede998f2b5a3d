#pragma once
// The one output file of the commands (OPENO, OPENE, KEEP, WRITE, CLOSEO):
// written as the commands go, so a script that stops half-way leaves what
// it wrote.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qw::command {

class OutputFile {
public:
    enum class Mode { kCreate, kReplace, kAppend };
    // Opens `path`; kCreate refuses an existing name (EEXIST in `error`),
    // kAppend adds to an existing file (or makes it). False with errno in
    // `error` when the file cannot be opened.
    bool Open(const std::string& path, Mode mode, int& error);
    // The printer ("WPRN") as the output file: what is written goes to `print`.
    void OpenPrinter(std::function<bool(std::string_view)> print);
    bool IsOpen() const { return bool(file_) || bool(printer_); }
    const std::string& Path() const { return path_; }
    bool Write(std::string_view bytes);
    // Closes the file; false when its last bytes could not be written.
    bool Close();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::function<bool(std::string_view)> printer_;
    std::string path_;
};

}  // namespace qw::command
