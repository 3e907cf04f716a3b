// Reader utilities the pipeline uses to measure, hash and rewind request
// bodies, and the context-aware wait. ReaderSeekerCloser wraps any reader
// so it offers seek and close whether or not the inner reader can; it is
// used by one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <utility>

#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/platform/context.h"
#include "kez-sdk/kez/platform/io.h"

namespace kez {

class ReaderSeekerCloser final : public platform::Reader, public platform::Seeker, public platform::Closer {
 public:
  explicit ReaderSeekerCloser(platform::ReaderPtr r) : r_(std::move(r)) {}
  platform::ReadResult Read(char* buf, size_t len) override;
  // Position 0 and no error when the inner reader cannot seek.
  platform::SeekResult Seek(int64_t offset, platform::Whence whence) override;
  kezerr::Err Close() override;
  bool IsSeeker() const;
  std::pair<int64_t, bool> HasLen() const;
  // Len of the inner reader, else the remaining length when it can seek,
  // else -1.
  std::pair<int64_t, kezerr::Err> GetLen();
  const platform::ReaderPtr& Inner() const { return r_; }

 private:
  platform::ReaderPtr r_;
};

std::shared_ptr<ReaderSeekerCloser> ReadSeekCloser(platform::ReaderPtr r);

// A wrapper over a seekable reader, or a reader that seeks by itself.
bool IsReaderSeekable(const platform::Reader* r);
// The remaining length of a seekable reader, leaving its position.
std::pair<int64_t, kezerr::Err> SeekerLen(platform::Reader* r);
// Copies a seekable source to dst and puts the source back where it was.
std::pair<int64_t, kezerr::Err> CopySeekableBody(std::string& dst, platform::Reader* src);

// Waits d or until ctx ends; the context's error when it ended the wait.
kezerr::Err SleepWithContext(const platform::Context& ctx, std::chrono::nanoseconds d);

// "MissingRegion" and "MissingEndpoint".
kezerr::Err ErrMissingRegion();
kezerr::Err ErrMissingEndpoint();

}  // namespace kez
