#include "base/fileio/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/result/sys_error.h"

namespace base::fileio {

Result<std::string> ReadFile(const std::string& path, size_t maxBytes) {
  // Without O_NONBLOCK a FIFO under the file's name would hang the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(base::SysError("open", path, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return Fail(base::SysError("stat", path, err));
  }
  // A folder reads as such below; anything else that is no regular file
  // (a pipe, a device such as /dev/zero) would block or never end.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Fail(path + " is not a regular file");
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(fd);
    return Fail(path + " is larger than " + std::to_string(maxBytes) + " bytes");
  }
  std::string out;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Fail(base::SysError("read", path, err));
    }
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      return Fail(path + " is larger than " + std::to_string(maxBytes) + " bytes");
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace base::fileio
