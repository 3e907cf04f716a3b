#include "kez-sdk/kez/signer/v4/http_request.h"

#include <algorithm>
#include <cstring>

namespace kez::signer::v4 {

void SetHeader(Header& h, const std::string& name, std::string value) {
  h[name] = std::vector<std::string>{std::move(value)};
}

std::string GetHeader(const Header& h, const std::string& name) {
  auto it = h.find(name);
  if (it == h.end() || it->second.empty()) return "";
  return it->second.front();
}

std::string Url::String() const {
  std::string out = scheme + ":";
  if (!opaque.empty()) {
    out += opaque;
  } else {
    out += "//" + host;
    if (!path.empty() && path.front() != '/') out += "/";
    out += path;
  }
  if (!raw_query.empty()) out += "?" + raw_query;
  return out;
}

base::Result<size_t> MemoryBody::Read(std::span<char> buf) {
  if (pos_ >= static_cast<int64_t>(data_.size())) return 0;
  size_t n = std::min(buf.size(), data_.size() - static_cast<size_t>(pos_));
  std::memcpy(buf.data(), data_.data() + pos_, n);
  pos_ += static_cast<int64_t>(n);
  return n;
}

base::Result<int64_t> MemoryBody::Seek(int64_t offset, Whence whence) {
  int64_t base = whence == Whence::Begin ? 0 : whence == Whence::Current ? pos_ : static_cast<int64_t>(data_.size());
  if (base + offset < 0) return base::Fail("MemoryBody.Seek: negative position");
  pos_ = base + offset;
  return pos_;
}

}  // namespace kez::signer::v4
