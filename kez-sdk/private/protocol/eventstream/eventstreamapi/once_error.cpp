#include "kez-sdk/private/protocol/eventstream/eventstreamapi/once_error.h"

namespace kez::protocol::eventstreamapi {

bool Signal::Raised() const {
  std::lock_guard lock(mu_);
  return raised_;
}

void Signal::Wait() const {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return raised_; });
}

void Signal::Raise() {
  {
    std::lock_guard lock(mu_);
    raised_ = true;
  }
  cv_.notify_all();
}

kezerr::Err OnceError::Err() const {
  std::shared_lock lock(mu_);
  return err_;
}

void OnceError::SetError(kezerr::Err err) {
  if (!err) return;
  std::unique_lock lock(mu_);
  if (err_) return;
  err_ = std::move(err);
  set_.Raise();
}

std::shared_ptr<OnceError> NewOnceError() { return std::make_shared<OnceError>(); }

}  // namespace kez::protocol::eventstreamapi
