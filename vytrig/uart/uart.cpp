#include "vytrig/uart/uart.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/result/sys_error.h"
#include "vytrig/uart/line_settings.h"

namespace vytrig::uart {

namespace detail {

base::Result<termios2> LineSettings(const SerialConfig& config, termios2 tio) {
  tcflag_t parity = 0;
  switch (config.Parity) {
    case ParityNone: break;
    case ParityOdd: parity = PARENB | PARODD; break;
    case ParityEven: parity = PARENB; break;
    default: return base::Fail("Unsupported Parity");
  }
  tcflag_t size = 0;
  switch (config.Size) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return base::Fail("invalid setting for DataBits");
  }
  if (config.StopBits != 1 && config.StopBits != 2) return base::Fail("invalid setting for StopBits");
  tio.c_iflag = 0;
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  // BOTHER: the speed fields hold the rate itself, so any rate is possible.
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | size | parity | CREAD | CLOCAL;
  if (config.StopBits == 2) tio.c_cflag |= CSTOPB;
  tio.c_ispeed = config.BaudRate;
  tio.c_ospeed = config.BaudRate;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 10;  // deciseconds: one second
  return tio;
}

}  // namespace detail

namespace {

constexpr std::size_t kBufferBytes = 128;


base::Status CheckNonZero(const SerialConfig& c) {
  if (c.SerialPort.empty()) return base::Fail("serial setting SerialPort must not be empty");
  if (c.BaudRate == 0) return base::Fail("serial setting BaudRate must not be zero");
  if (c.StopBits == 0) return base::Fail("serial setting StopBits must not be zero");
  if (c.Size == 0) return base::Fail("serial setting Size must not be zero");
  if (c.Parity == 0) return base::Fail("serial setting Parity must not be zero");
  return {};
}

class serialListener : public Listener {
 public:
  explicit serialListener(SerialConfig config) : config_(std::move(config)), buff_(kBufferBytes, '\0') {}
  ~serialListener() override {
    if (state_ == State::Open) ::close(fd_);
  }

  base::Status Close() override {
    std::lock_guard lock(mu_);
    switch (state_) {
      case State::NeverOpened: return {};
      case State::Closed: return base::Fail("the serial port is already closed");
      case State::Open: break;
    }
    state_ = State::Closed;
    // Linux releases the descriptor even when close reports a failure.
    if (::close(fd_) != 0 && errno != EINTR) return base::Fail(base::ErrnoText(errno));
    return {};
  }

  base::Status CloseIfOpen() override {
    std::lock_guard lock(mu_);
    if (state_ != State::Open) return {};
    state_ = State::Closed;
    if (::close(fd_) != 0 && errno != EINTR && errno != EINVAL) return base::Fail(base::ErrnoText(errno));
    return {};
  }

  base::Status Open() override {
    std::lock_guard lock(mu_);
    // Only the newest handle is kept, so an earlier one is closed first
    // rather than left open for the rest of the process.
    if (state_ == State::Open) {
      ::close(fd_);
      state_ = State::Closed;
    }
    // Settings the line cannot take are refused before the port is touched.
    auto wanted = detail::LineSettings(config_, termios2{});
    if (!wanted) return std::unexpected(wanted.error());

    // Non-blocking only while opening, so that a port waiting for its
    // carrier does not hold the open.
    int fd = ::open(config_.SerialPort.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return base::Fail(base::SysError("open", config_.SerialPort, errno));
    auto fail = [fd](const std::string& what) {
      int err = errno;
      ::close(fd);
      return base::Fail(base::SysError(what, err));
    };
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0) return fail("reading the settings of " + config_.SerialPort);
    auto settings = detail::LineSettings(config_, tio);
    tio = *settings;
    if (::ioctl(fd, TCSETS2, &tio) != 0) return fail("applying the settings of " + config_.SerialPort);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail("opening " + config_.SerialPort);
    fd_ = fd;
    state_ = State::Open;
    return {};
  }

  base::Result<std::string> Read() override {
    std::lock_guard lock(mu_);
    if (state_ != State::Open) return base::Fail("the serial port is not open");
    for (;;) {
      ssize_t n = ::read(fd_, buff_.data(), buff_.size());
      if (n >= 0) return std::string(buff_.data(), static_cast<std::size_t>(n));
      if (errno != EINTR) return base::Fail(base::SysError("read", config_.SerialPort, errno));
    }
  }

  base::Result<std::string> ReadString() override { return Read(); }

 private:
  enum class State { NeverOpened, Open, Closed };

  const SerialConfig config_;
  std::mutex mu_;  // guards the fields below and orders every operation
  State state_ = State::NeverOpened;
  int fd_ = -1;
  std::string buff_;  // made once; reads copy out of it
};

}  // namespace

base::Result<std::shared_ptr<Listener>> NewSerialListener(SerialConfig config) {
  if (auto s = CheckNonZero(config); !s) return std::unexpected(s.error());
  return std::make_shared<serialListener>(std::move(config));
}

}  // namespace vytrig::uart
