#include "kez-sdk/internal/sync/singleflight/singleflight.h"

namespace kez::internal::sync::singleflight {

void Chan::Deliver(Result r) {
  {
    std::lock_guard<std::mutex> g(mu_);
    result_ = std::move(r);
    ready_ = true;
  }
  cv_.notify_all();
}

Result Chan::Receive() {
  std::unique_lock<std::mutex> lk(mu_);
  cv_.wait(lk, [&] { return ready_; });
  return std::move(result_);
}

bool Chan::TryReceive(Result* out) {
  std::lock_guard<std::mutex> g(mu_);
  if (!ready_) return false;
  *out = std::move(result_);
  return true;
}

Group::~Group() {
  std::vector<Worker> workers;
  {
    std::lock_guard<std::mutex> g(mu_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.thread.join();
}

void Group::ReapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (*it->finished) {
      it->thread.join();  // returns at once: the thread has left DoCall
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

std::tuple<std::any, kezerr::Err, bool> Group::Do(const std::string& key, Fn fn) {
  std::unique_lock<std::mutex> lk(mu_);
  if (auto it = m_.find(key); it != m_.end()) {
    auto c = it->second;
    c->dups++;
    lk.unlock();
    std::unique_lock<std::mutex> w(c->wg_mu);
    c->wg_cv.wait(w, [&] { return c->done; });
    return {c->val, c->err, true};
  }
  auto c = std::make_shared<Call>();
  m_[key] = c;
  lk.unlock();
  DoCall(c, key, fn);
  std::lock_guard<std::mutex> g(mu_);
  return {c->val, c->err, c->dups > 0};
}

ChanPtr Group::DoChan(const std::string& key, Fn fn) {
  auto ch = std::make_shared<Chan>();
  std::lock_guard<std::mutex> g(mu_);
  ReapFinished();
  if (auto it = m_.find(key); it != m_.end()) {
    it->second->dups++;
    it->second->chans.push_back(ch);
    return ch;
  }
  auto c = std::make_shared<Call>();
  c->chans.push_back(ch);
  m_[key] = c;
  auto finished = std::make_shared<bool>(false);
  workers_.push_back(Worker{std::thread([this, c, key, fn = std::move(fn), finished] {
                              DoCall(c, key, fn);
                              std::lock_guard<std::mutex> g2(mu_);
                              *finished = true;
                            }),
                            finished});
  return ch;
}

void Group::DoCall(const std::shared_ptr<Call>& c, const std::string& key, const Fn& fn) {
  auto [val, err] = fn();
  {
    std::lock_guard<std::mutex> w(c->wg_mu);
    c->val = std::move(val);
    c->err = std::move(err);
    c->done = true;
  }
  c->wg_cv.notify_all();
  std::lock_guard<std::mutex> g(mu_);
  if (!c->forgotten) m_.erase(key);
  for (auto& ch : c->chans) ch->Deliver(Result{c->val, c->err, c->dups > 0});
}

void Group::Forget(const std::string& key) {
  std::lock_guard<std::mutex> g(mu_);
  if (auto it = m_.find(key); it != m_.end()) it->second->forgotten = true;
  m_.erase(key);
}

}  // namespace kez::internal::sync::singleflight
