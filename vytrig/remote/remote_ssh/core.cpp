#include "vytrig/remote/remote_ssh/core.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vytrig::remote::remote_ssh::detail {

namespace {

void Wake(int fd) {
  std::uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Drain(int fd) {
  std::uint64_t v;
  while (::read(fd, &v, sizeof v) < 0 && errno == EINTR) {
  }
}

}  // namespace

base::Error LibraryError(ssh_session session, const std::string& fallback) {
  const char* text = session ? ssh_get_error(session) : nullptr;
  if (text == nullptr || *text == '\0') return base::Error(fallback);
  return base::Error(text);
}

Core::Core(ssh_session session, std::unique_ptr<Stream> transport)
    : session_(session), event_(ssh_event_new()), transport_(std::move(transport)) {
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The event gives a way to handle pending packets without waiting.
  if (event_ != nullptr) ssh_event_add_session(event_, session_);
}

Core::~Core() {
  (void)Close();
  if (event_ != nullptr) {
    ssh_event_remove_session(event_, session_);
    ssh_event_free(event_);
  }
  ssh_free(session_);
  if (wake_ >= 0) ::close(wake_);
}

std::optional<base::Error> Core::Unusable() const {
  if (closed_) return base::Error("the SSH connection is closed");
  if (broken_) return base::Error::Wrap("the SSH connection failed", *broken_);
  return std::nullopt;
}

base::Status Core::Run(const std::function<base::Status(ssh_session)>& fn, bool evenIfClosed) {
  std::lock_guard lock(mu_);
  if (!evenIfClosed) {
    if (auto bad = Unusable()) return base::Fail(*bad);
  }
  auto result = fn(session_);
  // A blocking call may have handled packets of other channels.
  Bump();
  return result;
}

void Core::Bump() {
  ++generation_;
  cv_.notify_all();
  if (polling_ && wake_ >= 0) Wake(wake_);
  for (int fd : wakers_) Wake(fd);
}

void Core::AddWaker(int fd) { wakers_.push_back(fd); }

void Core::RemoveWaker(int fd) { wakers_.erase(std::remove(wakers_.begin(), wakers_.end(), fd), wakers_.end()); }

base::Status Core::ProcessPending() {
  if (auto bad = Unusable()) return base::Fail(*bad);
  if (event_ == nullptr || ssh_event_dopoll(event_, 0) == SSH_ERROR || !ssh_is_connected(session_)) {
    if (!ssh_is_connected(session_) || event_ == nullptr) {
      broken_ = LibraryError(session_, "the server ended the connection");
      Bump();
      return base::Fail(*Unusable());
    }
  }
  return {};
}

base::Status Core::Await(const std::function<base::Result<bool>(ssh_session)>& step) {
  std::unique_lock lock(mu_);
  for (;;) {
    if (auto bad = Unusable()) return base::Fail(*bad);
    auto done = step(session_);
    if (!done) return std::unexpected(done.error());
    if (*done) return {};
    if (!polling_) {
      // This thread watches the socket until something happens.
      polling_ = true;
      short events = POLLIN;
      if (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) events |= POLLOUT;
      pollfd fds[2] = {{ssh_get_fd(session_), events, 0}, {wake_, POLLIN, 0}};
      lock.unlock();
      while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
      }
      lock.lock();
      polling_ = false;
      Drain(wake_);
      if (!closed_ && !broken_) (void)ProcessPending();
      Bump();
    } else {
      std::uint64_t seen = generation_;
      cv_.wait(lock, [&] { return generation_ != seen || !polling_ || closed_; });
    }
  }
}

base::Status Core::Close() {
  std::unique_ptr<Stream> transport;
  {
    std::lock_guard lock(mu_);
    if (closed_) return {};
    closed_ = true;
    if (ssh_is_connected(session_)) ssh_disconnect(session_);
    transport = std::move(transport_);
    Bump();
    if (wake_ >= 0) Wake(wake_);
  }
  // The connections this one ran through end with their stream.
  transport.reset();
  return {};
}

}  // namespace vytrig::remote::remote_ssh::detail
