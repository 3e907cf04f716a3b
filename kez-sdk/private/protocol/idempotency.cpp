#include "kez-sdk/private/protocol/idempotency.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace kez::protocol {
namespace {

base::Result<size_t> SecureRandom(std::span<uint8_t> buf) {
  if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) {
    return base::Fail("secure random source failed: code " + std::to_string(ERR_get_error()));
  }
  return buf.size();
}

std::mutex g_mutex;
std::shared_ptr<const RandReader> g_reader = std::make_shared<const RandReader>(SecureRandom);

std::shared_ptr<const RandReader> CurrentReader() {
  std::lock_guard lock(g_mutex);
  return g_reader;
}

}  // namespace

RandReader SetRandReader(RandReader reader) {
  auto next = std::make_shared<const RandReader>(reader ? std::move(reader) : RandReader(SecureRandom));
  std::lock_guard lock(g_mutex);
  RandReader previous = *g_reader;
  g_reader = std::move(next);
  return previous;
}

bool CanSetIdempotencyToken(const std::string& value, std::string_view tag) { return !tag.empty() && value.empty(); }

// An optional text the caller set, even to "", is the caller's token.
bool CanSetIdempotencyToken(const std::optional<std::string>& value, std::string_view tag) {
  return !tag.empty() && !value;
}

base::Result<std::string> GetIdempotencyToken() {
  auto reader = CurrentReader();
  std::array<uint8_t, 16> bytes{};
  size_t have = 0;
  while (have < bytes.size()) {
    auto n = (*reader)(std::span<uint8_t>(bytes).subspan(have));
    if (!n) return base::Fail("idempotency token: reading the random source", n.error());
    if (*n == 0) {
      return base::Fail("idempotency token: the random source ended after " + std::to_string(have) + " of 16 bytes");
    }
    have += std::min(*n, bytes.size() - have);
  }
  return UUIDVersion4(bytes);
}

std::string UUIDVersion4(std::array<uint8_t, 16>& b) {
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0F]);
  }
  return out;
}

base::Result<const void*> TokenOrSlot(const shape::FieldDesc& f, const void* slot, std::optional<std::string>& token) {
  if (f.type->kind != shape::Kind::String ||
      !CanSetIdempotencyToken(*static_cast<const shape::StringSlot*>(slot), f.Has(shape::kIdempotencyToken) ? "true" : "")) {
    return slot;
  }
  auto tok = GetIdempotencyToken();
  if (!tok) return std::unexpected(tok.error());
  token = std::move(*tok);
  return static_cast<const void*>(&token);
}

}  // namespace kez::protocol
