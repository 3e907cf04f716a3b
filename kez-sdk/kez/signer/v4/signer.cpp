#include "kez-sdk/kez/signer/v4/signer.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/strings/strings.h"
#include "kez-sdk/kez/signer/v4/crypto.h"
#include "kez-sdk/kez/signer/v4/header_rules.h"
#include "kez-sdk/kez/signer/v4/query.h"
#include "kez-sdk/private/protocol/rest/escape_path.h"

namespace kez::signer::v4 {
namespace {

using std::chrono::nanoseconds;

constexpr char kScopeTerminator[] = "kez4_request";
constexpr char kDateHeader[] = "X-Vup-Date";
constexpr char kTokenHeader[] = "X-Vup-Security-Token";
constexpr char kContentShaHeader[] = "X-Vup-Content-Sha256";
constexpr char kAuthorizationHeader[] = "Authorization";
constexpr char kSignatureParam[] = "X-Vup-Signature";
constexpr char kMask[] = "****";

// Everything one signature builds, step by step.
struct SigningContext {
  std::string service;
  std::string region;
  HttpRequest* request = nullptr;
  std::shared_ptr<Body> body;
  Query query;
  TimePoint time;
  nanoseconds expiry{0};
  bool is_presign = false;
  bool unsigned_payload = false;
  bool disable_path_escaping = false;
  CredentialsValue cred;
  Header SignedHeaderVals;
  std::string body_digest, signed_headers, canonical_headers, canonical_string, credential_string, string_to_sign,
      signature;
};

// "YYYYMMDDTHHMMSSZ", written without a formatting library: it is on every
// signature's path.
std::string LongTime(TimePoint t) {
  auto secs = std::chrono::floor<std::chrono::seconds>(t);
  auto day = std::chrono::floor<std::chrono::days>(secs);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss hms{secs - day};
  std::string out = "00000000T000000Z";
  auto put = [&out](size_t at, size_t width, long value) {
    for (size_t i = 0; i < width; ++i, value /= 10) out[at + width - 1 - i] = static_cast<char>('0' + value % 10);
  };
  put(0, 4, static_cast<int>(ymd.year()));
  put(4, 2, static_cast<unsigned>(ymd.month()));
  put(6, 2, static_cast<unsigned>(ymd.day()));
  put(9, 2, hms.hours().count());
  put(11, 2, hms.minutes().count());
  put(13, 2, hms.seconds().count());
  return out;
}

using base::strings::Concat;
using base::strings::TrimSpace;

bool IsRequestSigned(const SigningContext& ctx) {
  if (ctx.is_presign) {
    auto it = ctx.query.find(kSignatureParam);
    if (it != ctx.query.end() && !it->second.empty() && !it->second.front().empty()) return true;
  }
  return !GetHeader(ctx.request->header, kAuthorizationHeader).empty();
}

void HandlePresignRemoval(SigningContext& ctx) {
  if (!ctx.is_presign) return;
  for (const char* key : {"X-Vup-Algorithm", "X-Vup-Signature", "X-Vup-Security-Token", "X-Vup-Date", "X-Vup-Expires",
                          "X-Vup-Credential", "X-Vup-SignedHeaders"}) {
    ctx.query.erase(key);
  }
  ctx.request->url.raw_query = EncodeQueryForm(ctx.query);
}

void AssignVupQueryValues(SigningContext& ctx) {
  if (ctx.is_presign) {
    ctx.query["X-Vup-Algorithm"] = {kAlgorithm};
    if (!ctx.cred.SessionToken.empty()) {
      ctx.query[kTokenHeader] = {ctx.cred.SessionToken};
    } else {
      ctx.query.erase(kTokenHeader);
    }
    return;
  }
  if (!ctx.cred.SessionToken.empty()) SetHeader(ctx.request->header, kTokenHeader, ctx.cred.SessionToken);
}

// The hash of the body from its current position to its end; the body is
// rewound to where it was and never buffered whole.
base::Result<std::string> HashBody(Body& body) {
  auto start = body.Seek(0, Whence::Current);
  if (!start) return base::Fail(start.error());
  int64_t remaining = -1;
  if (auto end = body.Seek(0, Whence::End); end) {
    if (auto back = body.Seek(*start, Whence::Begin); back) remaining = *end - *start;
  }
  Sha256Stream hash;
  std::array<char, 16384> buf;
  int64_t copied = 0;
  while (remaining < 0 || copied < remaining) {
    size_t want = buf.size();
    if (remaining >= 0) want = static_cast<size_t>(std::min<int64_t>(remaining - copied, want));
    auto n = body.Read(std::span<char>(buf.data(), want));
    if (!n || *n == 0) break;  // a read error ends the copy; the final seek decides
    hash.Update(std::string_view(buf.data(), *n));
    copied += static_cast<int64_t>(*n);
  }
  auto digest = hash.Final();
  if (auto back = body.Seek(*start, Whence::Begin); !back) return base::Fail(back.error());
  return HexLower(digest);
}

base::Status BuildBodyDigest(SigningContext& ctx) {
  std::string existing = GetHeader(ctx.request->header, kContentShaHeader);
  if (!existing.empty()) {
    ctx.body_digest = existing;
    return {};
  }
  const bool object_storage = ctx.service == "bynk" || ctx.service == "bynk-object-fennix";
  bool write_header = ctx.unsigned_payload || object_storage || ctx.service == "frostvault";
  const bool object_storage_presign = ctx.is_presign && object_storage;
  std::string digest;
  if (ctx.unsigned_payload || object_storage_presign) {
    digest = kUnsignedPayload;
    write_header = !object_storage_presign;
  } else if (!ctx.body) {
    digest = kEmptyBodySha256;
  } else {
    if (!ctx.body->Seekable()) {
      return base::Fail("cannot use unseekable request body " + ctx.body->TypeName() + ", for signed request with body");
    }
    auto h = HashBody(*ctx.body);
    if (!h) return base::Fail(h.error());
    digest = std::move(*h);
  }
  if (write_header) SetHeader(ctx.request->header, kContentShaHeader, digest);
  ctx.body_digest = std::move(digest);
  return {};
}

// Appends `line` with its outer spaces trimmed and every run of spaces
// inside shortened to one.
void AppendStripped(std::string& out, std::string_view line) {
  size_t b = line.find_first_not_of(' ');
  if (b == std::string_view::npos) return;
  line = line.substr(b, line.find_last_not_of(' ') - b + 1);
  for (size_t run = line.find("  "); run != std::string_view::npos; run = line.find("  ")) {
    out.append(line.substr(0, run + 1));
    line.remove_prefix(line.find_first_not_of(' ', run));
  }
  out.append(line);
}

// Names are lower-cased once into a sorted list; entries that differ only in
// letter case end up adjacent (in the header map's order) and are merged.
void BuildCanonicalHeaders(SigningContext& ctx, const Rule& rule, const Header& header) {
  struct Entry {
    std::string name;
    const std::vector<std::string>* values;
  };
  std::vector<Entry> entries;
  entries.reserve(header.size() + 1);
  entries.push_back({"host", nullptr});
  for (const auto& [name, values] : header) {
    if (rule.IsValid(name)) entries.push_back({base::strings::AsciiLower(name), &values});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

  ctx.signed_headers.clear();
  ctx.canonical_headers.clear();
  std::string line;
  for (size_t i = 0; i < entries.size();) {
    // The URL's host is a group of its own; a "Host" header beside it is
    // signed as a second "host" line that also carries the URL's host.
    size_t end = i + 1;
    if (entries[i].values != nullptr) {
      while (end < entries.size() && entries[end].name == entries[i].name) ++end;
    }
    if (!ctx.signed_headers.empty()) ctx.signed_headers.push_back(';');
    ctx.signed_headers += entries[i].name;
    line.assign(entries[i].name).push_back(':');
    if (entries[i].name == "host") line += ctx.request->host.empty() ? ctx.request->url.host : ctx.request->host;
    if (entries[i].values != nullptr) {
      std::vector<std::string> merged;
      for (size_t k = i; k < end; ++k) {
        for (const auto& v : *entries[k].values) {
          if (entries[i].name != "host") {
            if (!merged.empty()) line.push_back(',');
            line += TrimSpace(v);
          }
          merged.push_back(v);
        }
      }
      ctx.SignedHeaderVals.emplace_hint(ctx.SignedHeaderVals.end(), std::move(entries[i].name), std::move(merged));
    }
    if (i > 0) ctx.canonical_headers.push_back('\n');
    AppendStripped(ctx.canonical_headers, line);
    i = end;
  }
  if (ctx.is_presign) ctx.query["X-Vup-SignedHeaders"] = {ctx.signed_headers};
}

base::Result<std::string> CanonicalPath(const Url& url) {
  if (!url.opaque.empty()) {
    size_t pos = std::string::npos;
    for (int seen = 0, i = 0; i < static_cast<int>(url.opaque.size()); ++i) {
      if (url.opaque[i] == '/' && ++seen == 3) {
        pos = static_cast<size_t>(i);
        break;
      }
    }
    if (pos == std::string::npos) {
      return base::Fail("cannot sign a URL whose opaque part \"" + url.opaque + "\" has fewer than three \"/\"");
    }
    return "/" + url.opaque.substr(pos + 1);
  }
  return url.path.empty() ? std::string("/") : url.path;
}

base::Status BuildCanonicalString(SigningContext& ctx) {
  ctx.request->url.raw_query = EncodeQueryCanonical(ctx.query);
  auto path = CanonicalPath(ctx.request->url);
  if (!path) return base::Fail(path.error());
  std::string uri = ctx.disable_path_escaping ? *path : kez::protocol::rest::EscapePath(*path, false);
  ctx.canonical_string = Concat({ctx.request->method, "\n", uri, "\n", ctx.request->url.raw_query, "\n",
                                 ctx.canonical_headers, "\n\n", ctx.signed_headers, "\n", ctx.body_digest});
  return {};
}

base::Status Build(SigningContext& ctx, bool disable_hoisting, DerivedKeyCache& cache) {
  const std::string long_time = LongTime(ctx.time);
  if (ctx.is_presign) {
    ctx.query["X-Vup-Date"] = {long_time};
    ctx.query["X-Vup-Expires"] = {std::to_string(std::chrono::duration_cast<std::chrono::seconds>(ctx.expiry).count())};
  } else {
    SetHeader(ctx.request->header, kDateHeader, long_time);
  }

  ctx.credential_string =
      Concat({std::string_view(long_time).substr(0, 8), "/", ctx.region, "/", ctx.service, "/", kScopeTerminator});
  if (ctx.is_presign) ctx.query["X-Vup-Credential"] = {Concat({ctx.cred.AccessKeyID, "/", ctx.credential_string})};

  if (auto st = BuildBodyDigest(ctx); !st) return st;

  if (ctx.is_presign && !disable_hoisting) {
    Header kept;  // the headers still considered for signing; the request's own map is left as it is
    for (const auto& [name, values] : ctx.request->header) {
      if (AllowedQueryHoisting().IsValid(name)) {
        ctx.query[name] = values;
      } else {
        kept.emplace(name, values);
      }
    }
    BuildCanonicalHeaders(ctx, IgnoredHeaders(), kept);
  } else {
    BuildCanonicalHeaders(ctx, IgnoredHeaders(), ctx.request->header);
  }
  if (auto st = BuildCanonicalString(ctx); !st) return st;

  ctx.string_to_sign =
      Concat({kAlgorithm, "\n", long_time, "\n", ctx.credential_string, "\n", HexLower(Sha256(ctx.canonical_string))});
  auto day = std::chrono::floor<std::chrono::days>(ctx.time);
  Digest key = cache.Get(ctx.cred.AccessKeyID, ctx.cred.SecretAccessKey, ctx.region, ctx.service, day);
  ctx.signature = HexLower(HmacSha256(key, ctx.string_to_sign));

  if (ctx.is_presign) {
    ctx.request->url.raw_query += std::string("&") + kSignatureParam + "=" + ctx.signature;
  } else {
    SetHeader(ctx.request->header, kAuthorizationHeader,
              Concat({kAlgorithm, " Credential=", ctx.cred.AccessKeyID, "/", ctx.credential_string,
                      ", SignedHeaders=", ctx.signed_headers, ", Signature=", ctx.signature}));
  }
  return {};
}

std::string Banner(std::string_view head) { return std::string(head) + std::string(53 - head.size(), '-'); }

// The session token's value never reaches the log: the header line and the
// query parameter that carry it are masked.
std::string MaskToken(std::string text, const std::string& token) {
  if (token.empty()) return text;
  const std::string header_line = "x-vup-security-token:";
  for (size_t pos = text.find(header_line); pos != std::string::npos; pos = text.find(header_line, pos + 1)) {
    size_t start = pos + header_line.size();
    size_t end = text.find('\n', start);
    text.replace(start, (end == std::string::npos ? text.size() : end) - start, kMask);
  }
  const std::string param = "X-Vup-Security-Token=";
  for (size_t pos = text.find(param); pos != std::string::npos; pos = text.find(param, pos + 1)) {
    size_t start = pos + param.size();
    size_t end = text.find_first_of("&\n", start);
    text.replace(start, (end == std::string::npos ? text.size() : end) - start, kMask);
  }
  return text;
}

void LogSigningInfo(const SigningContext& ctx, const std::function<void(const std::string&)>& logger) {
  std::string text = "DEBUG: Request Signature:\n" + Banner("---[ CANONICAL STRING  ]") + "\n" +
                     MaskToken(ctx.canonical_string, ctx.cred.SessionToken) + "\n" +
                     Banner("---[ STRING TO SIGN ]") + "\n" + ctx.string_to_sign;
  if (ctx.is_presign) {
    text += "\n" + Banner("---[ SIGNED URL ]") + "\n" + MaskToken(ctx.request->url.String(), ctx.cred.SessionToken);
  }
  text += "\n" + std::string(53, '-');
  logger(text);
}

}  // namespace

CredentialsSource StaticCredentials(CredentialsValue value) {
  return [value = std::move(value)]() -> base::Result<CredentialsValue> { return value; };
}

Signer NewSigner(CredentialsSource credentials, const std::vector<Option>& options) {
  Signer s;
  s.Credentials = std::move(credentials);
  for (const auto& opt : options) opt(s);
  return s;
}

Option WithUnsignedPayload() {
  return [](Signer& s) { s.UnsignedPayload = true; };
}

void SanitizeHostForHeader(HttpRequest& req) {
  const std::string host = req.host.empty() ? req.url.host : req.host;
  std::string port;
  if (host.find(':') != std::string::npos) {
    if (size_t p = host.find("]:"); p != std::string::npos) {
      port = host.substr(p + 2);
    } else if (host.find(']') == std::string::npos) {
      port = host.substr(host.find(':') + 1);
    }
  }
  const std::string scheme = base::strings::AsciiLower(req.url.scheme);
  const bool default_port = (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
  if (port.empty() || !default_port) return;
  if (host.find(']') == std::string::npos) {
    req.host = host.substr(0, host.find(':'));
  } else {
    std::string h = host.substr(0, host.find(']'));
    if (!h.empty() && h.front() == '[') h.erase(0, 1);
    req.host = h;
  }
}

base::Result<Header> Signer::Sign(HttpRequest& req, std::shared_ptr<Body> body, const std::string& service,
                                  const std::string& region, TimePoint signingTime) const {
  auto out = SignWithBody(req, std::move(body), service, region, nanoseconds{0}, false, signingTime);
  if (!out) return base::Fail(out.error());
  return std::move(out->SignedHeaderVals);
}

base::Result<SigningOutcome> Signer::SignWithBody(HttpRequest& req, std::shared_ptr<Body> body,
                                                  const std::string& service, const std::string& region,
                                                  nanoseconds expiry, bool presign, TimePoint signingTime) const {
  auto clock = CurrentTimeFn ? CurrentTimeFn : [] { return std::chrono::system_clock::now(); };
  SigningContext ctx;
  ctx.service = service;
  ctx.region = region;
  ctx.request = &req;
  ctx.body = std::move(body);
  ctx.time = signingTime;
  ctx.expiry = expiry;
  ctx.is_presign = presign;
  ctx.unsigned_payload = UnsignedPayload;
  ctx.disable_path_escaping = DisableURIPathEscaping;
  auto query = ParseQuery(req.url.raw_query);
  if (!query) return base::Fail(query.error());
  ctx.query = std::move(*query);
  for (auto& [key, values] : ctx.query) std::sort(values.begin(), values.end());

  if (IsRequestSigned(ctx)) {
    ctx.time = clock();
    HandlePresignRemoval(ctx);
  }

  if (!Credentials) return base::Fail("request signing: no credentials source");
  auto cred = Credentials();
  if (!cred) return base::Fail(cred.error());
  ctx.cred = std::move(*cred);

  SanitizeHostForHeader(req);
  AssignVupQueryValues(ctx);
  DerivedKeyCache& cache = KeyCache ? *KeyCache : DerivedKeyCache::Shared();
  if (auto st = Build(ctx, DisableHeaderHoisting, cache); !st) return base::Fail(st.error());

  if (!DisableRequestBodyOverwrite && !presign) req.body = ctx.body;
  if (LogSigning && Logger) LogSigningInfo(ctx, Logger);

  return SigningOutcome{std::move(ctx.SignedHeaderVals), std::move(ctx.canonical_string),
                        std::move(ctx.string_to_sign),     std::move(ctx.signature),
                        std::move(ctx.signed_headers),     ctx.time};
}

}  // namespace kez::signer::v4
