#include "tests/sdksession/signature_check.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "base/strings/strings.h"

namespace sdksession {
namespace {

std::string Hex(const unsigned char* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += d[p[i] >> 4];
    out += d[p[i] & 15];
  }
  return out;
}

std::string Sha256Hex(const std::string& s) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), md);
  return Hex(md, sizeof md);
}

std::string Hmac(const std::string& key, const std::string& msg) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(msg.data()),
       msg.size(), md, &n);
  return std::string(reinterpret_cast<char*>(md), n);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The path as the services hash it: the path as sent is escaped once more
// ('%' included), except by object storage, which hashes it as sent.
std::string CanonicalPath(const std::string& path, const std::string& service) {
  if (service == "bynk") return path;
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += "0123456789ABCDEF"[c >> 4];
      out += "0123456789ABCDEF"[c & 15];
    }
  }
  return out;
}

bool TakePrefix(std::string& s, const std::string& prefix) {
  if (s.rfind(prefix, 0) != 0) return false;
  s = s.substr(prefix.size());
  return true;
}

}  // namespace

bool ParseAuthorization(const std::string& header, AuthorizationParts& out) {
  std::string rest = header;
  if (!TakePrefix(rest, "KEZ4-HMAC-SHA256 Credential=")) return false;
  auto parts = Split(rest, ',');
  if (parts.size() != 3) return false;
  auto scope = Split(parts[0], '/');
  if (scope.size() != 5 || scope[4] != "kez4_request") return false;
  out.AccessKeyID = scope[0];
  out.Date = scope[1];
  out.Region = scope[2];
  out.Service = scope[3];
  std::string sh = parts[1], sig = parts[2];
  if (!TakePrefix(sh, " SignedHeaders=") || !TakePrefix(sig, " Signature=")) return false;
  out.SignedHeaders = sh;
  out.Signature = sig;
  return true;
}

std::string ExpectedSignature(const tests::support::scriptedhttp::RecordedRequest& req, const AuthorizationParts& auth,
                              const std::string& secret) {
  std::string path = req.Target, query;
  if (auto q = path.find('?'); q != std::string::npos) {
    query = path.substr(q + 1);
    path = path.substr(0, q);
  }
  auto pairs = query.empty() ? std::vector<std::string>{} : Split(query, '&');
  std::sort(pairs.begin(), pairs.end());
  std::string canonicalQuery;
  for (const auto& p : pairs) canonicalQuery += (canonicalQuery.empty() ? "" : "&") + p;

  std::string canonicalHeaders;
  for (const auto& name : Split(auth.SignedHeaders, ';')) {
    std::string values;
    for (const auto& [k, v] : req.Headers)
      if (base::strings::AsciiLower(k) == name) values += (values.empty() ? "" : ",") + Trim(v);
    canonicalHeaders += name + ":" + values + "\n";
  }
  const std::string canonical = req.Method + "\n" + CanonicalPath(path, auth.Service) + "\n" + canonicalQuery + "\n" +
                                canonicalHeaders + "\n" + auth.SignedHeaders + "\n" + Sha256Hex(req.Body);
  const std::string scope = auth.Date + "/" + auth.Region + "/" + auth.Service + "/kez4_request";
  const std::string toSign =
      "KEZ4-HMAC-SHA256\n" + req.Header("X-Vup-Date") + "\n" + scope + "\n" + Sha256Hex(canonical);
  std::string key = Hmac("KEZ4" + secret, auth.Date);
  key = Hmac(key, auth.Region);
  key = Hmac(key, auth.Service);
  key = Hmac(key, "kez4_request");
  const std::string sig = Hmac(key, toSign);
  return Hex(reinterpret_cast<const unsigned char*>(sig.data()), sig.size());
}

}  // namespace sdksession
