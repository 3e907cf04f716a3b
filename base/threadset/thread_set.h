// Owned helper threads of one owner: started with Spawn, joined once they
// have finished (on the next Spawn) and all joined by JoinAll or the
// destructor. Safe from any thread; JoinAll must not be called from one of
// its own threads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace base {

class ThreadSet {
 public:
  ThreadSet() = default;
  ~ThreadSet() { JoinAll(); }
  ThreadSet(const ThreadSet&) = delete;
  ThreadSet& operator=(const ThreadSet&) = delete;

  void Spawn(std::function<void()> fn) {
    ReapFinished();
    std::lock_guard lock(mu_);
    uint64_t id = next_++;
    threads_[id] = std::thread([this, id, fn = std::move(fn)] {
      fn();
      std::lock_guard l(mu_);
      finished_.push_back(id);
    });
  }

  void JoinAll() {
    while (true) {
      std::map<uint64_t, std::thread> all;
      {
        std::lock_guard lock(mu_);
        all.swap(threads_);
        finished_.clear();
      }
      if (all.empty()) return;
      for (auto& [_, t] : all) t.join();
    }
  }

 private:
  void ReapFinished() {
    std::vector<std::thread> done;
    {
      std::lock_guard lock(mu_);
      for (auto id : finished_) {
        auto it = threads_.find(id);
        if (it == threads_.end()) continue;
        done.push_back(std::move(it->second));
        threads_.erase(it);
      }
      finished_.clear();
    }
    for (auto& t : done) t.join();
  }

  std::mutex mu_;
  std::map<uint64_t, std::thread> threads_;
  std::vector<uint64_t> finished_;
  uint64_t next_ = 0;
};

}  // namespace base
