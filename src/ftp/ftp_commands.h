#pragma once
// The FTP words: FTP, FTPGET, FTPPUT and FTPDELETE (and their "/S" forms),
// a transfer without a window or the FTP window.
#include <cstdint>
#include <functional>
#include <string>

#include "command/interpreter.h"
#include "ftp/ftp_session.h"
#include "ftp/ftp_window_model.h"

namespace qw::ftp {

// What the words need of the rest of the program.
struct FtpContext {
    // The terminal's link is one that names a host (telnet, rlogin, SSH).
    std::function<bool()> linkHasHost;
    std::function<std::string()> connectedHost;   // as the connection remembers it (may end in ":port")
    std::function<std::string()> loginUser;       // the login user name, variables expanded
    std::function<std::string()> storedPassword;  // clear; "|" means none
    TransferHooks hooks;                          // its view is the status window unless receive quiet is on
    std::function<bool()> receiveQuiet;
    std::function<void(const std::string& path)> received;  // QUL_LAST_RECD
    std::function<bool()> libraryAvailable;       // null: the library's own answer
    FtpWindowPort* window = nullptr;              // null: no desktop to show it on
    std::function<std::string()> currentDir;
    std::function<int(const std::string&)> changeDir;
    std::function<void(const std::string&)> message;  // a message box
    // The "LOGINPASSWORD" dialog for an empty user name or password; false
    // when the user cancelled.
    std::function<bool(std::string& user, std::string& password)> askLogin;
};

// The windowless transfer's answer to the "/S" words.
inline constexpr const char* kReplyOk = "00";
inline constexpr const char* kReplyFailed = "01";
inline constexpr const char* kReplyNoLibrary = "02";
inline constexpr const char* kReplyRefused = "03";

// `context` must outlive the interpreter's use of the words.
void RegisterFtpCommands(command::Interpreter& interp, FtpContext& context);

}  // namespace qw::ftp
