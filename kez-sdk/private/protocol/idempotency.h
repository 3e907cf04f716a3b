// Idempotency tokens: random version-4 UUID texts written in place of unset
// idempotency-token members. The random source is process-wide; it may be
// replaced (tests do), and reads from several threads at once are safe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result/result.h"
#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol {

// Fills as much of the buffer as it can; answers the count read (0 at the end
// of the source) or an error.
using RandReader = std::function<base::Result<size_t>(std::span<uint8_t>)>;

// Installs a byte source and answers the previous one; an empty function
// restores the default, OpenSSL's cryptographically secure generator.
RandReader SetRandReader(RandReader reader);

// Whether a member gets a fresh token on the wire: it is text tagged
// `idempotencyToken` (any non-empty tag value) and the caller left it empty
// (plain text) or unset (optional text; a present "" is sent as it is).
// Members of any other kind never do.
bool CanSetIdempotencyToken(const std::string& value, std::string_view idempotency_token_tag);
bool CanSetIdempotencyToken(const std::optional<std::string>& value, std::string_view idempotency_token_tag);
template <typename T>
bool CanSetIdempotencyToken(const T&, std::string_view) {
  return false;
}

// The slot a body builder writes for a member: `token`, holding a fresh
// token, in place of an idempotency-token member the caller left unset; the
// member's own slot otherwise. The caller's record is not changed.
base::Result<const void*> TokenOrSlot(const shape::FieldDesc& f, const void* slot, std::optional<std::string>& token);

// A fresh token from 16 random bytes. A failed or short read of the random
// source fails the token: a predictable token would let two different
// requests pass for retries of one another.
base::Result<std::string> GetIdempotencyToken();

// Sets the version (4) and variant (RFC 4122) bits in place and answers the
// bytes as upper-case 8-4-4-4-12 hex.
std::string UUIDVersion4(std::array<uint8_t, 16>& bytes);

}  // namespace kez::protocol
