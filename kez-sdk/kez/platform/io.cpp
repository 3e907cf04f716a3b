#include "kez-sdk/kez/platform/io.h"

#include <algorithm>
#include <cstring>

namespace kez::platform {

ReadResult BytesReader::Read(char* buf, size_t len) {
  if (pos_ >= data_.size() || len == 0) return {};
  size_t n = std::min(len, data_.size() - pos_);
  std::memcpy(buf, data_.data() + pos_, n);
  pos_ += n;
  return {n, nullptr};
}

SeekResult BytesReader::Seek(int64_t offset, Whence whence) {
  int64_t base = whence == Whence::Start ? 0 : whence == Whence::Current ? static_cast<int64_t>(pos_)
                                                                         : static_cast<int64_t>(data_.size());
  int64_t target = base + offset;
  if (target < 0) return {0, kezerr::Plain("bytes.Reader.Seek: negative position")};
  pos_ = static_cast<size_t>(target);
  return {target, nullptr};
}

std::pair<std::string, kezerr::Err> ReadAll(Reader& r) {
  std::string out;
  char buf[16384];
  for (;;) {
    auto [n, err] = r.Read(buf, sizeof buf);
    out.append(buf, n);
    if (err) return {std::move(out), err};
    if (n == 0) return {std::move(out), nullptr};
  }
}

const kezerr::Err& ErrEndOfData() {
  static const kezerr::Err e = kezerr::Plain("end of data");
  return e;
}

const kezerr::Err& ErrUnexpectedEndOfData() {
  static const kezerr::Err e = kezerr::Plain("unexpected end of data");
  return e;
}

kezerr::Err ReadFull(Reader& r, char* buf, size_t len) {
  size_t got = 0;
  while (got < len) {
    auto [n, err] = r.Read(buf + got, len - got);
    got += n;
    if (got == len) return nullptr;
    if (err) return err;
    if (n == 0) return got == 0 ? ErrEndOfData() : ErrUnexpectedEndOfData();
  }
  return nullptr;
}

}  // namespace kez::platform
