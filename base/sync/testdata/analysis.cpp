// Compiled by clang with -Wthread-safety -Werror: clean as it is, and
// rejected with VYT_UNGUARDED_READ, VYT_MISSING_REQUIRES or VYT_DOUBLE_LOCK.
#include "base/sync/mutex.h"

class Counter {
 public:
  void Add() EXCLUDES(mu_) {
    base::sync::MutexLock lock(mu_);
    AddLocked();
#ifdef VYT_DOUBLE_LOCK
    mu_.Lock();
#endif
  }
  int Get() {
#ifdef VYT_UNGUARDED_READ
    return n_;
#else
    base::sync::MutexLock lock(mu_);
    return n_;
#endif
  }
  void AddTwice() {
#ifdef VYT_MISSING_REQUIRES
    AddLocked();
#else
    base::sync::MutexLock lock(mu_);
    AddLocked();
#endif
    AddLockedLater();
  }

 private:
  void AddLocked() REQUIRES(mu_) { ++n_; }
  void AddLockedLater() {
    base::sync::MutexLock lock(mu_);
    lock.Unlock();
    lock.Lock();
    cv_.Wait(mu_, [&]() REQUIRES(mu_) { return n_ > 0; });
    AddLocked();
  }

  base::sync::Mutex mu_;
  base::sync::CondVar cv_;
  int n_ GUARDED_BY(mu_) = 0;
};

int main() {
  Counter c;
  c.Add();
  c.AddTwice();
  return c.Get() == 3 ? 0 : 1;
}
