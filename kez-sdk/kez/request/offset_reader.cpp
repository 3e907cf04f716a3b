#include "kez-sdk/kez/request/offset_reader.h"

namespace kez::request {

std::pair<std::shared_ptr<OffsetReader>, kezerr::Err> OffsetReader::Make(platform::ReaderPtr buf, int64_t offset) {
  if (auto* s = platform::AsSeeker(buf.get())) {
    if (auto r = s->Seek(offset, platform::Whence::Start); r.err) return {nullptr, r.err};
  }
  return {std::shared_ptr<OffsetReader>(new OffsetReader(std::move(buf))), nullptr};
}

platform::ReadResult OffsetReader::Read(char* out, size_t len) {
  std::lock_guard<std::mutex> g(lock_);
  if (closed_) return {};
  return buf_->Read(out, len);
}

platform::SeekResult OffsetReader::Seek(int64_t offset, platform::Whence whence) {
  std::lock_guard<std::mutex> g(lock_);
  if (auto* s = platform::AsSeeker(buf_.get())) return s->Seek(offset, whence);
  return {0, nullptr};
}

kezerr::Err OffsetReader::Close() {
  std::lock_guard<std::mutex> g(lock_);
  closed_ = true;
  return nullptr;
}

std::pair<std::shared_ptr<OffsetReader>, kezerr::Err> OffsetReader::CloseAndCopy(int64_t offset) {
  Close();
  return Make(buf_, offset);
}

}  // namespace kez::request
