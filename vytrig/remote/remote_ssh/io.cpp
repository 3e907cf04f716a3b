#include "vytrig/remote/remote_ssh/io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/result/sys_error.h"

namespace vytrig::remote::remote_ssh {

namespace {

class stringReader : public Reader {
 public:
  explicit stringReader(std::string data) : data_(std::move(data)) {}
  base::Result<std::size_t> Read(std::span<char> buf) override {
    std::size_t n = std::min(buf.size(), data_.size() - at_);
    std::memcpy(buf.data(), data_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string data_;
  std::size_t at_ = 0;
};

class fileReader : public Reader {
 public:
  explicit fileReader(int fd) : fd_(fd) {}
  ~fileReader() override { ::close(fd_); }
  base::Result<std::size_t> Read(std::span<char> buf) override {
    for (;;) {
      ssize_t n = ::read(fd_, buf.data(), buf.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return base::Fail(base::SysError("read", errno));
    }
  }

 private:
  int fd_;
};

}  // namespace

std::shared_ptr<Reader> StringReader(std::string data) { return std::make_shared<stringReader>(std::move(data)); }

base::Result<std::shared_ptr<Reader>> OpenFileReader(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::Fail(base::SysError("open", path, errno));
  return std::make_shared<fileReader>(fd);
}

base::Result<std::string> ReadAll(Reader& in) {
  std::string out;
  char buf[32768];
  for (;;) {
    auto n = in.Read(buf);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    out.append(buf, *n);
  }
}

}  // namespace vytrig::remote::remote_ssh
