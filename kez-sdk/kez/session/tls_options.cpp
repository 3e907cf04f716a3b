#include "kez-sdk/kez/session/tls_options.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "base/result/sys_error.h"
#include "kez-sdk/kez/session/coded.h"

namespace kez::session {
namespace {


constexpr const char* kCAErr = "LoadCustomCABundleError";
constexpr const char* kCertErr = "LoadClientTLSCertError";

std::unexpected<base::Error> Fail(const char* code, const std::string& msg) {
  return std::unexpected(Coded(code, msg).ToError());
}
std::unexpected<base::Error> Fail(const char* code, const std::string& msg, base::Error cause) {
  return std::unexpected(Coded(code, msg, std::move(cause)).ToError());
}

std::string OpenSSLError() {
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return "no PEM data found";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

base::Result<std::string> ReadAll(std::istream& in) {
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return base::Fail("read error");
  return out.str();
}

// One option: the caller's stream, else the named file, else nothing.
struct Source {
  std::istream* stream = nullptr;
  std::unique_ptr<std::ifstream> file;
};

base::Result<Source> OpenSource(std::istream* given, const std::string& filename, const char* display,
                                const char* code) {
  Source s;
  s.stream = given;
  if (given || filename.empty()) return s;
  s.file = std::make_unique<std::ifstream>(filename, std::ios::binary);
  if (!*s.file) return Fail(code, fmt::format("failed to open {} file", display), base::Error(base::ErrnoText(errno)));
  s.stream = s.file.get();
  return s;
}

int CountCertificates(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  int count = 0;
  for (;;) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long len = 0;
    if (PEM_read_bio(bio.get(), &name, &header, &data, &len) != 1) break;
    if (std::strcmp(name, "CERTIFICATE") == 0) {
      const unsigned char* p = data;
      if (X509* x = d2i_X509(nullptr, &p, len)) {
        ++count;
        X509_free(x);
      }
    }
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  ERR_clear_error();
  return count;
}

base::Status CheckKeyPair(const std::string& certPem, const std::string& keyPem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> cb(BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size())),
                                               BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(cb.get(), nullptr, nullptr, nullptr), X509_free);
  if (!cert) return base::Fail("failed to find certificate PEM data: " + OpenSSLError());
  std::unique_ptr<BIO, decltype(&BIO_free)> kb(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())),
                                               BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PrivateKey(kb.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  if (!key) return base::Fail("failed to find private key PEM data: " + OpenSSLError());
  if (X509_check_private_key(cert.get(), key.get()) != 1)
    return base::Fail("private key does not match public key: " + OpenSSLError());
  return {};
}

}  // namespace

base::Result<TLSMaterial> LoadTLSMaterial(const TLSFiles& files, const TLSStreams& streams) {
  auto ca = OpenSource(streams.CustomCABundle, files.CustomCABundle, "custom CA bundle PEM", kCAErr);
  if (!ca) return std::unexpected(ca.error());
  auto cert = OpenSource(streams.ClientTLSCert, files.ClientTLSCert, "custom client TLS cert", kCertErr);
  if (!cert) return std::unexpected(cert.error());
  auto key = OpenSource(streams.ClientTLSKey, files.ClientTLSKey, "custom client TLS key", kCertErr);
  if (!key) return std::unexpected(key.error());

  TLSMaterial out;
  if (ca->stream) {
    auto pem = ReadAll(*ca->stream);
    if (!pem) return Fail(kCAErr, "failed to read custom CA bundle PEM file", pem.error());
    if (CountCertificates(*pem) == 0) return Fail(kCAErr, "failed to load custom CA bundle PEM file");
    out.CABundlePEM = std::move(*pem);
  }
  bool haveCert = cert->stream != nullptr, haveKey = key->stream != nullptr;
  if (haveCert != haveKey)
    return Fail(kCertErr, fmt::format("client TLS cert({}) and key({}) must both be provided", haveCert, haveKey));
  if (haveCert) {
    auto c = ReadAll(*cert->stream);
    if (!c) return Fail(kCertErr, "unable to get read client TLS cert file", c.error());
    auto k = ReadAll(*key->stream);
    if (!k) return Fail(kCertErr, "unable to get read client TLS key file", k.error());
    if (auto st = CheckKeyPair(*c, *k); !st)
      return Fail(kCertErr, "unable to load x509 key pair from client cert", st.error());
    out.ClientCertPEM = std::move(*c);
    out.ClientKeyPEM = std::move(*k);
  }
  return out;
}

base::Status ApplyTLSMaterial(CURL* handle, const TLSMaterial& m) {
  auto blob = [](const std::string& s) {
    curl_blob b{};
    b.data = const_cast<char*>(s.data());
    b.len = s.size();
    b.flags = CURL_BLOB_COPY;
    return b;
  };
  auto check = [](CURLcode rc, const char* what) -> base::Status {
    if (rc != CURLE_OK) return base::Fail(fmt::format("unable to set {}: {}", what, curl_easy_strerror(rc)));
    return {};
  };
  if (!m.CABundlePEM.empty()) {
    curl_blob b = blob(m.CABundlePEM);
    if (auto st = check(curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &b), "CA bundle"); !st) return st;
    // Only the bundle's certificates are trusted.
    if (auto st = check(curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr), "CA path"); !st) return st;
  }
  if (!m.ClientCertPEM.empty()) {
    curl_blob c = blob(m.ClientCertPEM);
    curl_blob k = blob(m.ClientKeyPEM);
    if (auto st = check(curl_easy_setopt(handle, CURLOPT_SSLCERT_BLOB, &c), "client certificate"); !st) return st;
    if (auto st = check(curl_easy_setopt(handle, CURLOPT_SSLCERTTYPE, "PEM"), "certificate type"); !st) return st;
    if (auto st = check(curl_easy_setopt(handle, CURLOPT_SSLKEY_BLOB, &k), "client key"); !st) return st;
    if (auto st = check(curl_easy_setopt(handle, CURLOPT_SSLKEYTYPE, "PEM"), "key type"); !st) return st;
  }
  return {};
}

}  // namespace kez::session
