// SHA-256 and HMAC-SHA-256 over OpenSSL 3, with the algorithm objects fetched
// once per process. All functions are safe to call from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kez::signer::v4 {

using Digest = std::array<uint8_t, 32>;

Digest Sha256(std::string_view data);
Digest HmacSha256(std::span<const uint8_t> key, std::string_view data);
std::string HexLower(std::span<const uint8_t> bytes);

// Incremental SHA-256 for bodies read in pieces. One owner at a time.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void Update(std::string_view data);
  Digest Final();

 private:
  struct State;
  State* state_;
};

}  // namespace kez::signer::v4
