#include "kez-sdk-v2/signer/v4/signer.h"

#include <algorithm>

#include "base/strings/strings.h"
#include "kez-sdk-v2/httpbinding/escape_path.h"
#include "kez-sdk/kez/signer/v4/crypto.h"
#include "kez-sdk/kez/signer/v4/query.h"

namespace kezv2::signer::v4 {
namespace {

namespace iv4 = internal::v4;
using kez::signer::v4::Header;

using base::strings::TrimSpace;

void SanitizeHostForHeader(HttpRequest& r) {
  const std::string host = r.host.empty() ? r.url.host : r.host;
  const std::string port = iv4::PortOnly(host);
  if (!port.empty() && iv4::IsDefaultPort(r.url.scheme, port)) r.host = iv4::StripPort(host);
}

struct CanonicalHeaders {
  std::string signed_headers;
  std::string text;  // each line ended by "\n"
};

CanonicalHeaders BuildCanonicalHeaders(const std::string& host, const Header& header, int64_t content_length) {
  std::vector<std::string> names{"host"};
  std::map<std::string, std::vector<std::string>> values{{"host", {host}}};
  if (content_length > 0) {
    names.push_back("content-length");
    values["content-length"] = {std::to_string(content_length)};
  }
  for (const auto& [name, vals] : header) {
    if (!iv4::IgnoredHeaders().IsValid(name)) continue;
    std::string lower = base::strings::AsciiLower(name);
    if (lower == "content-length") continue;  // signed from the request's length above
    auto [it, added] = values.try_emplace(lower);
    if (added) names.push_back(lower);
    it->second.insert(it->second.end(), vals.begin(), vals.end());
  }
  std::sort(names.begin(), names.end());
  CanonicalHeaders out;
  for (const auto& n : names) {
    if (!out.signed_headers.empty()) out.signed_headers.push_back(';');
    out.signed_headers += n;
    out.text += n + ":";
    if (n == "host") {
      out.text += iv4::StripExcessSpaces(host);
    } else {
      const auto& vs = values[n];
      for (size_t i = 0; i < vs.size(); ++i) {
        if (i > 0) out.text.push_back(',');
        out.text += TrimSpace(iv4::StripExcessSpaces(vs[i]));
      }
    }
    out.text.push_back('\n');
  }
  return out;
}

}  // namespace

std::string GetURIPath(const kez::signer::v4::Url& url) {
  if (!url.opaque.empty()) {
    std::string_view op = url.opaque;
    op = op.substr(0, op.find('?'));
    if (op.starts_with("//")) op.remove_prefix(2);
    size_t slash = op.find('/');
    return slash == std::string_view::npos ? "/" : std::string(op.substr(slash));
  }
  return url.path.empty() ? "/" : url.path;
}

Signer NewSigner(const std::vector<SignerOption>& opts) {
  Signer s;
  for (const auto& o : opts) o(s.options);
  s.keyDerivator = std::make_shared<iv4::SigningKeyDeriver>();
  return s;
}

base::Result<SigningDetails> Signer::SignHTTP(const Credentials& credentials, HttpRequest& request,
                                              const std::string& payload_hash, const std::string& service,
                                              const std::string& region, TimePoint signing_time,
                                              const std::vector<SignerOption>& opts) {
  SignerOptions o = options;
  for (const auto& f : opts) f(o);
  iv4::SigningTime t(signing_time);

  auto query = kez::signer::v4::ParseQuery(request.url.raw_query);
  if (!query) return base::Fail(query.error());
  kez::signer::v4::SetHeader(request.header, "X-Vup-Date", t.TimeFormat());
  if (!credentials.SessionToken.empty()) {
    kez::signer::v4::SetHeader(request.header, "X-Vup-Security-Token", credentials.SessionToken);
  }
  for (auto& [k, v] : *query) std::sort(v.begin(), v.end());
  SanitizeHostForHeader(request);

  const std::string scope = iv4::BuildCredentialScope(t, region, service);
  const std::string credential = credentials.AccessKeyID + "/" + scope;
  const std::string host = request.host.empty() ? request.url.host : request.host;
  CanonicalHeaders headers = BuildCanonicalHeaders(host, request.header, request.content_length);

  const std::string canonical_query = kez::signer::v4::EncodeQueryCanonical(*query);
  std::string path = GetURIPath(request.url);
  if (!o.DisableURIPathEscaping) path = httpbinding::EscapePath(path, false);

  SigningDetails d;
  d.SignedHeaders = headers.signed_headers;
  d.CanonicalRequest = request.method + "\n" + path + "\n" + canonical_query + "\n" + headers.text + "\n" +
                       headers.signed_headers + "\n" + payload_hash;
  d.StringToSign = "KEZ4-HMAC-SHA256\n" + t.TimeFormat() + "\n" + scope + "\n" +
                   kez::signer::v4::HexLower(kez::signer::v4::Sha256(d.CanonicalRequest));
  auto deriver = keyDerivator ? keyDerivator : std::make_shared<iv4::SigningKeyDeriver>();
  const iv4::Key key = deriver->DeriveKey(credentials, service, region, t);
  d.Signature = kez::signer::v4::HexLower(iv4::HMACSHA256(key, d.StringToSign));

  kez::signer::v4::SetHeader(request.header, "Authorization",
                             "KEZ4-HMAC-SHA256 Credential=" + credential + ", SignedHeaders=" + headers.signed_headers +
                                 ", Signature=" + d.Signature);
  request.url.raw_query = canonical_query;
  return d;
}

}  // namespace kezv2::signer::v4
