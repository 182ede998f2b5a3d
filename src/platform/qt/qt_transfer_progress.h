#pragma once
// The "Protocol Status" window of a transfer: every field of the transfer's
// record, a progress bar, the rate and the time left, and Cancel. The
// transfer runs on the window's own thread; the window takes its events
// whenever the transfer asks whether Cancel was pressed, so it repaints and
// answers at any moment.
#include <memory>

#include "transfer/progress.h"

namespace qw::platform::qt {

class QtTransferProgress final : public transfer::ProgressView {
public:
    explicit QtTransferProgress(void* parent = nullptr);  // parent: a QWidget
    ~QtTransferProgress() override;
    void Open(const transfer::ProgressFields& f) override;
    void Show(const transfer::ProgressFields& f) override;
    void Close() override;
    bool CancelPressed() override;
    // The window while it is open (a QWidget), else nullptr.
    void* Window() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qw::platform::qt
