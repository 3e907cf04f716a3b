// Duplicate-call suppression: while a call for a key is in flight, further
// requests for that key receive its result instead of running the function
// again. All methods may be called from any thread. The Group owns the
// threads DoChan starts and joins them when it is destroyed.
#pragma once

#include <any>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "kez-sdk/kez/kezerr/kezerr.h"

namespace kez::internal::sync::singleflight {

struct Result {
  std::any Val;
  kezerr::Err Err;
  bool Shared = false;
};

// The receiving end of a one-slot channel that receives exactly one Result.
class Chan {
 public:
  // Blocks until the result arrives.
  Result Receive();
  // The result if it has arrived.
  bool TryReceive(Result* out);

  // For waiting together with something else (a context): the result is
  // ready once Ready() holds under Mutex().
  std::mutex& Mutex() { return mu_; }
  std::condition_variable& Cond() { return cv_; }
  bool Ready() const { return ready_; }
  Result Take() { return std::move(result_); }

 private:
  friend class Group;
  void Deliver(Result r);
  std::mutex mu_;
  std::condition_variable cv_;
  bool ready_ = false;
  Result result_;
};
using ChanPtr = std::shared_ptr<Chan>;

using Fn = std::function<std::pair<std::any, kezerr::Err>()>;

class Group {
 public:
  Group() = default;
  ~Group();
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;

  // Runs fn in the caller's thread unless a call for key is in flight, in
  // which case it waits for that call. Returns value, error, shared.
  std::tuple<std::any, kezerr::Err, bool> Do(const std::string& key, Fn fn);
  // Never blocks on fn: starts it on a new thread or joins the call in flight.
  ChanPtr DoChan(const std::string& key, Fn fn);
  // The next request for key starts a new execution.
  void Forget(const std::string& key);

 private:
  struct Call {
    std::mutex wg_mu;
    std::condition_variable wg_cv;
    bool done = false;
    std::any val;
    kezerr::Err err;
    bool forgotten = false;
    int dups = 0;
    std::vector<ChanPtr> chans;
  };
  void DoCall(const std::shared_ptr<Call>& c, const std::string& key, const Fn& fn);
  void ReapFinished();

  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Call>> m_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<bool> finished;
  };
  std::vector<Worker> workers_;  // guarded by mu_
};

}  // namespace kez::internal::sync::singleflight
