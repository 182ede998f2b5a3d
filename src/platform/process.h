#pragma once
// Programs of this machine started by the command language (RUN, LAUNCH).
#include <string>
#include <vector>

namespace qw::platform {

// Starts args[0] (looked up on PATH) with the arguments as given, no shell;
// its process id, or the negative errno.
long StartProgram(const std::vector<std::string>& args);

enum class ProgramState { kRunning, kEnded, kGone };
// Without waiting: kEnded sets `exitCode` (128 + the signal for one that a
// signal ended); kGone for a process that is not a child any more.
ProgramState PollProgram(int pid, int& exitCode);
// Asks the program to end (SIGTERM); false when it could not be told.
bool EndProgram(int pid);
void SleepMillis(int ms);

}  // namespace qw::platform
