#include "vytrig/updater/file_ops.h"

#include <dirent.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "base/exepath/exepath.h"
#include "base/panic/panic.h"
#include "base/result/sys_error.h"
#include "vytrig/logger/logger.h"

namespace vytrig::updater {
namespace {

base::Status WriteAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Fail(base::SysError("write", path, errno));
    data += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

// Closes the descriptor, keeping the first failure: a full disk can show
// itself only when the data is flushed.
base::Status CloseChecked(int fd, const std::string& path, base::Status earlier) {
  if (::close(fd) != 0 && earlier) return base::Fail(base::SysError("close", path, errno));
  return earlier;
}

}  // namespace

base::Status WriteWholeFile(const std::string& path, const std::string& content, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return base::Fail(base::SysError("open", path, errno));
  return CloseChecked(fd, path, WriteAll(fd, content.data(), content.size(), path));
}

base::Status copyFile(const std::string& srcFileName, const std::string& dstFileName) {
  struct stat st {};
  if (::stat(srcFileName.c_str(), &st) != 0) return base::Fail(base::SysError("stat", srcFileName, errno));
  if (!S_ISREG(st.st_mode)) return base::Fail(fmt::format("{} is not a file", srcFileName));
  int in = ::open(srcFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return base::Fail(base::SysError("open", srcFileName, errno));
  int out = ::open(dstFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return base::Fail(base::SysError("open", dstFileName, err));
  }
  base::Status copied;
  char buf[64 * 1024];
  while (copied) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) copied = base::Fail(base::SysError("read", srcFileName, errno));
    if (n <= 0) break;
    copied = WriteAll(out, buf, static_cast<size_t>(n), dstFileName);
  }
  ::close(in);
  return CloseChecked(out, dstFileName, std::move(copied));
}

base::Result<std::vector<std::string>> listAllFilesInADir(const std::string& srcDir) {
  DIR* dir = ::opendir(srcDir.c_str());
  if (!dir) return base::Fail(base::SysError("open", srcDir, errno));
  std::vector<std::string> names;
  int fd = ::dirfd(dir);
  while (true) {
    errno = 0;
    dirent* d = ::readdir(dir);
    if (!d) {
      int err = errno;
      ::closedir(dir);
      if (err != 0) return base::Fail(base::SysError("readdirent", srcDir, err));
      break;
    }
    struct stat st {};
    if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) names.emplace_back(d->d_name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

base::Status copyAllFilesInDirectory(const std::string& srcDir, const std::string& dstDir) {
  auto names = listAllFilesInADir(srcDir);
  if (!names) return base::Fail(names.error());
  for (const auto& n : *names) {
    if (auto st = copyFile(srcDir + "/" + n, dstDir + "/" + n); !st) return st;
  }
  return {};
}

base::Result<std::string> getCurrentWorkingDir() {
  try {
    return base::exepath::ExecutableDir();
  } catch (const base::Panic& p) {
    logger::Default()->Info(p.what());
    return base::Fail(p.what());
  }
}

base::Result<ScratchDir> ScratchDir::Make(const std::string& parent, const std::string& prefix) {
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) return base::Fail(base::SysError("mkdir", pattern, errno));
  return ScratchDir(std::move(pattern));
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::error_code ScratchDir::Remove() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  if (!ec) path_.clear();
  return ec;
}

bool IsPlainFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace vytrig::updater
