#include "ftp/ftp_window_model.h"

#include "command/host_files.h"
#include "platform/files.h"

namespace qw::ftp {

std::string FtpErrorText(const FtpResult& r) {
    if (!r.response.empty()) return "WININET error: \r\n" + r.response;
    std::string text = "WININET error: " + std::to_string(r.code);
    if (!r.reason.empty()) text += " (" + r.reason + ")";
    return text;
}

FtpWindowModel::FtpWindowModel(FtpWindowRequest request, FtpWindowContext context)
    : request_(std::move(request)), ctx_(std::move(context)) {}

FtpWindowModel::~FtpWindowModel() = default;

bool FtpWindowModel::Open() {
    pcDir_ = !ctx_.downloadDir.empty() ? ctx_.downloadDir : ctx_.currentDir;
    session_ = std::make_unique<FtpSession>(request_.login, ctx_.hooks);
    const FtpResult r = session_->Connect();
    if (!r.Ok()) {
        session_.reset();
        if (ctx_.message) ctx_.message("Unable to establish FTP connection with " + request_.login.host);
        return false;
    }
    status_ = "Connected to " + request_.login.host;
    if (!request_.initialDirectory.empty() && !session_->ChangeDirectory(request_.initialDirectory).Ok())
        status_ = "SetCurrentDirectory failed";
    ListHost();
    return true;
}

void FtpWindowModel::Close() {
    session_.reset();
    if (!ctx_.currentDir.empty() && ctx_.changeProcessDir) ctx_.changeProcessDir(ctx_.currentDir);
}

bool FtpWindowModel::ListHost() {
    items_ = {kHomeItem, kUpItem};
    std::vector<RemoteEntry> entries;
    const FtpResult r = session_->List(entries);
    for (const RemoteEntry& e : entries) items_.push_back(e.directory ? e.name + kDirSuffix : e.name);
    selected_ = 0;
    hostDir_ = session_->CurrentDirectory();
    if (!r.Ok()) ShowFailure("", r);
    return r.Ok();
}

void FtpWindowModel::ShowFailure(const std::string& lead, const FtpResult& r) {
    if (r.code == kCancelled) return;
    if (!lead.empty()) status_ = lead;
    if (ctx_.message) ctx_.message(FtpErrorText(r));
}

void FtpWindowModel::SelectHostItem(int index, bool byArrowKey) {
    if (!session_ || index < 0 || size_t(index) >= items_.size()) return;
    selected_ = index;
    const std::string& item = items_[size_t(index)];
    const bool isDir = item.size() > std::string(kDirSuffix).size() && item.ends_with(kDirSuffix);
    if (!isDir) {
        hostFile = item;
        pcFile.clear();
        return;
    }
    if (byArrowKey) return;
    std::string target;
    if (item == kHomeItem) target = session_->Home().empty() ? std::string("/") : session_->Home();
    else if (item == kUpItem) target = "..";
    else target = item.substr(0, item.size() - std::string(kDirSuffix).size());
    if (session_->ChangeDirectory(target).Ok()) ListHost();
    else status_ = "SetCurrentDirectory failed";
}

void FtpWindowModel::DeleteHostFile() {
    if (!session_ || hostFile.empty()) return;
    const FtpResult r = session_->Delete(hostFile);
    ListHost();
    if (!r.Ok()) ShowFailure("", r);
    else hostFile.clear();
}

void FtpWindowModel::SelectPcPath(const std::string& path, bool isFolder) {
    if (isFolder) {
        pcDir_ = path;
        pcFile.clear();
    } else {
        pcFile = path;
        pcDir_ = platform::DirName(path);
        hostFile.clear();
    }
}

void FtpWindowModel::Send() {
    if (!session_) return;
    if (pcFile.empty()) {
        if (ctx_.message) ctx_.message("Please select a file to send to the host");
        return;
    }
    const std::string remote = platform::BaseName(pcFile);
    status_ = "Sending file " + pcFile + " to " + request_.login.host + " ...";
    const FtpResult r = session_->Upload(pcFile, remote, binary);
    if (r.Ok()) {
        status_ = "File send complete";
        ListHost();
    } else {
        status_ = "Send of file " + pcFile + " failed!";
        ShowFailure("", r);
    }
}

void FtpWindowModel::Receive() {
    if (!session_) return;
    if (hostFile.empty()) {
        if (ctx_.message) ctx_.message("Please select a file to receive from the host");
        return;
    }
    const std::string folder = !ctx_.downloadDir.empty() ? ctx_.downloadDir : pcDir_;
    // The name the server listed is a peer's name: a plain name inside the
    // folder, never a path out of it.
    const std::string name = platform::BaseName(platform::NormalizeSeparators(hostFile));
    const command::HostPath where = command::HostFileToWrite(command::HostFolders{folder, "", ""}, name);
    if (name.empty() || name == "." || name == ".." || !where.path) {
        status_ = "Receive of file " + hostFile + " failed!";
        if (ctx_.message) ctx_.message("Receive of file " + hostFile + " failed!" + (where.problem.empty() ? "" : ": " + where.problem));
        return;
    }
    status_ = "Receiving file " + *where.path + " from " + request_.login.host + " ...";
    const FtpResult r = session_->Download(hostFile, *where.path, binary);
    if (r.Ok()) {
        status_ = "File receive completed";
        ++pcGeneration_;
        if (ctx_.received) ctx_.received(*where.path);
    } else {
        status_ = "Receive of file " + hostFile + " failed!";
        ShowFailure("", r);
    }
}

void FtpWindowModel::ChangeDirectory() {
    if (!session_) return;
    if (!hostFile.empty() && session_->ChangeDirectory(hostFile).Ok()) ListHost();
    else status_ = "SetCurrentDirectory failed";
}

std::vector<std::string> FtpWindowModel::PcLabels() const {
    std::vector<std::string> labels{pcDir_};
    if (!ctx_.downloadDir.empty()) {
        labels.push_back(std::string("Download Directory") + (ctx_.downloadLocked ? " LOCKED" : ""));
        labels.push_back(ctx_.downloadDir);
    }
    return labels;
}

}  // namespace qw::ftp
