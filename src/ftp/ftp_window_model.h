#pragma once
// The FTP window without its toolkit: the host list, the PC side's folder
// and file, the fields, and what Send, Receive, Change Directory, the host
// list's selections and the Delete key do. The Qt view shows it and hands
// it the user's actions.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ftp/ftp_session.h"

namespace qw::ftp {

struct FtpWindowRequest {
    FtpLogin login;
    std::string initialDirectory;
};

struct FtpWindowContext {
    TransferHooks hooks;
    std::string downloadDir;    // empty: none set
    bool downloadLocked = false;
    std::string currentDir;     // the process's, restored at closing
    std::function<void(const std::string& text)> message;     // a message box
    std::function<int(const std::string& dir)> changeProcessDir;  // 0 or an errno
    std::function<void(const std::string& path)> received;    // the last file received
};

inline constexpr const char* kHomeItem = "HOME <DIR>";
inline constexpr const char* kUpItem = "UP <DIR>";
inline constexpr const char* kDirSuffix = " <DIR>";

class FtpWindowModel {
public:
    FtpWindowModel(FtpWindowRequest request, FtpWindowContext context);
    ~FtpWindowModel();

    // Connects and lists; false (with the message shown) when the host
    // cannot be reached: the window does not open.
    bool Open();
    // Done or the window's close: the connection ends and the process's
    // directory is what it was.
    void Close();

    const std::vector<std::string>& HostItems() const { return items_; }
    int SelectedItem() const { return selected_; }
    // A click, Return or the keypad's plus on an item: a file fills the host
    // file field, a directory is entered. With an arrow key an item only
    // fills the field.
    void SelectHostItem(int index, bool byArrowKey);
    // The Delete key: deletes the file named in the host file field.
    void DeleteHostFile();
    // The PC tree: a file fills the PC file field, a folder becomes the PC
    // directory.
    void SelectPcPath(const std::string& path, bool isFolder);
    void Send();
    void Receive();
    // Change Directory: the host file field's text, as typed.
    void ChangeDirectory();

    std::string hostFile;
    std::string pcFile;
    bool binary = true;
    const std::string& PcDirectory() const { return pcDir_; }
    const std::string& HostDirectory() const { return hostDir_; }
    const std::string& Status() const { return status_; }
    // The labels of the PC side: the PC directory, then the download
    // directory's name (with " LOCKED") and the directory, when one is set.
    std::vector<std::string> PcLabels() const;
    // Bumped whenever the PC side's files changed (a file was received).
    int PcGeneration() const { return pcGeneration_; }
    FtpSession* Session() { return session_.get(); }

private:
    bool ListHost();
    void ShowFailure(const std::string& lead, const FtpResult& r);
    FtpWindowRequest request_;
    FtpWindowContext ctx_;
    std::unique_ptr<FtpSession> session_;
    std::vector<std::string> items_;
    int selected_ = -1;
    std::string pcDir_;
    std::string hostDir_;
    std::string status_;
    int pcGeneration_ = 0;
};

// "WININET error: " and the server's last reply on its own line, or the
// error number (and the library's words for it) when there is no reply.
std::string FtpErrorText(const FtpResult& r);

// The window as the desktop shows it; the windowless run has none.
class FtpWindowPort {
public:
    virtual ~FtpWindowPort() = default;
    // Shows the window over `model` (already open) until Done or close.
    virtual void Run(FtpWindowModel& model) = 0;
    // "FTP New Connection" filled with the host and port 21; nullopt on Cancel.
    virtual std::optional<FtpWindowRequest> AskNewConnection(const std::string& host) = 0;
};

}  // namespace qw::ftp
