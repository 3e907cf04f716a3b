#include "vytrig/execution/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/digest/digest.h"
#include "base/exepath/exepath.h"
#include "base/result/sys_error.h"

namespace vytrig::execution {

std::string SingleInstanceKey(const std::string& executablePath) {
  std::string install = base::exepath::Clean(executablePath + "/../..");
  std::error_code ec;
  auto resolved = std::filesystem::canonical(install, ec);
  if (!ec) install = resolved.string();
  // The direct digest: this one hash must not cost a command that needs no
  // other cryptography the loading of OpenSSL's configuration.
  return "VYT_" + base::digest::Hex(base::digest::Sha384(install));
}

FileSingleInstance::~FileSingleInstance() {
  if (fd_ >= 0) ::close(fd_);
}

std::string FileSingleInstance::LockPath() const {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp && *tmp ? tmp : "/tmp";
  return dir + "/" + key_ + ".lock";
}

base::Result<bool> FileSingleInstance::TryLock() {
  if (fd_ >= 0) return true;
  // The name is predictable in a shared folder: a link planted there must
  // not make this process create or lock a file somewhere else, nor may a
  // file of another user stand in for the lock.
  int fd = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return base::Fail(base::SysError("open", LockPath(), errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return base::Fail("the lock file " + LockPath() + " is not a regular file of this user");
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return false;
    return base::Fail(base::SysError("lock", LockPath(), err));
  }
  fd_ = fd;
  return true;
}

base::Status FileSingleInstance::Unlock() {
  if (fd_ < 0) return {};
  int rc = ::flock(fd_, LOCK_UN);
  int err = errno;
  ::close(fd_);
  fd_ = -1;
  if (rc != 0) return base::Fail(base::SysError("unlock", err));
  return {};
}

}  // namespace vytrig::execution
