#include "kez-sdk/kez/body.h"

#include <condition_variable>
#include <mutex>

namespace kez {
namespace {

std::pair<int64_t, kezerr::Err> RawSeekerLen(platform::Seeker* s) {
  auto cur = s->Seek(0, platform::Whence::Current);
  if (cur.err) return {0, cur.err};
  auto end = s->Seek(0, platform::Whence::End);
  if (end.err) return {0, end.err};
  auto back = s->Seek(cur.pos, platform::Whence::Start);
  if (back.err) return {0, back.err};
  return {end.pos - cur.pos, nullptr};
}

}  // namespace

platform::ReadResult ReaderSeekerCloser::Read(char* buf, size_t len) {
  if (!r_) return {};
  return r_->Read(buf, len);
}

platform::SeekResult ReaderSeekerCloser::Seek(int64_t offset, platform::Whence whence) {
  if (auto* s = platform::AsSeeker(r_.get())) return s->Seek(offset, whence);
  return {0, nullptr};
}

kezerr::Err ReaderSeekerCloser::Close() {
  if (auto* c = platform::AsCloser(r_.get())) return c->Close();
  return nullptr;
}

bool ReaderSeekerCloser::IsSeeker() const { return platform::AsSeeker(r_.get()) != nullptr; }

std::pair<int64_t, bool> ReaderSeekerCloser::HasLen() const {
  if (auto* l = dynamic_cast<const platform::Lenner*>(r_.get())) return {l->Len(), true};
  return {0, false};
}

std::pair<int64_t, kezerr::Err> ReaderSeekerCloser::GetLen() {
  if (auto [n, ok] = HasLen(); ok) return {n, nullptr};
  if (auto* s = platform::AsSeeker(r_.get())) return RawSeekerLen(s);
  return {-1, nullptr};
}

std::shared_ptr<ReaderSeekerCloser> ReadSeekCloser(platform::ReaderPtr r) {
  return std::make_shared<ReaderSeekerCloser>(std::move(r));
}

bool IsReaderSeekable(const platform::Reader* r) {
  if (auto* w = dynamic_cast<const ReaderSeekerCloser*>(r)) return w->IsSeeker();
  return dynamic_cast<const platform::Seeker*>(r) != nullptr;
}

std::pair<int64_t, kezerr::Err> SeekerLen(platform::Reader* r) {
  if (auto* w = dynamic_cast<ReaderSeekerCloser*>(r)) return w->GetLen();
  auto* s = platform::AsSeeker(r);
  if (!s) return {-1, nullptr};
  return RawSeekerLen(s);
}

std::pair<int64_t, kezerr::Err> CopySeekableBody(std::string& dst, platform::Reader* src) {
  auto* s = platform::AsSeeker(src);
  if (!s) return {0, kezerr::Plain("body is not seekable")};
  auto cur = s->Seek(0, platform::Whence::Current);
  if (cur.err) return {0, cur.err};
  auto before = dst.size();
  auto [data, err] = platform::ReadAll(*src);
  dst += data;
  auto n = static_cast<int64_t>(dst.size() - before);
  if (err) return {n, err};
  auto back = s->Seek(cur.pos, platform::Whence::Start);
  if (back.err) return {n, back.err};
  return {n, nullptr};
}

kezerr::Err SleepWithContext(const platform::Context& ctx, std::chrono::nanoseconds d) {
  std::mutex mu;
  std::condition_variable cv;
  auto until = std::chrono::steady_clock::now() + d;
  auto [timer_ctx, cancel] = platform::Context::WithDeadline(ctx, until);
  std::unique_lock<std::mutex> lk(mu);
  timer_ctx.WaitFor(mu, lk, cv, [] { return false; });
  cancel();
  // The wait ends by the deadline we set or by ctx; only ctx's end counts.
  return ctx.Err();
}

kezerr::Err ErrMissingRegion() {
  static const kezerr::Err e = kezerr::New("MissingRegion", "could not find region configuration", nullptr);
  return e;
}
kezerr::Err ErrMissingEndpoint() {
  static const kezerr::Err e =
      kezerr::New("MissingEndpoint", "'Endpoint' configuration is required for this service", nullptr);
  return e;
}

}  // namespace kez
