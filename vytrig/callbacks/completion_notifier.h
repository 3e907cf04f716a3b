// The actions a suite command starts when it has completed. Listeners may
// be added from any thread; NotifyCompleted starts each listener on a thread
// of its own and returns without waiting. The notifier owns those threads
// and joins them when it is destroyed.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vytrig::callbacks {

using CompletionFunc = std::function<void()>;

class CompletionNotifier {
 public:
  CompletionNotifier() = default;
  CompletionNotifier(const CompletionNotifier&) = delete;
  CompletionNotifier& operator=(const CompletionNotifier&) = delete;
  ~CompletionNotifier();

  void AddCompletionListener(CompletionFunc listener);
  // Starts every listener, in the order they were added.
  void NotifyCompleted();

 private:
  std::mutex lock_;
  std::vector<CompletionFunc> listeners_;
  std::vector<std::thread> running_;
};

}  // namespace vytrig::callbacks
