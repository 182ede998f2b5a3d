// Printer devices and files: written through non-blocking descriptors so a
// stalled printer never holds up the program; serial printers get their line
// settings through termios.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/printing.h"
#include "text/case.h"

namespace qw::platform {
namespace {

}  // namespace

std::string PrinterDevicePath(const std::string& name) {
    std::string n = name;
    if (!n.empty() && n.back() == ':') n.pop_back();
    const std::string upper = text::AsciiUpper(n);
    if (upper == "PRN") return "/dev/lp0";
    auto numbered = [&](const char* prefix, const char* device) -> std::string {
        size_t len = std::strlen(prefix);
        if (upper.size() <= len || upper.size() > len + 2 || upper.compare(0, len, prefix) != 0)
            return {};
        int number = 0;
        for (size_t i = len; i < upper.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(upper[i]))) return {};
            number = number * 10 + (upper[i] - '0');
        }
        if (number < 1) return {};
        return std::string(device) + std::to_string(number - 1);
    };
    if (auto p = numbered("LPT", "/dev/lp"); !p.empty()) {
        // A USB printer has no parallel port: LPTn is its n-th USB printer.
        std::string usb = "/dev/usb/lp" + p.substr(7);
        if (::access(p.c_str(), F_OK) != 0 && ::access(usb.c_str(), F_OK) == 0) return usb;
        return p;
    }
    if (auto p = numbered("COM", "/dev/ttyS"); !p.empty()) return p;
    return name;
}

namespace {

speed_t SpeedFor(uint32_t baud) {
    switch (baud) {
        case 50: return B50;
        case 75: return B75;
        case 110: return B110;
        case 134: return B134;
        case 150: return B150;
        case 200: return B200;
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 1800: return B1800;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 921600: return B921600;
        default: return B0;
    }
}

// Raw output with the printer's speed, framing and flow control; XON is
// DC1 and XOFF DC3.
bool SetLine(int fd, const PrinterLine& line) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    speed_t speed = SpeedFor(line.baud);
    if (speed == B0) return false;
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    switch (line.dataBits) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        default: t.c_cflag |= CS8; break;
    }
    if (line.parity == 1) t.c_cflag |= PARENB | PARODD;
    if (line.parity == 2) t.c_cflag |= PARENB;
#ifdef CMSPAR
    if (line.parity == 3) t.c_cflag |= PARENB | PARODD | CMSPAR;
    if (line.parity == 4) t.c_cflag |= PARENB | CMSPAR;
#endif
    if (line.stopBits != 0) t.c_cflag |= CSTOPB;
    if ((line.flags & kLineCtsFlow) || (line.flags & kLineRtsMask) == kLineRtsHandshake)
        t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (line.flags & kLineXonOutput) t.c_iflag |= IXON;
    if (line.flags & kLineXonInput) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = 17;
    t.c_cc[VSTOP] = 19;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// A printer on a pipe whose reader went away must give an error, not end the
// program: SIGPIPE is held back while writing and a pending one is taken.
struct PipeSignalGuard {
    PipeSignalGuard() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old);
    }
    ~PipeSignalGuard() {
        if (broke && !wasPending) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            timespec zero{0, 0};
            while (sigtimedwait(&pipe, nullptr, &zero) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    sigset_t old;
    bool wasPending = false;
    bool broke = false;
};

class FdDevice final : public PrinterDevice {
public:
    explicit FdDevice(int fd) : fd_(fd) {}
    ~FdDevice() override { ::close(fd_); }
    DeviceWriteResult Write(std::string_view bytes) override {
        DeviceWriteResult r;
        PipeSignalGuard guard;
        while (r.written < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + r.written, bytes.size() - r.written);
            if (n > 0) {
                r.written += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            r.ok = false;
            r.error = n < 0 ? errno : EIO;
            guard.broke = r.error == EPIPE;
            r.errorText = std::strerror(r.error);
            break;
        }
        return r;
    }

private:
    int fd_;
};

class SystemDevices final : public PrinterDevices {
public:
    DeviceOpenResult Open(const std::string& name, const PrinterLine& line, bool append) override {
        DeviceOpenResult r;
        r.path = PrinterDevicePath(name);
        if (r.path.empty()) {
            r.error = ENOENT;
            r.errorText = std::strerror(ENOENT);
            return r;
        }
        struct stat st{};
        bool regular = ::stat(r.path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
        int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        if (regular) flags |= O_CREAT | (append ? O_APPEND : O_TRUNC);
        int fd = ::open(r.path.c_str(), flags, 0644);
        if (fd < 0) {
            r.error = errno;
            r.errorText = std::strerror(errno);
            return r;
        }
        if (::isatty(fd)) {
            r.serial = true;
            r.lineSet = SetLine(fd, line);
        }
        r.device = std::make_unique<FdDevice>(fd);
        return r;
    }
};

}  // namespace

PrinterDevices& SystemPrinterDevices() {
    static SystemDevices devices;
    return devices;
}

}  // namespace qw::platform
