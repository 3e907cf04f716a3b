#include "kez-sdk/kez/signer/v4/crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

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

[[noreturn]] void CryptoFault(const char* what);

// An HMAC context with its digest already chosen: duplicating it skips the
// digest lookup that a fresh context repeats on every init.
const EVP_MAC_CTX* HmacTemplate() {
  static EVP_MAC_CTX* tmpl = [] {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (mac == nullptr) CryptoFault("HMAC is not available");
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);  // the context keeps its own reference
    char digest_name[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
                           OSSL_PARAM_construct_end()};
    if (ctx == nullptr || EVP_MAC_CTX_set_params(ctx, params) != 1) CryptoFault("HMAC context");
    return ctx;
  }();
  return tmpl;
}

[[noreturn]] void CryptoFault(const char* what) { throw std::runtime_error(std::string("OpenSSL: ") + what); }

}  // namespace

Digest Sha256(std::string_view data) {
  Digest out{};
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &len, FetchedSha256(), nullptr) != 1) CryptoFault("digest");
  return out;
}

Digest HmacSha256(std::span<const uint8_t> key, std::string_view data) {
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_dup(HmacTemplate());
  if (ctx == nullptr) CryptoFault("HMAC context");
  Digest out{};
  size_t len = 0;
  bool ok = EVP_MAC_init(ctx, key.data(), key.size(), nullptr) == 1 &&
            EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1 &&
            EVP_MAC_final(ctx, out.data(), &len, out.size()) == 1;
  EVP_MAC_CTX_free(ctx);
  if (!ok || len != out.size()) CryptoFault("HMAC");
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

Sha256Stream::Sha256Stream() : state_(new State) {
  state_->ctx = EVP_MD_CTX_new();
  if (state_->ctx == nullptr || EVP_DigestInit_ex2(state_->ctx, FetchedSha256(), nullptr) != 1) {
    EVP_MD_CTX_free(state_->ctx);
    delete state_;
    CryptoFault("digest init");
  }
}

Sha256Stream::~Sha256Stream() {
  EVP_MD_CTX_free(state_->ctx);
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
