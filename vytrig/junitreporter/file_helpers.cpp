#include "vytrig/junitreporter/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/result/sys_error.h"

namespace vytrig::junitreporter::detail {
namespace fs = std::filesystem;

std::string JoinPath(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  if (joined.empty()) return "";
  std::string s = fs::path(joined).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

base::Result<std::vector<std::string>> ListSorted(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return base::Fail("open " + folder + ": " + ec.message());
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return base::Fail("readdirent " + folder + ": " + ec.message());
    names.push_back(it->path().filename().string());
  }
  if (ec) return base::Fail("readdirent " + folder + ": " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

base::Result<std::string> ReadFileCapped(const std::string& path, uintmax_t maxBytes) {
  // A pipe left under a result file's name must not hang the reporter.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return base::Fail(base::SysError("open", path, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return base::Fail(base::SysError("stat", path, err));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return base::Fail("read " + path + ": is a directory");
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return base::Fail("read " + path + ": not a regular file");
  }
  std::string out;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return base::Fail(base::SysError("read", path, err));
    }
    if (n == 0) break;
    // Checked while reading, so a file that grows or a pipe cannot slip past.
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      return base::Fail("read " + path + ": file is larger than " + std::to_string(maxBytes) + " bytes");
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

base::Status WriteFile(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return base::Fail(base::SysError("open", path, errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return base::Fail(base::SysError("write", path, err));
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return base::Fail(base::SysError("close", path, errno));
  return {};
}

int64_t CeilSeconds(types::TimePoint from, types::TimePoint to) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  if (ns <= 0) return 0;
  return (ns + 999'999'999) / 1'000'000'000;
}

}  // namespace vytrig::junitreporter::detail
