#pragma once
// The FTP window on Qt: the PC's folders and files on one side, the host's
// directory on the other, the fields and buttons between; the "FTP New
// Connection" dialog; and the "File Transfer Status" window of a transfer.
#include <memory>

#include "ftp/ftp_window_model.h"
#include "ftp/transfer_status.h"

namespace qw::platform::qt {

class QtFtpWindow final : public ftp::FtpWindowPort {
public:
    QtFtpWindow();
    ~QtFtpWindow() override;
    void Run(ftp::FtpWindowModel& model) override;
    std::optional<ftp::FtpWindowRequest> AskNewConnection(const std::string& host) override;
    // The window while it runs (a QDialog), else nullptr.
    void* Window() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

class QtFtpStatus final : public ftp::StatusView {
public:
    QtFtpStatus();
    ~QtFtpStatus() override;
    void Open(const ftp::TransferStatus& s) override;
    void Show(const ftp::TransferStatus& s) override;
    void Close() override;
    bool CancelPressed() override;
    void* Window() const;  // a QDialog while a transfer runs

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qw::platform::qt
