// The first error of a stream, shared by the thread that reads the stream
// and the threads that consume its events: SetError records the first error
// and raises a signal that consumers wait on or poll. Safe from any thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "kez-sdk/kez/kezerr/kezerr.h"

namespace kez::protocol::eventstreamapi {

// Raised once, never lowered.
class Signal {
 public:
  bool Raised() const;
  void Wait() const;

 private:
  friend class OnceError;
  void Raise();

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool raised_ = false;
};

class OnceError {
 public:
  // The recorded error, or nullptr.
  kezerr::Err Err() const;
  // Records the error when none is recorded yet and raises the signal; a
  // null error is ignored.
  void SetError(kezerr::Err err);
  // Raised when the error is recorded.
  const Signal& ErrorSet() const { return set_; }

 private:
  mutable std::shared_mutex mu_;
  kezerr::Err err_;
  Signal set_;
};

std::shared_ptr<OnceError> NewOnceError();

}  // namespace kez::protocol::eventstreamapi
