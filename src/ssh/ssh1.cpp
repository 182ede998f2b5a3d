#include "ssh/ssh_session.h"

namespace qw::ssh {
namespace {
class Ssh1 final : public Protocol {
public:
    explicit Ssh1(SshClient::Impl& s) : s_(s) {}
    void Begin() override { s_.Fail("SSH-1 unavailable"); }
    void Feed(const uint8_t*, size_t) override {}
    void SendData(const uint8_t*, size_t) override {}
    void WindowChange(int, int) override {}
    void KeepAlive() override {}
    std::string Algorithms() const override { return ""; }
    SshClient::Impl& s_;
};
}  // namespace
std::unique_ptr<Protocol> MakeSsh1(SshClient::Impl& s) { return std::make_unique<Ssh1>(s); }
}  // namespace qw::ssh
