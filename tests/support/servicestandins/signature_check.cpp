#include "tests/support/servicestandins/signature_check.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace tests::support::servicestandins {
namespace {

using Bytes = std::vector<unsigned char>;

std::string Hex(const unsigned char* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

std::string Sha256Hex(const std::string& data) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  return Hex(d, sizeof d);
}

Bytes Hmac(const Bytes& key, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &n);
  return Bytes(out, out + n);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// Outer blanks dropped, inner runs of blanks made one.
std::string Squeeze(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every byte but unreserved characters and "/" as %XX.
std::string EscapePath(const std::string& path) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::string Member(const std::string& auth, const std::string& key) {
  size_t at = auth.find(key + "=");
  if (at == std::string::npos) return "";
  size_t start = at + key.size() + 1;
  return auth.substr(start, auth.find(',', start) - start);
}

}  // namespace

base::Status VerifySignature(const scriptedhttp::RecordedRequest& request, const SigningKeys& keys) {
  const std::string auth = request.Header("Authorization");
  const std::string algorithm = "KEZ4-HMAC-SHA256";
  if (!auth.starts_with(algorithm + " ")) return base::Fail("no version-4 Authorization header: \"" + auth + "\"");
  auto scope = Split(Member(auth, "Credential"), '/');
  if (scope.size() != 5 || scope[4] != "kez4_request") return base::Fail("malformed credential scope in " + auth);
  if (scope[0] != keys.AccessKeyId || scope[2] != keys.Region || scope[3] != keys.Service) {
    return base::Fail("signed for another key, region or service: " + auth);
  }
  const std::string stamp = request.Header("X-Vup-Date");
  if (stamp.size() != 16 || stamp.substr(0, 8) != scope[1]) return base::Fail("signing date and scope differ");

  const std::string signedHeaders = Member(auth, "SignedHeaders");
  std::string canonicalHeaders;
  for (const auto& name : Split(signedHeaders, ';')) {
    std::string joined;
    for (const auto& [k, v] : request.Headers) {
      if (Lower(k) != name) continue;
      if (!joined.empty()) joined += ",";
      joined += Squeeze(v);
    }
    canonicalHeaders += name + ":" + joined + "\n";
  }
  const std::string path = request.Target.substr(0, request.Target.find('?'));
  std::string query;
  if (size_t q = request.Target.find('?'); q != std::string::npos) {
    auto pairs = Split(request.Target.substr(q + 1), '&');
    std::sort(pairs.begin(), pairs.end());
    for (const auto& p : pairs) query += (query.empty() ? "" : "&") + p;
  }
  const std::string canonical = request.Method + "\n" + EscapePath(path) + "\n" + query + "\n" + canonicalHeaders +
                                "\n" + signedHeaders + "\n" + Sha256Hex(request.Body);
  const std::string credentialScope = scope[1] + "/" + scope[2] + "/" + scope[3] + "/kez4_request";
  const std::string toSign = algorithm + "\n" + stamp + "\n" + credentialScope + "\n" + Sha256Hex(canonical);

  std::string secret = "KEZ4" + keys.SecretAccessKey;
  Bytes key = Hmac(Bytes(secret.begin(), secret.end()), scope[1]);
  key = Hmac(key, keys.Region);
  key = Hmac(key, keys.Service);
  key = Hmac(key, "kez4_request");
  Bytes sig = Hmac(key, toSign);
  const std::string want = Hex(sig.data(), sig.size());
  if (Member(auth, "Signature") != want) return base::Fail("signature differs; canonical request:\n" + canonical);
  return {};
}

}  // namespace tests::support::servicestandins
