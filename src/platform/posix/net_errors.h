#pragma once
// Shared by the POSIX implementations: system errors to the program's
// socket-error numbering (platform/socket.h).
namespace qw::platform::posix {
int NetErrorFromErrno(int err);
int NetErrorFromLookup(int gaiError, int savedErrno);
}  // namespace qw::platform::posix
