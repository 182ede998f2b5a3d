#pragma once
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace qw::platform::qt {

// One running window per user and display: a later start finds the first
// through a local socket named after the window class and the user.
class SingleInstance {
public:
    enum class Outcome { Continue, EndThisInstance };
    explicit SingleInstance(std::string name = DefaultName());
    ~SingleInstance();
    static std::string DefaultName();

    // mode 1: tell the running window to come to the front and end this
    // instance; mode 2: ask it to close and carry on; 0: nothing. The
    // instance then listens so later starts find it.
    Outcome Claim(int mode);
    bool Listening() const;

    std::function<void()> onRaise;
    std::function<void()> onCloseRequest;

private:
    std::string name_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace qw::platform::qt
