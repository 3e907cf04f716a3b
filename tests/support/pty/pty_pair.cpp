#include "tests/support/pty/pty_pair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/result/sys_error.h"

namespace tests::support::pty {

base::Result<std::unique_ptr<PtyPair>> PtyPair::Open() {
  std::unique_ptr<PtyPair> p(new PtyPair());
  p->master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p->master_ < 0) return base::Fail(base::SysError("posix_openpt", errno));
  if (::grantpt(p->master_) != 0 || ::unlockpt(p->master_) != 0) {
    return base::Fail(base::SysError("unlocking the pty", errno));
  }
  char name[128];
  if (::ptsname_r(p->master_, name, sizeof name) != 0) return base::Fail("ptsname failed");
  p->slavePath_ = name;
  p->slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p->slave_ < 0) return base::Fail(base::SysError("opening", name, errno));
  termios t{};
  if (::tcgetattr(p->slave_, &t) != 0) return base::Fail(base::SysError("tcgetattr", errno));
  ::cfmakeraw(&t);
  if (::tcsetattr(p->slave_, TCSANOW, &t) != 0) return base::Fail(base::SysError("tcsetattr", errno));
  return p;
}

PtyPair::~PtyPair() {
  CloseMaster();
  if (slave_ >= 0) ::close(slave_);
}

base::Status PtyPair::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return base::Fail(base::SysError("writing the pty", errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void PtyPair::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

}  // namespace tests::support::pty
