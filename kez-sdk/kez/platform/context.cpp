#include "kez-sdk/kez/platform/context.h"

#include <map>
#include <vector>

namespace kez::platform {
namespace {

class ContextError final : public kezerr::TemporaryError {
 public:
  ContextError(const char* text, bool temporary) : text_(text), temporary_(temporary) {}
  std::string What() const override { return text_; }
  bool Temporary() const override { return temporary_; }

 private:
  const char* text_;
  bool temporary_;
};

}  // namespace

kezerr::Err ErrCanceled() {
  static const kezerr::Err e = std::make_shared<ContextError>("cancelled", false);
  return e;
}
kezerr::Err ErrDeadlineExceeded() {
  static const kezerr::Err e = std::make_shared<ContextError>("deadline passed", true);
  return e;
}

struct Context::State {
  // Held while callbacks run, so a registration being dropped waits for them.
  std::recursive_mutex cb_mu;
  std::mutex mu;
  kezerr::Err err;
  std::optional<TimePoint> deadline;
  std::shared_ptr<State> parent;
  uint64_t next_id = 1;
  std::map<uint64_t, std::function<void()>> callbacks;
  // Keeps the parent's cancellation reaching this context while it lives.
  std::optional<Registration> parent_reg;

  void Cancel(const kezerr::Err& e) {
    std::lock_guard<std::recursive_mutex> cb(cb_mu);
    std::map<uint64_t, std::function<void()>> cbs;
    {
      std::lock_guard<std::mutex> g(mu);
      if (err) return;
      err = e;
      cbs.swap(callbacks);
    }
    for (auto& [id, fn] : cbs) fn();
  }
};

Context Context::Background() {
  static const std::shared_ptr<State> bg = std::make_shared<State>();
  return Context(bg);
}

Context::WithCancelResult Context::WithCancel(const Context& parent) {
  auto s = std::make_shared<State>();
  s->parent = parent.s_;
  s->deadline = parent.Deadline();
  std::weak_ptr<State> weak = s;
  s->parent_reg.emplace(parent.OnCancel([weak] {
    if (auto st = weak.lock()) st->Cancel(ErrCanceled());
  }));
  auto cancel = [s] { s->Cancel(ErrCanceled()); };
  return {Context(s), std::move(cancel)};
}

Context::WithCancelResult Context::WithDeadline(const Context& parent, TimePoint deadline) {
  auto r = WithCancel(parent);
  std::lock_guard<std::mutex> g(r.ctx.s_->mu);
  if (!r.ctx.s_->deadline || deadline < *r.ctx.s_->deadline) r.ctx.s_->deadline = deadline;
  return r;
}

Context::WithCancelResult Context::WithTimeout(const Context& parent, std::chrono::nanoseconds timeout) {
  return WithDeadline(parent, std::chrono::steady_clock::now() + timeout);
}

kezerr::Err Context::Err() const {
  for (State* s = s_.get(); s; s = s->parent.get()) {
    std::lock_guard<std::mutex> g(s->mu);
    if (s->err) return s->err;
    if (s->deadline && std::chrono::steady_clock::now() >= *s->deadline) return ErrDeadlineExceeded();
  }
  return nullptr;
}

std::optional<Context::TimePoint> Context::Deadline() const {
  std::lock_guard<std::mutex> g(s_->mu);
  return s_->deadline;
}

Context::Registration Context::OnCancel(std::function<void()> fn) const {
  Registration r;
  bool fire = false;
  {
    std::lock_guard<std::mutex> g(s_->mu);
    if (s_->err) {
      fire = true;
    } else if (s_->parent || s_ != Background().s_) {
      uint64_t id = s_->next_id++;
      s_->callbacks.emplace(id, fn);
      r.regs_.emplace_back(s_, id);
    }
  }
  if (fire) fn();
  return r;
}

Context::Registration::~Registration() {
  for (auto& [weak, id] : regs_) {
    if (auto s = weak.lock()) {
      std::lock_guard<std::recursive_mutex> cb(s->cb_mu);
      std::lock_guard<std::mutex> g(s->mu);
      s->callbacks.erase(id);
    }
  }
}

}  // namespace kez::platform
