#include "vytrig/cliutils/stdin_relay.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

namespace vytrig::cliutils {
namespace {

std::atomic<bool> gSetUp{false};
std::mutex gMu;
int gWriteFd = -1;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void Relay(int realStdin, int writeFd) {
  std::string line;
  char buf[4096];
  while (true) {
    ssize_t n = ::read(realStdin, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != '\n') {
        line += buf[i];
        if (line.size() > kMaxLineBytes) return;
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line += '\n';
      if (!WriteAll(writeFd, line.data(), line.size())) return;
      line.clear();
    }
  }
  // A last line without a newline still reaches the pipe.
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    line += '\n';
    WriteAll(writeFd, line.data(), line.size());
  }
}

}  // namespace

int GetPipeConnectedToStdin() {
  if (gSetUp.load(std::memory_order_acquire)) return gWriteFd;
  std::lock_guard lock(gMu);
  if (!gSetUp.load(std::memory_order_relaxed)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    int realStdin = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (realStdin < 0 || ::dup2(fds[0], 0) < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      if (realStdin >= 0) ::close(realStdin);
      return -1;
    }
    ::close(fds[0]);
    gWriteFd = fds[1];
    // The relay lives as long as the process: it blocks on the real input,
    // which nothing can interrupt portably, so it is not joined.
    std::thread(Relay, realStdin, gWriteFd).detach();
    gSetUp.store(true, std::memory_order_release);
  }
  return gWriteFd;
}

}  // namespace vytrig::cliutils
