// The signed call to the maker's update service: a GET of one of its
// endpoints with a form-encoded query, signed with version-4 request signing
// from the caller's cloud credentials and sent with a time limit per attempt
// and a few retries. A handle serves one caller at a time; the credentials
// behind it may be shared with other threads.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/transport/http.h"

namespace kezutils::sigvapi {

// The endpoints and their paths: "checkversion", "latestvyt",
// "supportedversion", "testsuite".
enum class CloudTestSuitesEndPointType { CheckVersion = 1, LatestVyt = 2, SupportedVersion = 3, TestSuite = 4 };

// Query keys with their values; keys are sent in ascending order.
using Query = std::map<std::string, std::vector<std::string>>;

// The signing region of the update service.
inline constexpr char kSigningRegion[] = "us-east-1";

class SigVAPI {
 public:
  // Signs the request and sends it, retrying connection failures, 429 and
  // 5xx answers but 501 (at most 3 retries, waits of 100, 200 and 400 ms).
  // Any other answer comes back whatever its status; read its body with
  // ReadAndClose. Errors: "signing HTTP request with Kez creds failed with
  // error : (...)" and "unable to reach vytrig service, please try again
  // later".
  base::Result<kez::transport::ResponsePtr> Call() const;

  // The full address called.
  const std::string& Uri() const { return uri_; }

 private:
  friend base::Result<SigVAPI> NewCloudTestSuitesSigVAPIHandle(kez::credentials::CredentialsPtr, const std::string&,
                                                               const std::string&, CloudTestSuitesEndPointType,
                                                               std::chrono::milliseconds, const std::optional<Query>&);
  kez::credentials::CredentialsPtr credentials_;
  std::string uri_;
  std::string serviceName_;
  std::chrono::milliseconds httpTimeout_{0};
};

// The call to `baseUri` (trailing "/" dropped) + "/" + the endpoint's path
// + "?" + the query when one is given. A kind outside the table gives
// "unknown endpoint type provided to call backend".
base::Result<SigVAPI> NewCloudTestSuitesSigVAPIHandle(kez::credentials::CredentialsPtr credentials,
                                                      const std::string& baseUri, const std::string& serviceName,
                                                      CloudTestSuitesEndPointType kind,
                                                      std::chrono::milliseconds httpTimeout,
                                                      const std::optional<Query>& query);

// An answer body of the update service as a JSON object (null reads as an
// empty one), or why it is not one.
base::Result<nlohmann::json> DecodeAnswer(const std::string& body);

}  // namespace kezutils::sigvapi
