#include "KarrowindLibs/kezutils/sigvApi/sigv_api.h"

#include <fmt/format.h>

#include "base/clock/clock.h"
#include "KarrowindLibs/kezutils/signed_http.h"
#include "kez-sdk/kez/signer/v4/query.h"
#include "kez-sdk/kez/signer/v4/signer.h"
#include "kez-sdk/kez/transport/curl_client.h"

namespace kezutils::sigvapi {
namespace {

constexpr int kMaxRetries = 3;
constexpr std::chrono::milliseconds kRetryWaitMin{100};
constexpr std::chrono::milliseconds kRetryWaitMax{500};
constexpr char kUnreachable[] = "unable to reach vytrig service, please try again later";

const char* PathOf(CloudTestSuitesEndPointType kind) {
  switch (kind) {
    case CloudTestSuitesEndPointType::CheckVersion:
      return "checkversion";
    case CloudTestSuitesEndPointType::LatestVyt:
      return "latestvyt";
    case CloudTestSuitesEndPointType::SupportedVersion:
      return "supportedversion";
    case CloudTestSuitesEndPointType::TestSuite:
      return "testsuite";
  }
  return nullptr;
}

bool RetryableStatus(int status) { return status == 429 || (status >= 500 && status != 501); }

std::chrono::milliseconds RetryWait(int retry) {
  auto wait = kRetryWaitMin * (1 << retry);
  return wait > kRetryWaitMax ? kRetryWaitMax : wait;
}

}  // namespace

base::Result<SigVAPI> NewCloudTestSuitesSigVAPIHandle(kez::credentials::CredentialsPtr credentials,
                                                      const std::string& baseUri, const std::string& serviceName,
                                                      CloudTestSuitesEndPointType kind,
                                                      std::chrono::milliseconds httpTimeout,
                                                      const std::optional<Query>& query) {
  const char* path = PathOf(kind);
  if (!path) return base::Fail("unknown endpoint type provided to call backend");
  std::string base = baseUri;
  while (!base.empty() && base.back() == '/') base.pop_back();
  SigVAPI api;
  api.credentials_ = std::move(credentials);
  api.uri_ = base + "/" + path;
  if (query) api.uri_ += "?" + kez::signer::v4::EncodeQueryForm(*query);
  api.serviceName_ = serviceName;
  api.httpTimeout_ = httpTimeout;
  if (auto view = NewRequestView("GET", api.uri_); !view) return base::Fail(view.error());
  return api;
}

base::Result<kez::transport::ResponsePtr> SigVAPI::Call() const {
  auto view = NewRequestView("GET", uri_);
  if (!view) return base::Fail(view.error());
  kez::signer::v4::CredentialsSource source = [creds = credentials_]() -> base::Result<kez::signer::v4::CredentialsValue> {
    if (!creds) return base::Fail("no credentials");
    auto [v, err] = creds->Get();
    if (err) return base::Fail(err->What());
    return kez::signer::v4::CredentialsValue{v.AccessKeyID, v.SecretAccessKey, v.SessionToken, v.ProviderName};
  };
  auto signer = kez::signer::v4::NewSigner(std::move(source));
  if (auto signedHeaders = signer.Sign(*view, nullptr, serviceName_, kSigningRegion, std::chrono::system_clock::now());
      !signedHeaders) {
    return base::Fail(fmt::format("signing HTTP request with Kez creds failed with error : ({})", signedHeaders.error().What()));
  }

  kez::transport::CurlClientOptions options;
  options.Timeout = httpTimeout_;
  if (httpTimeout_.count() > 0 && httpTimeout_ < options.ConnectTimeout) options.ConnectTimeout = httpTimeout_;
  kez::transport::CurlClient client(options);
  for (int retry = 0;; ++retry) {
    auto request = ToTransportRequest(*view, "");
    // Redirects are not followed: a signed request goes to the address it
    // was signed for and nowhere else.
    auto [response, err] = client.Do(request, /*follow_redirects=*/false);
    bool again = err != nullptr || !response || RetryableStatus(response->StatusCode);
    if (!again) return response;
    if (response) (void)ReadAndClose(*response);
    if (retry == kMaxRetries) return base::Fail(kUnreachable);
    base::clock::Default().SleepFor(RetryWait(retry));
  }
}

base::Result<nlohmann::json> DecodeAnswer(const std::string& body) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(body);
  } catch (const nlohmann::json::parse_error& e) {
    return base::Fail(fmt::format("the update service's answer is not JSON (at byte {})", e.byte));
  }
  if (doc.is_null()) return nlohmann::json::object();
  if (!doc.is_object()) return base::Fail("the update service's answer is not a JSON object");
  return doc;
}

}  // namespace kezutils::sigvapi
