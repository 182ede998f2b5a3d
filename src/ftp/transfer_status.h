#pragma once
// The "File Transfer Status" window of an FTP transfer: what it shows and
// the views that show it.
#include <cstdint>
#include <string>

namespace qw::ftp {

struct TransferStatus {
    std::string from;
    std::string to;
    uint64_t total = 0;  // 0: not known
    uint64_t done = 0;
    uint64_t elapsedMs = 0;
};

// round(done / total x 100); -1 when the total is not known.
int PercentDone(const TransferStatus& s);
// round((total - done) / done x elapsed) as "h:mm:ss" from an hour on, else
// "m:ss"; empty when the total is not known or nothing came yet.
std::string TimeToCompletion(const TransferStatus& s);

class StatusView {
public:
    virtual ~StatusView() = default;
    virtual void Open(const TransferStatus& s) = 0;
    virtual void Show(const TransferStatus& s) = 0;
    virtual void Close() = 0;
    // Cancel was pressed since Open.
    virtual bool CancelPressed() = 0;
};

}  // namespace qw::ftp
