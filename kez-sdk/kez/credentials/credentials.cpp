#include "kez-sdk/kez/credentials/credentials.h"

#include <fmt/format.h>

#include "kez-sdk/kez/credentials/static_provider.h"

namespace kez::credentials {
namespace {

kezerr::Err Canceled(const platform::Context& ctx) {
  return kezerr::New("RequestCanceled", "request context canceled", ctx.Err());
}

std::string DurationText(std::chrono::nanoseconds d) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  if (ms % 1000 == 0) return fmt::format("{}s", ms / 1000);
  return fmt::format("{}ms", ms);
}

}  // namespace

Credentials::Credentials(std::shared_ptr<Provider> provider, CredentialsOptions options)
    : provider_(std::move(provider)), options_(options) {}

RetrieveResult Credentials::GetWithContext(const platform::Context& caller) {
  // Fast path: no retrieval holds the lock and the cached value is valid.
  if (m_.TryLockShared()) {
    base::sync::ReaderLock lk(m_, base::sync::kAdoptLock);
    if (ValidLocked()) return {creds_, nullptr};
  }
  auto bounded = platform::Context::WithTimeout(caller, options_.RefreshTimeout);
  const platform::Context& ctx = bounded.ctx;
  auto timed_out = [&]() -> RetrieveResult {
    if (caller.Done()) return {Value{}, Canceled(caller)};
    return {Value{}, kezerr::New("CredentialsRefreshTimeout",
                                 "credentials were not retrieved within " + DurationText(options_.RefreshTimeout),
                                 nullptr)};
  };

  // Cache check: a retrieval holds the lock exclusively for as long as the
  // provider takes, so wait for the shared lock in slices and give up when
  // the context ends.
  for (;;) {
    if (ctx.Done()) return timed_out();
    if (m_.TryLockSharedFor(std::chrono::milliseconds(5))) break;
  }
  {
    base::sync::ReaderLock lk(m_, base::sync::kAdoptLock);
    if (ValidLocked()) return {creds_, nullptr};
  }

  // The retrieval outlives a caller that gives up, so it must not hold
  // pointers into this frame; it gets a context bounded by RefreshTimeout.
  auto ch = sf_.DoChan("", [this]() -> std::pair<std::any, kezerr::Err> {
    auto rctx = platform::Context::WithTimeout(platform::Context::Background(), options_.RefreshTimeout);
    auto [v, err] = SingleRetrieve(rctx.ctx);
    return {std::any(std::move(v)), std::move(err)};
  });
  std::unique_lock<std::mutex> lk(ch->Mutex());
  if (!ctx.WaitFor(ch->Mutex(), lk, ch->Cond(), [&] { return ch->Ready(); })) return timed_out();
  auto r = ch->Take();
  return {std::any_cast<Value>(r.Val), r.Err};
}

RetrieveResult Credentials::SingleRetrieve(const platform::Context& ctx) {
  base::sync::WriterLock lk(m_);
  if (ValidLocked()) return {creds_, nullptr};
  RetrieveResult r;
  if (auto* pc = dynamic_cast<ProviderWithContext*>(provider_.get())) {
    r = pc->RetrieveWithContext(ctx);
  } else {
    r = provider_->Retrieve();
  }
  if (!r.second) creds_ = r.first;
  return r;
}

// A retrieval holds the lock for as long as its provider takes; the calls
// below wait for it at most RefreshTimeout so a hung provider cannot hang
// their callers too.

void Credentials::Expire() {
  // Not getting the lock means a retrieval is replacing the value anyway.
  if (!m_.TryLockFor(options_.RefreshTimeout)) return;
  base::sync::WriterLock lk(m_, base::sync::kAdoptLock);
  creds_ = Value{};
}

bool Credentials::IsExpired() {
  if (!m_.TryLockSharedFor(options_.RefreshTimeout)) return true;
  base::sync::ReaderLock lk(m_, base::sync::kAdoptLock);
  return !ValidLocked();
}

std::pair<platform::WallTime, kezerr::Err> Credentials::ExpiresAt() {
  if (!m_.TryLockSharedFor(options_.RefreshTimeout)) {
    return {platform::WallTime{}, kezerr::New("CredentialsRefreshTimeout",
                                              "credentials were not retrieved within " +
                                                  DurationText(options_.RefreshTimeout),
                                              nullptr)};
  }
  base::sync::ReaderLock lk(m_, base::sync::kAdoptLock);
  auto* e = dynamic_cast<Expirer*>(provider_.get());
  if (!e) {
    return {platform::WallTime{}, kezerr::New("ProviderNotExpirer",
                                              "provider " + creds_.ProviderName + " does not support ExpiresAt()",
                                              nullptr)};
  }
  if (creds_.Empty()) return {platform::WallTime{}, nullptr};
  return {e->ExpiresAt(), nullptr};
}

CredentialsPtr NewCredentials(std::shared_ptr<Provider> provider) {
  return std::make_shared<Credentials>(std::move(provider));
}

const CredentialsPtr& AnonymousCredentials() {
  static const CredentialsPtr anon = NewCredentials(std::make_shared<StaticProvider>(Value{}));
  return anon;
}

}  // namespace kez::credentials
