#include "kez-sdk/kez/signer/v4/signer.h"

#include <gtest/gtest.h>

#include "kez-sdk/kez/signer/v4/header_rules.h"
#include "kez-sdk/kez/signer/v4/query.h"

namespace kez::signer::v4 {
namespace {

using namespace std::chrono_literals;

const TimePoint kT0{std::chrono::seconds(1706745599)};  // 2024-01-31T23:59:59Z

HttpRequest Get(std::string raw_query = "") {
  HttpRequest r;
  r.url = {"https", "", "svc.example", "/", std::move(raw_query)};
  return r;
}

Signer TestSigner(std::string token = "") {
  Signer s = NewSigner(StaticCredentials({"AKID", "SECRET", std::move(token), "test"}));
  s.KeyCache = std::make_shared<DerivedKeyCache>();
  return s;
}

// A body that cannot seek, as a network stream would be.
class StreamBody : public Body {
 public:
  base::Result<size_t> Read(std::span<char>) override { return 0; }
  bool Seekable() const override { return false; }
  base::Result<int64_t> Seek(int64_t, Whence) override { return base::Fail("not seekable"); }
  std::string TypeName() const override { return "StreamBody"; }
};

// A seekable body whose seeks fail after the first `ok_seeks`.
class FailingSeekBody : public MemoryBody {
 public:
  FailingSeekBody(std::string data, int ok_seeks) : MemoryBody(std::move(data)), left_(ok_seeks) {}
  base::Result<int64_t> Seek(int64_t off, Whence w) override {
    if (left_-- <= 0) return base::Fail("seek failed");
    return MemoryBody::Seek(off, w);
  }

 private:
  int left_;
};

TEST(Signer, Failures) {
  struct Case {
    const char* name;
    std::function<void(HttpRequest&, Signer&, std::shared_ptr<Body>&)> setup;
    std::string want;
  };
  const Case cases[] = {
      {"unseekable body", [](HttpRequest&, Signer&, std::shared_ptr<Body>& b) { b = std::make_shared<StreamBody>(); },
       "cannot use unseekable request body StreamBody, for signed request with body"},
      {"first position query fails",
       [](HttpRequest&, Signer&, std::shared_ptr<Body>& b) { b = std::make_shared<FailingSeekBody>("abc", 0); },
       "seek failed"},
      {"final rewind fails",
       [](HttpRequest&, Signer&, std::shared_ptr<Body>& b) { b = std::make_shared<FailingSeekBody>("abc", 1); },
       "seek failed"},
      {"credentials error returned unchanged",
       [](HttpRequest&, Signer& s, std::shared_ptr<Body>&) {
         s.Credentials = []() -> base::Result<CredentialsValue> { return base::Fail("RequestCanceled: request context canceled"); };
       },
       "RequestCanceled: request context canceled"},
      {"no credentials source", [](HttpRequest&, Signer& s, std::shared_ptr<Body>&) { s.Credentials = nullptr; },
       "request signing: no credentials source"},
      {"opaque URL with too few slashes", [](HttpRequest& r, Signer&, std::shared_ptr<Body>&) { r.url.opaque = "//host"; },
       "cannot sign a URL whose opaque part \"//host\" has fewer than three \"/\""},
      {"malformed query escape", [](HttpRequest& r, Signer&, std::shared_ptr<Body>&) { r.url.raw_query = "a=%zz"; },
       "invalid query: invalid URL escape \"%zz\""},
  };
  for (const auto& c : cases) {
    HttpRequest req = Get();
    Signer s = TestSigner();
    std::shared_ptr<Body> body;
    c.setup(req, s, body);
    auto out = s.Sign(req, body, "svc", "r1", kT0);
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(out.error().What(), c.want) << c.name;
  }
}

TEST(Signer, CredentialFailureWritesNothingButPresignRemoval) {
  HttpRequest req = Get("X-Vup-Signature=abc&X-Vup-Date=old&keep=a+b");
  req.header["X-Other"] = {"1"};
  Signer s = TestSigner();
  s.Credentials = []() -> base::Result<CredentialsValue> { return base::Fail("no creds"); };
  auto out = s.SignWithBody(req, nullptr, "svc", "r1", 60s, true, kT0);
  ASSERT_FALSE(out);
  EXPECT_EQ(req.url.raw_query, "keep=a+b");
  EXPECT_EQ(req.header, (Header{{"X-Other", {"1"}}}));
}

TEST(Signer, AuthorizationHeaderForm) {
  HttpRequest req = Get("b=2&a=1&a=0");
  auto out = TestSigner("TOK").Sign(req, nullptr, "svc", "r1", kT0);
  ASSERT_TRUE(out);
  EXPECT_EQ(req.url.raw_query, "a=0&a=1&b=2");
  EXPECT_EQ(GetHeader(req.header, "X-Vup-Date"), "20240131T235959Z");
  EXPECT_EQ(GetHeader(req.header, "X-Vup-Security-Token"), "TOK");
  const std::string auth = GetHeader(req.header, "Authorization");
  EXPECT_EQ(auth.rfind("KEZ4-HMAC-SHA256 Credential=AKID/20240131/r1/svc/kez4_request, "
                       "SignedHeaders=host;x-vup-date;x-vup-security-token, Signature=",
                       0),
            0u)
      << auth;
  EXPECT_EQ(auth.size(), auth.find("Signature=") + 10 + 64);
  EXPECT_TRUE(out->contains("x-vup-security-token"));
}

TEST(Signer, ReSigningTakesTheClockNotTheGivenTime) {
  HttpRequest req = Get();
  Signer s = TestSigner();
  s.CurrentTimeFn = [] { return kT0 + 24h; };
  ASSERT_TRUE(s.Sign(req, nullptr, "svc", "r1", kT0));
  EXPECT_EQ(GetHeader(req.header, "X-Vup-Date"), "20240131T235959Z") << "first signing uses the given time";
  const std::string first = GetHeader(req.header, "Authorization");
  auto again = s.SignWithBody(req, nullptr, "svc", "r1", 0s, false, kT0);
  ASSERT_TRUE(again);
  EXPECT_EQ(GetHeader(req.header, "X-Vup-Date"), "20240201T235959Z");
  EXPECT_EQ(again->Time, kT0 + 24h);
  EXPECT_NE(GetHeader(req.header, "Authorization"), first);
}

TEST(Signer, SigningLogMasksTheSessionToken) {
  for (bool presign : {false, true}) {
    HttpRequest req = Get("x=1");
    Signer s = TestSigner("SECRETTOKEN");
    std::vector<std::string> lines;
    s.LogSigning = true;
    s.Logger = [&](const std::string& t) { lines.push_back(t); };
    auto out = s.SignWithBody(req, nullptr, "svc", "r1", 60s, presign, kT0);
    ASSERT_TRUE(out);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& log = lines[0];
    EXPECT_EQ(log.find("SECRETTOKEN"), std::string::npos) << log;
    EXPECT_EQ(log.find("SECRET\n"), std::string::npos);
    EXPECT_EQ(log.rfind("DEBUG: Request Signature:\n---[ CANONICAL STRING  ]-----------------------------\n", 0), 0u);
    EXPECT_NE(log.find("\n---[ STRING TO SIGN ]--------------------------------\n" + out->StringToSign), std::string::npos);
    EXPECT_EQ(log.find("---[ SIGNED URL ]------------------------------------\nhttps://svc.example/?") != std::string::npos,
              presign);
    EXPECT_EQ(log.substr(log.size() - 54), "\n" + std::string(53, '-'));
    EXPECT_NE(log.find(presign ? "X-Vup-Security-Token=****" : "x-vup-security-token:****"), std::string::npos);
  }
}

TEST(Signer, AbsentBodyLeavesRequestWithoutBody) {
  HttpRequest req = Get();
  req.body = std::make_shared<MemoryBody>("stale");
  ASSERT_TRUE(TestSigner().Sign(req, nullptr, "svc", "r1", kT0));
  EXPECT_EQ(req.body, nullptr);
  Signer keep = TestSigner();
  keep.DisableRequestBodyOverwrite = true;
  auto body = std::make_shared<MemoryBody>("new");
  ASSERT_TRUE(keep.Sign(req, body, "svc", "r1", kT0));
  EXPECT_EQ(req.body, nullptr);
}

TEST(SanitizeHostForHeader, Table) {
  struct Case {
    std::string scheme, url_host, override_host, want;
  };
  const Case cases[] = {
      {"https", "h.example:443", "", "h.example"},
      {"HTTPS", "h.example:443", "", "h.example"},
      {"http", "h.example:80", "", "h.example"},
      {"http", "h.example:443", "", ""},
      {"https", "h.example:8443", "", ""},
      {"https", "[::1]:443", "", "::1"},
      {"https", "[::1]", "", ""},
      {"https", "url.example", "o.example:443", "o.example"},
      {"https", "h.example", "", ""},
  };
  for (const auto& c : cases) {
    HttpRequest r;
    r.url.scheme = c.scheme;
    r.url.host = c.url_host;
    r.host = c.override_host;
    SanitizeHostForHeader(r);
    EXPECT_EQ(r.host, c.want) << c.scheme << " " << c.url_host << " " << c.override_host;
    EXPECT_EQ(r.url.host, c.url_host) << "the URL itself is never changed";
  }
}

TEST(HeaderRules, Table) {
  struct Case {
    std::string name;
    bool signed_header, stays_signed, hoisted;
  };
  const Case cases[] = {
      {"Authorization", false, false, false},
      {"User-Agent", false, false, false},
      {"X-Vupn-Trace-Id", false, false, false},
      {"authorization", true, false, false},  // exact names only
      {"Content-Type", true, true, false},
      {"X-Vup-Acl", true, true, false},
      {"X-Vup-Grant-Full-control", true, true, false},
      {"X-Vup-Grant-Full-Control", true, false, true},
      {"x-vup-meta-owner", true, true, false},
      {"X-VUP-OBJECT-LOCK-MODE", true, true, false},
      {"x-vup-foo", true, false, true},
      {"X-Vup-", true, false, true},
      {"X-Vu", true, false, false},
      {"Host", true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IgnoredHeaders().IsValid(c.name), c.signed_header) << c.name;
    EXPECT_EQ(RequiredSignedHeaders().IsValid(c.name), c.stays_signed) << c.name;
    EXPECT_EQ(AllowedQueryHoisting().IsValid(c.name), c.hoisted) << c.name;
  }
  EXPECT_FALSE(AnyOf({})->IsValid("x"));
  EXPECT_TRUE(AllOf({})->IsValid("x"));
}

TEST(Query, ParseAndEncode) {
  auto q = ParseQuery("b=2&a=x+y&a=%2B&&flag&c=");
  ASSERT_TRUE(q);
  EXPECT_EQ(*q, (Query{{"a", {"x y", "+"}}, {"b", {"2"}}, {"c", {""}}, {"flag", {""}}}));
  EXPECT_EQ(EncodeQueryForm(*q), "a=x+y&a=%2B&b=2&c=&flag=");
  EXPECT_EQ(EncodeQueryCanonical(*q), "a=x%20y&a=%2B&b=2&c=&flag=");
  EXPECT_FALSE(ParseQuery("a=%4"));
  EXPECT_FALSE(ParseQuery("%=1"));
}

TEST(DerivedKeyCache, ReusesKeyWithinDayAndRederivesOnChange) {
  DerivedKeyCache cache;
  using std::chrono::sys_days;
  const sys_days d1 = std::chrono::floor<std::chrono::days>(kT0);
  const Digest k1 = cache.Get("AKID", "S1", "r1", "svc", d1);
  EXPECT_EQ(k1, DeriveSigningKey("S1", "20240131", "r1", "svc"));
  EXPECT_EQ(cache.Get("AKID", "S1", "r1", "svc", d1), k1);
  EXPECT_EQ(cache.Derivations(), 1u);
  EXPECT_EQ(cache.Get("AKID", "S1", "r1", "svc", d1 + std::chrono::days(1)),
            DeriveSigningKey("S1", "20240201", "r1", "svc"));
  // A rotated secret under the same key id must not reuse the old key.
  EXPECT_EQ(cache.Get("AKID", "S2", "r1", "svc", d1), DeriveSigningKey("S2", "20240131", "r1", "svc"));
  EXPECT_EQ(cache.Get("OTHER", "S2", "r1", "svc", d1), DeriveSigningKey("S2", "20240131", "r1", "svc"));
  EXPECT_EQ(cache.Get("AKID", "S1", "r2", "svc", d1), DeriveSigningKey("S1", "20240131", "r2", "svc"));
  EXPECT_EQ(cache.Derivations(), 5u);
}

}  // namespace
}  // namespace kez::signer::v4

namespace kez::signer::v4 {
namespace {

// Names differing only in letter case merge in the header map's order; a
// "Host" header adds a second host line; values are trimmed and inner runs
// of spaces shortened, while the signed values keep the caller's bytes.
TEST(Signer, CanonicalHeadersMergeAndTrim) {
  struct Case {
    const char* name;
    Header header;
    std::string lines, signed_names, values;
  };
  const Case cases[] = {
      {"host header", {{"Host", {"other.example"}}, {"X-Kez-A", {" a  b "}}},
       "host:svc.example:8443\nhost:svc.example:8443\nx-kez-a:a b\n", "host;host;x-kez-a",
       "host=[other.example];x-kez-a=[ a  b ];"},
      {"case variants", {{"X-Kez-A", {"1", " 2 "}}, {"x-kez-a", {"3"}}, {"X-KEZ-A", {""}}},
       "host:svc.example:8443\nx-kez-a:,1,2,3\n", "host;x-kez-a", "x-kez-a=[][1][ 2 ][3];"},
      {"blank and empty values", {{"Content-Type", {"  text/plain   ;  x=1 "}}, {"Empty", {}}, {"Blank", {"", ""}}},
       "blank:,\ncontent-type:text/plain ; x=1\nempty:\nhost:svc.example:8443\n", "blank;content-type;empty;host",
       "blank=[][];content-type=[  text/plain   ;  x=1 ];empty=;"},
  };
  for (const auto& c : cases) {
    HttpRequest r;
    r.method = "PUT";
    r.url = {"https", "", "svc.example:8443", "/p", "b=1&a=2"};
    r.header = c.header;
    auto o = TestSigner().SignWithBody(r, nullptr, "svc", "r1", std::chrono::nanoseconds{0}, false, kT0);
    ASSERT_TRUE(o) << c.name;
    EXPECT_EQ(o->CanonicalRequest, "PUT\n/p\na=2&b=1\n" + c.lines + "x-vup-date:20240131T235959Z\n\n" +
                                        c.signed_names + ";x-vup-date\n" + std::string(kEmptyBodySha256))
        << c.name;
    std::string values;
    for (const auto& [k, v] : o->SignedHeaderVals) {
      if (k == "x-vup-date") continue;
      values += k + "=";
      for (const auto& x : v) values += "[" + x + "]";
      values += ";";
    }
    EXPECT_EQ(values, c.values) << c.name;
  }
}

}  // namespace
}  // namespace kez::signer::v4
