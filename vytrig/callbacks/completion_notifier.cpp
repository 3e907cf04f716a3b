#include "vytrig/callbacks/completion_notifier.h"

namespace vytrig::callbacks {

CompletionNotifier::~CompletionNotifier() {
  std::vector<std::thread> running;
  {
    std::lock_guard g(lock_);
    running.swap(running_);
  }
  for (auto& t : running) t.join();
}

void CompletionNotifier::AddCompletionListener(CompletionFunc listener) {
  std::lock_guard g(lock_);
  listeners_.push_back(std::move(listener));
}

void CompletionNotifier::NotifyCompleted() {
  std::lock_guard g(lock_);
  for (const auto& listener : listeners_) running_.emplace_back(listener);
}

}  // namespace vytrig::callbacks
