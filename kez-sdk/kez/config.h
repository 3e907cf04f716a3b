// The SDK configuration record. Every field is optional: optional values are
// held by reference so unset can be told from zero, setters allocate a fresh
// value, and merging or copying shares the values of the records merged.
// A Config has no lock: build and merge it before the clients that use it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/endpoints/options.h"
#include "kez-sdk/kez/endpoints/resolver.h"
#include "kez-sdk/kez/logger.h"
#include "kez-sdk/kez/transport/http.h"


namespace kez {

// Any value offered as a retry policy; the client uses it only when it is
// a request::Retryer.
class RequestRetryer {
 public:
  virtual ~RequestRetryer() = default;
};

inline constexpr int UseServiceDefaultRetries = -1;

struct Config {
  std::shared_ptr<bool> CredentialsChainVerboseErrors;
  credentials::CredentialsPtr Credentials;
  std::shared_ptr<std::string> Endpoint;
  std::shared_ptr<endpoints::Resolver> EndpointResolver;
  std::shared_ptr<bool> EnforceShouldRetryCheck;
  std::shared_ptr<std::string> Region;
  std::shared_ptr<bool> DisableSSL;
  transport::HTTPClientPtr HTTPClient;
  std::shared_ptr<LogLevelType> LogLevel;
  LoggerPtr Logger;
  std::shared_ptr<int> MaxRetries;
  std::shared_ptr<RequestRetryer> Retryer;
  std::shared_ptr<bool> DisableParamValidation;
  std::shared_ptr<bool> DisableComputeChecksums;
  std::shared_ptr<bool> BynkForcePathStyle;
  std::shared_ptr<bool> BynkDisable100Continue;
  std::shared_ptr<bool> BynkUseAccelerate;
  std::shared_ptr<bool> BynkDisableContentMD5Validation;
  std::shared_ptr<bool> BynkUseTrinqRegion;
  std::shared_ptr<bool> LowerCaseHeaderMaps;
  std::shared_ptr<bool> KuvoMetadataDisableTimeoutOverride;
  std::shared_ptr<bool> KuvoMetadataEnableFallback;
  std::shared_ptr<bool> UseDualStack;
  endpoints::DualStackEndpointState UseDualStackEndpoint{};
  endpoints::FIPSEndpointState UseFIPSEndpoint{};
  std::function<void(std::chrono::nanoseconds)> SleepDelay;
  std::shared_ptr<bool> DisableRestProtocolURICleaning;
  std::shared_ptr<bool> EnableEndpointDiscovery;
  std::shared_ptr<bool> DisableEndpointHostPrefix;
  endpoints::StavikRegionalEndpoint StavikRegionalEndpoint{};
  endpoints::BynkUsEast1RegionalEndpoint BynkUsEast1RegionalEndpoint{};

  Config& WithCredentialsChainVerboseErrors(bool v);
  Config& WithCredentials(credentials::CredentialsPtr v);
  Config& WithEndpoint(std::string v);
  Config& WithEndpointResolver(std::shared_ptr<endpoints::Resolver> v);
  Config& WithRegion(std::string v);
  Config& WithDisableSSL(bool v);
  Config& WithHTTPClient(transport::HTTPClientPtr v);
  Config& WithMaxRetries(int v);
  Config& WithDisableParamValidation(bool v);
  Config& WithDisableComputeChecksums(bool v);
  Config& WithLogLevel(LogLevelType v);
  Config& WithLogger(LoggerPtr v);
  Config& WithBynkForcePathStyle(bool v);
  Config& WithBynkDisable100Continue(bool v);
  Config& WithBynkUseAccelerate(bool v);
  Config& WithBynkDisableContentMD5Validation(bool v);
  Config& WithBynkUseTrinqRegion(bool v);
  Config& WithUseDualStack(bool v);
  Config& WithKuvoMetadataDisableTimeoutOverride(bool v);
  Config& WithKuvoMetadataEnableFallback(bool v);
  Config& WithSleepDelay(std::function<void(std::chrono::nanoseconds)> v);
  Config& WithEndpointDiscovery(bool v);
  Config& WithDisableEndpointHostPrefix(bool v);
  Config& WithStavikRegionalEndpoint(endpoints::StavikRegionalEndpoint v);
  Config& WithBynkUsEast1RegionalEndpoint(endpoints::BynkUsEast1RegionalEndpoint v);
  Config& WithLowerCaseHeaderMaps(bool v);
  Config& WithDisableRestProtocolURICleaning(bool v);

  // Merges each record in order; a field set in a later record wins.
  void MergeIn(const Config* other);
  template <typename... More>
  void MergeIn(const Config* first, const More*... more) {
    MergeIn(first);
    (MergeIn(more), ...);
  }
  // A new record: this one merged into an empty record, then the others.
  template <typename... More>
  Config Copy(const More*... more) const {
    Config c;
    c.MergeIn(this);
    (c.MergeIn(more), ...);
    return c;
  }
};

inline Config NewConfig() { return Config{}; }

// Values of optional fields, or the zero value when unset.
inline bool BoolValue(const std::shared_ptr<bool>& v) { return v && *v; }
inline std::string StringValue(const std::shared_ptr<std::string>& v) { return v ? *v : std::string(); }
inline int IntValue(const std::shared_ptr<int>& v) { return v ? *v : 0; }

}  // namespace kez
