// The rewindable body wrapper handed to the HTTP client for one attempt. All
// wrappers of a request share the body; each wrapper's lock serialises its
// reads and seeks, and once closed it never touches the body again, so an
// earlier attempt's wrapper cannot move the body under the next attempt.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "kez-sdk/kez/platform/io.h"

namespace kez::request {

class OffsetReader final : public platform::Reader, public platform::Seeker, public platform::Closer {
 public:
  // Positions buf at offset from its start.
  static std::pair<std::shared_ptr<OffsetReader>, kezerr::Err> Make(platform::ReaderPtr buf, int64_t offset);
  platform::ReadResult Read(char* out, size_t len) override;
  platform::SeekResult Seek(int64_t offset, platform::Whence whence) override;
  // Never closes the shared body.
  kezerr::Err Close() override;
  std::pair<std::shared_ptr<OffsetReader>, kezerr::Err> CloseAndCopy(int64_t offset);

 private:
  explicit OffsetReader(platform::ReaderPtr buf) : buf_(std::move(buf)) {}
  platform::ReaderPtr buf_;
  std::mutex lock_;
  bool closed_ = false;
};

}  // namespace kez::request
