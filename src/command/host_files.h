#pragma once
// The one rule for every file the host names, in the commands it sends and
// in the C332 file exchange. A handler opens exactly the path the rule gives,
// never the name again against the current folder.
//
// A file the host writes lies inside the download folder: the name is
// relative, and none of its parts is empty, "..", hidden (a leading dot), a
// device name or anything but printable characters; a symbolic link on the
// way may not lead out of the folder, and the name may not be a folder, a
// device or a pipe. No such file goes straight into the home folder or
// anywhere in the program's configuration folder, which hold the user's
// own files, whatever the download folder is set to.
//
// A file that goes out (to the host, or to the printer the host drives) may
// lie anywhere, since the user is asked about it; a relative name is taken
// in the download folder. It must be an existing regular file; the path the
// user is asked about is the one read, links followed.
#include <optional>
#include <string>
#include <string_view>

namespace qw::command {

struct HostFolders {
    std::string download;  // where the host's files go
    std::string home;      // $HOME
    std::string config;    // the program's settings and keys files
};

struct HostPath {
    std::optional<std::string> path;  // the file to open
    std::string problem;              // else why not, for the status line
};

HostPath HostFileToWrite(const HostFolders& folders, std::string_view name);
HostPath HostFileToRead(const HostFolders& folders, std::string_view name);

}  // namespace qw::command
