#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <strings.h>

namespace qw::platform {
namespace {


std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

// A folder of the user-dirs file ("DOWNLOAD", "DESKTOP"), as the desktop
// writes it; the environment variable wins; `fallback` when neither names
// an existing folder.
std::string XdgUserDir(const std::string& kind, const std::string& home,
                       const std::string& configHome, const std::string& fallback) {
    std::string key = "XDG_" + kind + "_DIR";
    if (const char* v = getenv(key.c_str()); v && *v) return v;
    auto text = ReadFile(JoinPath(configHome, "user-dirs.dirs"));
    if (text) {
        std::string s(text->begin(), text->end());
        auto pos = s.find(key + "=\"");
        if (pos != std::string::npos) {
            pos += key.size() + 2;
            auto end = s.find('"', pos);
            if (end != std::string::npos) {
                std::string dir = s.substr(pos, end - pos);
                if (dir.rfind("$HOME", 0) == 0) dir = home + dir.substr(5);
                if (DirectoryExists(dir)) return dir;
            }
        }
    }
    return fallback;
}

// The file a symbolic link leads to (the link itself stays), else the path.
std::string FollowLink(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (auto target = RealPath(path)) return *target;
    }
    return path;
}

// Something other than a regular file is never replaced by a saved one.
bool HoldsOtherThanAFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string WithoutTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

ProgramDirs DiscoverProgramDirs(const char* argv0) {
    ProgramDirs d;
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe;
    if (n > 0) {
        exe.assign(buf, size_t(n));
    } else if (argv0 && *argv0) {
        exe = MakeAbsolute(argv0);
    }
    d.programDir = exe.empty() ? CurrentDirectory() : DirName(exe);
    d.shareDir = JoinPath(d.programDir, "../share/quillwin");
    std::string home = EnvOr("HOME", "/tmp");
    std::string configHome = EnvOr("XDG_CONFIG_HOME", JoinPath(home, ".config"));
    d.configDir = JoinPath(configHome, "quillwin");
    d.homeDir = home;
    // The desktop names the home folder for a folder the user turned off;
    // files from hosts never land among the user's own.
    const std::string downloads = JoinPath(home, "Downloads");
    d.downloadDir = XdgUserDir("DOWNLOAD", home, configHome, downloads);
    if (SameFolder(d.downloadDir, home)) d.downloadDir = downloads;
    d.desktopDir = XdgUserDir("DESKTOP", home, configHome, JoinPath(home, "Desktop"));
    return d;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
}

std::string CurrentDirectory() {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) return buf;
    return ".";
}

std::string DirName(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NormalizeSeparators(std::string_view path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string n = NormalizeSeparators(name);
    if (!n.empty() && n[0] == '/') return n;
    if (dir.empty()) return n;
    std::string d(dir);
    if (d.back() != '/') d += '/';
    return d + n;
}

std::string MakeAbsolute(const std::string& path) {
    std::string p = NormalizeSeparators(path);
    if (!p.empty() && p[0] == '/') return p;
    return JoinPath(CurrentDirectory(), p);
}

std::optional<std::string> FindFile(const std::string& path) {
    std::string p = NormalizeSeparators(path);
    if (FileExists(p)) return p;
    std::string dir = DirName(p);
    auto slash = p.find_last_of('/');
    std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    if (base.empty()) return std::nullopt;
    DIR* dp = opendir(dir.c_str());
    if (!dp) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = readdir(dp)) {
        if (strcasecmp(e->d_name, base.c_str()) == 0) {
            std::string candidate = slash == std::string::npos ? std::string(e->d_name)
                                                               : JoinPath(dir, e->d_name);
            if (FileExists(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    closedir(dp);
    return found;
}

std::optional<std::string> RealPath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string out = real;
    free(real);
    return out;
}

bool SameFolder(const std::string& a, const std::string& b) {
    auto ra = RealPath(a), rb = RealPath(b);
    if (ra && rb) return *ra == *rb;
    return WithoutTrailingSlashes(a) == WithoutTrailingSlashes(b);
}

bool IsWithin(const std::string& path, const std::string& dir) {
    if (path == dir) return true;
    const std::string prefix = dir == "/" ? dir : dir + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

InsidePath ResolveInside(const std::string& dir, const std::string& relative) {
    InsidePath r;
    auto base = RealPath(dir);
    if (!base || !DirectoryExists(*base)) {
        r.problem = InsideProblem::kNoFolder;
        return r;
    }
    std::string at = *base;
    size_t i = 0;
    bool missing = false;  // a name on the way is not there: neither is anything past it
    while (i <= relative.size()) {
        size_t slash = relative.find('/', i);
        if (slash == std::string::npos) slash = relative.size();
        const std::string part = relative.substr(i, slash - i);
        i = slash + 1;
        if (part.empty() || part == "." || part == "..") {
            r.problem = InsideProblem::kLinkOut;
            return r;
        }
        at = JoinPath(at, part);
        if (missing) continue;
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0) {
            missing = true;
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            auto target = RealPath(at);
            if (!target || !IsWithin(*target, *base)) {
                r.problem = InsideProblem::kLinkOut;
                return r;
            }
            at = *target;
        }
    }
    struct stat st {};
    if (!missing && (stat(at.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) r.problem = InsideProblem::kNotAFile;
    r.path = at;
    return r;
}

std::vector<std::string> ListFiles(const std::string& dir, std::string_view suffix) {
    std::vector<std::string> names;
    DIR* dp = opendir(dir.empty() ? "." : dir.c_str());
    if (!dp) return names;
    while (dirent* e = readdir(dp)) {
        std::string name = e->d_name;
        if (name.size() < suffix.size()) continue;
        if (strcasecmp(name.c_str() + name.size() - suffix.size(), std::string(suffix).c_str()) != 0)
            continue;
        if (FileExists(JoinPath(dir.empty() ? "." : dir, name))) names.push_back(name);
    }
    closedir(dp);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<DirectoryEntry> ListDirectory(const std::string& dir) {
    std::vector<DirectoryEntry> out;
    const std::string at = dir.empty() ? "." : dir;
    DIR* dp = opendir(at.c_str());
    if (!dp) return out;
    while (dirent* e = readdir(dp)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        out.push_back({name, DirectoryExists(JoinPath(at, name))});
    }
    closedir(dp);
    std::sort(out.begin(), out.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return out;
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
    return ReadFile(path, SIZE_MAX);
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, std::size_t limit) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    while (data.size() < limit) {
        ssize_t n = read(fd, buf, std::min(sizeof buf, limit - data.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            close(fd);
            errno = err;
            return std::nullopt;
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    close(fd);
    return data;
}

bool WriteFileAtomic(const std::string& given, const std::vector<uint8_t>& data, unsigned mode) {
    StagedFile file;
    if (!file.Open(given, mode)) return false;
    if (!file.Append(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))) {
        file.Discard();
        return false;
    }
    return file.Finish();
}

bool StagedFile::Open(const std::string& given, unsigned mode) {
    Finish();
    std::string path = FollowLink(given);
    if (path.empty() || HoldsOtherThanAFile(path)) return false;
    std::string temp = path + ".tmpXXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    fchmod(fd, mode_t(mode & 07777));
    fd_ = fd;
    path_ = std::move(path);
    temp_ = std::move(temp);
    size_ = 0;
    return true;
}

bool StagedFile::Append(std::string_view bytes) {
    if (fd_ < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Part of a piece is no piece: the file ends where the last one did.
            if (ftruncate(fd_, off_t(size_)) != 0 || lseek(fd_, off_t(size_), SEEK_SET) < 0) Discard();
            return false;
        }
        done += size_t(n);
    }
    size_ += bytes.size();
    return true;
}

void StagedFile::Discard() {
    if (fd_ < 0) return;
    close(fd_);
    unlink(temp_.c_str());
    fd_ = -1;
}

bool StagedFile::Finish() {
    if (fd_ < 0) return false;
    // The descriptor is closed whether or not the data reached the disk.
    bool synced = fsync(fd_) == 0;
    bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed || rename(temp_.c_str(), path_.c_str()) != 0) {
        unlink(temp_.c_str());
        return false;
    }
    return true;
}

bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string p;
    size_t i = 0;
    while (i <= path.size()) {
        size_t next = path.find('/', i);
        if (next == std::string::npos) next = path.size();
        p = path.substr(0, next);
        if (!p.empty() && !DirectoryExists(p) && mkdir(p.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        i = next + 1;
    }
    return DirectoryExists(path);
}

void ConsoleWrite(std::string_view text) {
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
}

}  // namespace qw::platform
