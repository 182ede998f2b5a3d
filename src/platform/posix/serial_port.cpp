// Serial lines on termios. The kernel's termios2 interface (TCGETS2 and
// TCSETS2 with BOTHER) sets any baud rate, so 56000, 128000 and 256000 work
// where the driver can make them; <termios.h> cannot be included beside it,
// so every call here is an ioctl.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/net_errors.h"
#include "platform/serial.h"
#include "platform/socket.h"

namespace qw::platform {
namespace {

tcflag_t RateCode(uint32_t baud) {
    struct Rate {
        uint32_t baud;
        tcflag_t code;
    };
    static constexpr Rate kRates[] = {
        {50, B50},       {75, B75},       {110, B110},     {134, B134},       {150, B150},       {200, B200},
        {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},     {2400, B2400},     {4800, B4800},
        {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},   {115200, B115200}, {230400, B230400},
        {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000},
    };
    for (const Rate& r : kRates)
        if (r.baud == baud) return r.code;
    return BOTHER;
}

int Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ::ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

class PosixSerialPort final : public SerialPort {
public:
    explicit PosixSerialPort(int fd) : fd_(fd) { haveCounts_ = ReadCounts(&counts_); }
    ~PosixSerialPort() override { Close(); }

    int Fd() const override { return fd_; }

    bool Apply(const SerialLine& line, int* error) override {
        termios2 t{};
        if (Ioctl(fd_, TCGETS2, &t) < 0) return Fail(error);
        // Raw bytes both ways: no line editing, no translation, no echo.
        t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                               INPCK | IGNPAR);
        t.c_oflag &= ~tcflag_t(OPOST);
        t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
        // A standard rate goes by its code, so that every reader of the
        // settings (stty, other programs) sees it; any other by number.
        const tcflag_t code = RateCode(line.baud);
        t.c_cflag |= CREAD | CLOCAL | code | (code << IBSHIFT);
        static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
        t.c_cflag |= kSizes[line.dataBits >= 5 && line.dataBits <= 8 ? line.dataBits - 5 : 3];
        switch (line.parity) {
        case Parity::kNone: break;
        case Parity::kOdd: t.c_cflag |= PARENB | PARODD; break;
        case Parity::kEven: t.c_cflag |= PARENB; break;
        case Parity::kMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case Parity::kSpace: t.c_cflag |= PARENB | CMSPAR; break;
        }
        if (line.parity != Parity::kNone) t.c_iflag |= INPCK;
        if (line.stopBits == StopBits::kTwo) t.c_cflag |= CSTOPB;
        if (line.rtsCts) t.c_cflag |= CRTSCTS;
        if (line.xonXoffIn) t.c_iflag |= IXOFF;
        if (line.xonXoffOut) t.c_iflag |= IXON;
        t.c_ispeed = t.c_ospeed = line.baud;
        // VMIN 1 with the descriptor non-blocking: an empty line gives
        // EAGAIN, and 0 means the line hung up (VMIN 0 would give 0 for both).
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
        if (Ioctl(fd_, TCSETS2, &t) < 0) return Fail(error);
        SetDtr(line.dtr);
        dtr_ = line.dtr;
        return true;
    }

    bool Current(SerialLine* line) const override {
        termios2 t{};
        if (Ioctl(fd_, TCGETS2, &t) < 0) return false;
        SerialLine l;
        l.baud = t.c_ospeed;
        static constexpr uint8_t kBits[] = {5, 6, 7, 8};
        l.dataBits = kBits[(t.c_cflag & CSIZE) == CS5 ? 0 : (t.c_cflag & CSIZE) == CS6 ? 1
                           : (t.c_cflag & CSIZE) == CS7 ? 2 : 3];
        if (!(t.c_cflag & PARENB)) l.parity = Parity::kNone;
        else if (t.c_cflag & CMSPAR) l.parity = (t.c_cflag & PARODD) ? Parity::kMark : Parity::kSpace;
        else l.parity = (t.c_cflag & PARODD) ? Parity::kOdd : Parity::kEven;
        l.stopBits = (t.c_cflag & CSTOPB) ? StopBits::kTwo : StopBits::kOne;
        l.rtsCts = (t.c_cflag & CRTSCTS) != 0;
        l.xonXoffIn = (t.c_iflag & IXOFF) != 0;
        l.xonXoffOut = (t.c_iflag & IXON) != 0;
        l.dtr = dtr_;
        *line = l;
        return true;
    }

    long Read(uint8_t* buf, size_t n, int* error) override {
        long r = ::read(fd_, buf, n);
        if (r < 0) {
            // The port is non-blocking, so an empty line gives EAGAIN; a
            // hang-up gives 0 or, on a pty whose other side went, EIO.
            if (errno == EIO) return 0;
            *error = posix::NetErrorFromErrno(errno);
        }
        return r;
    }

    long Write(const uint8_t* data, size_t n, int* error) override {
        long r = ::write(fd_, data, n);
        if (r < 0) *error = posix::NetErrorFromErrno(errno);
        return r;
    }

    size_t QueuedIn() const override {
        int n = 0;
        return Ioctl(fd_, TIOCINQ, &n) < 0 || n < 0 ? 0 : size_t(n);
    }
    size_t QueuedOut() const override {
        int n = 0;
        return Ioctl(fd_, TIOCOUTQ, &n) < 0 || n < 0 ? 0 : size_t(n);
    }

    bool SetDtr(bool on) override {
        int bits = TIOCM_DTR;
        dtr_ = on;
        return Ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
    }

    bool SetBreak(bool on) override { return ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0; }

    unsigned TakeLineErrors() override {
        serial_icounter_struct now{};
        if (!haveCounts_ || !ReadCounts(&now)) return 0;
        unsigned bits = 0;
        if (now.overrun != counts_.overrun || now.buf_overrun != counts_.buf_overrun) bits |= kLineOverrun;
        if (now.parity != counts_.parity) bits |= kLineParity;
        if (now.frame != counts_.frame) bits |= kLineFrame;
        if (now.brk != counts_.brk) bits |= kLineBreak;
        counts_ = now;
        return bits;
    }

    void ResumeOutput() override { ::ioctl(fd_, TCXONC, 1 /* TCOON */); }
    void PurgeInput() override { ::ioctl(fd_, TCFLSH, 0 /* TCIFLUSH */); }

    void Close() override {
        if (fd_ < 0) return;
        ::close(fd_);
        fd_ = -1;
    }

private:
    static bool Fail(int* error) {
        if (error) *error = errno;
        return false;
    }
    bool ReadCounts(serial_icounter_struct* c) const { return Ioctl(fd_, TIOCGICOUNT, c) == 0; }

    int fd_;
    bool dtr_ = true;
    bool haveCounts_ = false;
    serial_icounter_struct counts_{};
};

}  // namespace

std::unique_ptr<SerialPort> OpenSerialPort(const std::string& path, SerialOpenError* why, int* error) {
    *why = SerialOpenError::kNone;
    *error = 0;
    int fd;
    do fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    auto fail = [&](int err) -> std::unique_ptr<SerialPort> {
        *error = err;
        *why = err == ENOENT || err == ENXIO || err == ENODEV || err == ENOTDIR ? SerialOpenError::kNotFound
               : err == EACCES || err == EPERM                                  ? SerialOpenError::kAccessDenied
               : err == EBUSY                                                   ? SerialOpenError::kBusy
               : err == ENOTTY                                                  ? SerialOpenError::kNotSerial
                                                                                : SerialOpenError::kOther;
        return nullptr;
    };
    if (fd < 0) return fail(errno);
    termios2 t{};
    if (Ioctl(fd, TCGETS2, &t) < 0) {
        int err = errno;
        ::close(fd);
        return fail(err == EINVAL ? ENOTTY : err);
    }
    // No sharing: TIOCEXCL turns away other opens (but not root's), the
    // lock other programs that honour one.
    if (::flock(fd, LOCK_EX | LOCK_NB) < 0 || ::ioctl(fd, TIOCEXCL) < 0) {
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return fail(err);
    }
    return std::make_unique<PosixSerialPort>(fd);
}

std::vector<std::string> SerialDevicesPresent() {
    std::vector<std::string> found;
    DIR* dir = ::opendir("/sys/class/tty");
    if (!dir) return found;
    while (dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        const bool usb = std::strncmp(name, "ttyUSB", 6) == 0 || std::strncmp(name, "ttyACM", 6) == 0;
        if (!usb && std::strncmp(name, "ttyS", 4) != 0) continue;
        if (!usb) {
            // The serial core's UART type: 0 is "unknown", no port there.
            char type[16] = {};
            const std::string attr = std::string("/sys/class/tty/") + name + "/type";
            int fd = ::open(attr.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            ssize_t n = ::read(fd, type, sizeof type - 1);
            ::close(fd);
            if (n <= 0 || std::atoi(type) == 0) continue;
        }
        const std::string path = std::string("/dev/") + name;
        if (::access(path.c_str(), F_OK) == 0) found.push_back(path);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace qw::platform
