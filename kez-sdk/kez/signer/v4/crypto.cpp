#include "kez-sdk/kez/signer/v4/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <stdexcept>

namespace kez::signer::v4 {
namespace {

// Fetching is the expensive part of an OpenSSL 3 call; do it once.
EVP_MD* FetchedSha256() {
  static EVP_MD* md = [] {
    EVP_MD* m = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (m == nullptr) throw std::runtime_error("OpenSSL: SHA256 is not available");
    return m;
  }();
  return md;
}

[[noreturn]] void CryptoFault(const char* what) { throw std::runtime_error(std::string("OpenSSL: ") + what); }

// One digest context per thread, reset between uses: allocating and freeing a
// context (or a MAC context) per HMAC costs more than the hashing itself.
EVP_MD_CTX* ThreadDigestContext() {
  struct Owned {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Owned() { EVP_MD_CTX_free(ctx); }
  };
  thread_local Owned owned;
  if (owned.ctx == nullptr) CryptoFault("digest context");
  return owned.ctx;
}

void HashInto(EVP_MD_CTX* ctx, std::initializer_list<std::string_view> parts, uint8_t* out) {
  unsigned int len = 0;
  if (EVP_DigestInit_ex2(ctx, FetchedSha256(), nullptr) != 1) CryptoFault("digest init");
  for (auto part : parts) {
    if (EVP_DigestUpdate(ctx, part.data(), part.size()) != 1) CryptoFault("digest update");
  }
  if (EVP_DigestFinal_ex(ctx, out, &len) != 1 || len != 32) CryptoFault("digest final");
}

}  // namespace

Digest Sha256(std::string_view data) {
  Digest out{};
  HashInto(ThreadDigestContext(), {data}, out.data());
  return out;
}

// HMAC over the digest directly: the two padded key blocks of the
// construction, hashed on the thread's reusable context.
Digest HmacSha256(std::span<const uint8_t> key, std::string_view data) {
  constexpr size_t kBlock = 64;
  EVP_MD_CTX* ctx = ThreadDigestContext();
  std::array<uint8_t, kBlock> block{};
  if (key.size() > kBlock) {
    HashInto(ctx, {std::string_view(reinterpret_cast<const char*>(key.data()), key.size())}, block.data());
  } else {
    std::copy(key.begin(), key.end(), block.begin());
  }
  auto as_text = [](const auto& bytes) { return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()); };
  std::array<uint8_t, kBlock> pad;
  for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
  Digest inner{};
  HashInto(ctx, {as_text(pad), data}, inner.data());
  for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
  Digest out{};
  HashInto(ctx, {as_text(pad), as_text(inner)}, out.data());
  OPENSSL_cleanse(block.data(), block.size());
  OPENSSL_cleanse(pad.data(), pad.size());
  return out;
}

std::string HexLower(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 0x0F];
  }
  return out;
}

struct Sha256Stream::State {
  EVP_MD_CTX* ctx = nullptr;
};

namespace {

// One finished stream context per thread is kept for the next stream; a
// stream made while another is open gets a fresh one.
struct SpareContext {
  EVP_MD_CTX* ctx = nullptr;
  ~SpareContext() { EVP_MD_CTX_free(ctx); }
};
thread_local SpareContext spare_stream_context;

}  // namespace

Sha256Stream::Sha256Stream() : state_(new State) {
  state_->ctx = std::exchange(spare_stream_context.ctx, nullptr);
  if (state_->ctx == nullptr) state_->ctx = EVP_MD_CTX_new();
  if (state_->ctx == nullptr || EVP_DigestInit_ex2(state_->ctx, FetchedSha256(), nullptr) != 1) {
    EVP_MD_CTX_free(state_->ctx);
    delete state_;
    CryptoFault("digest init");
  }
}

Sha256Stream::~Sha256Stream() {
  if (spare_stream_context.ctx == nullptr && EVP_MD_CTX_reset(state_->ctx) == 1) {
    spare_stream_context.ctx = state_->ctx;
  } else {
    EVP_MD_CTX_free(state_->ctx);
  }
  delete state_;
}

void Sha256Stream::Update(std::string_view data) {
  if (EVP_DigestUpdate(state_->ctx, data.data(), data.size()) != 1) CryptoFault("digest update");
}

Digest Sha256Stream::Final() {
  Digest out{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(state_->ctx, out.data(), &len) != 1) CryptoFault("digest final");
  return out;
}

}  // namespace kez::signer::v4
