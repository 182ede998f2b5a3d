#include "command/host_files.h"

#include "platform/files.h"

namespace qw::command {
namespace {

constexpr std::size_t kMaxName = 255;

bool IsDeviceName(std::string_view part) {
    // The names the program (and the system it came from) takes for devices,
    // with or without an extension: PRN or LPT1 open a printer, COM1 a line.
    std::string base;
    for (char c : part.substr(0, part.find('.'))) base += char(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (std::string_view d : {"CON", "PRN", "AUX", "NUL", "CLOCK$"})
        if (base == d) return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '0' &&
           base[3] <= '9';
}

// Why the parts of a relative name cannot be a host's file, or "".
std::string PartsProblem(std::string_view name) {
    std::string_view rest = name;
    for (;;) {
        const std::size_t cut = rest.find('/');
        const std::string_view part = rest.substr(0, cut);
        if (part == "..") return "outside the download folder";
        if (part.empty()) return "not a plain name";
        if (part[0] == '.') return "a hidden name";
        if (IsDeviceName(part)) return "a device name";
        for (unsigned char c : part)
            if (c < 32 || c == 127 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
                return "not a plain name";
        if (cut == std::string_view::npos) return {};
        rest = rest.substr(cut + 1);
    }
}

// "C:..." names a drive of the system the host may think it is talking to.
bool DriveName(const std::string& n) { return n.size() >= 2 && n[1] == ':'; }

HostPath Refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

}  // namespace

HostPath HostFileToWrite(const HostFolders& folders, std::string_view given) {
    if (folders.download.empty()) return Refused("no download folder");
    const std::string name = platform::NormalizeSeparators(given);
    if (name.empty() || name.size() > kMaxName) return Refused("not a plain name");
    if (name[0] == '/' || DriveName(name)) return Refused("outside the download folder");
    if (std::string problem = PartsProblem(name); !problem.empty()) return Refused(problem);
    // Made when first needed: nothing of the user's can be in a new folder.
    if (!platform::DirectoryExists(folders.download)) platform::MakeDirectories(folders.download);
    const platform::InsidePath inside = platform::ResolveInside(folders.download, name);
    switch (inside.problem) {
        case platform::InsideProblem::kNone: break;
        case platform::InsideProblem::kNoFolder: return Refused("no download folder");
        case platform::InsideProblem::kLinkOut: return Refused("a link leading out of the download folder");
        case platform::InsideProblem::kNotAFile: return Refused("not a plain file");
    }
    const std::string folder = platform::DirName(inside.path);
    if (!folders.home.empty() && platform::SameFolder(folder, folders.home)) return Refused("the home folder");
    if (!folders.config.empty() &&
        platform::IsWithin(folder, platform::RealPath(folders.config).value_or(folders.config)))
        return Refused("the configuration folder");
    return {inside.path, {}};
}

HostPath HostFileToRead(const HostFolders& folders, std::string_view given) {
    const std::string name = platform::NormalizeSeparators(given);
    if (name.empty() || name.size() > kMaxName || name.find('\0') != std::string::npos || DriveName(name))
        return Refused("not a plain name");
    const bool absolute = name[0] == '/';
    if (!absolute && folders.download.empty()) return Refused("no download folder");
    const std::string path = absolute ? name : platform::JoinPath(folders.download, name);
    // FindFile takes regular files only: no device or pipe is read.
    const std::optional<std::string> found = platform::FindFile(path);
    const std::optional<std::string> real = found ? platform::RealPath(*found) : std::nullopt;
    if (!real || !platform::FileExists(*real)) return Refused("no such file");
    return {real, {}};
}

}  // namespace qw::command
