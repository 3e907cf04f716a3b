#include "vytrig/suite/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/result/sys_error.h"

namespace vytrig::suite::detail {

std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

ReadOutcome ReadFile(const std::string& path) {
  ReadOutcome out;
  // O_NONBLOCK: a FIFO planted under a definition file's name must not hang
  // the scan; only regular files are read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    out.err = errno;
    out.error = base::SysError("open", path, out.err);
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.err = errno;
    out.error = base::SysError("stat", path, out.err);
  } else if (S_ISDIR(st.st_mode)) {
    out.err = EISDIR;
    out.error = base::SysError("read", path, EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    out.err = EINVAL;
    out.error = base::Error(fmt::format("read {}: not a regular file", path));
  } else if (st.st_size > kMaxFileBytes) {
    out.err = EFBIG;
    out.error = base::Error(fmt::format("read {}: file is larger than {} bytes", path, kMaxFileBytes));
  } else {
    out.bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    while (true) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        out.err = errno;
        out.error = base::SysError("read", path, out.err);
        break;
      }
      if (n == 0) break;
      out.bytes.append(buf, static_cast<size_t>(n));
      if (static_cast<long long>(out.bytes.size()) > kMaxFileBytes) {
        out.err = EFBIG;
        out.error = base::Error(fmt::format("read {}: file is larger than {} bytes", path, kMaxFileBytes));
        break;
      }
    }
  }
  ::close(fd);
  if (out.err != 0) out.bytes.clear();
  return out;
}

base::Result<std::vector<Entry>> ReadDir(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return base::Fail(base::SysError("open", path, errno));
  std::vector<Entry> entries;
  while (true) {
    errno = 0;
    dirent* d = ::readdir(dir);
    if (!d) {
      if (errno != 0) {
        int err = errno;
        ::closedir(dir);
        return base::Fail(base::SysError("readdirent", path, err));
      }
      break;
    }
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    Entry e{name, false};
    if (d->d_type == DT_DIR) {
      e.isDir = true;
    } else if (d->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::lstat(Join(path, name).c_str(), &st) == 0) e.isDir = S_ISDIR(st.st_mode);
    }
    entries.push_back(std::move(e));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

int Stat(const std::string& path, bool* isDir, base::Error* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    int err = errno;
    if (error) *error = base::SysError("stat", path, err);
    return err;
  }
  if (isDir) *isDir = S_ISDIR(st.st_mode);
  return 0;
}

}  // namespace vytrig::suite::detail
