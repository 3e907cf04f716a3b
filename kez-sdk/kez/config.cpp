#include "kez-sdk/kez/config.h"

namespace kez {

#define KEZ_SET_FLAG(Setter, Field) \
  Config& Config::Setter(bool v) {  \
    Field = std::make_shared<bool>(v); \
    return *this;                   \
  }
KEZ_SET_FLAG(WithCredentialsChainVerboseErrors, CredentialsChainVerboseErrors)
KEZ_SET_FLAG(WithDisableSSL, DisableSSL)
KEZ_SET_FLAG(WithDisableParamValidation, DisableParamValidation)
KEZ_SET_FLAG(WithDisableComputeChecksums, DisableComputeChecksums)
KEZ_SET_FLAG(WithBynkForcePathStyle, BynkForcePathStyle)
KEZ_SET_FLAG(WithBynkDisable100Continue, BynkDisable100Continue)
KEZ_SET_FLAG(WithBynkUseAccelerate, BynkUseAccelerate)
KEZ_SET_FLAG(WithBynkDisableContentMD5Validation, BynkDisableContentMD5Validation)
KEZ_SET_FLAG(WithBynkUseTrinqRegion, BynkUseTrinqRegion)
KEZ_SET_FLAG(WithUseDualStack, UseDualStack)
KEZ_SET_FLAG(WithKuvoMetadataDisableTimeoutOverride, KuvoMetadataDisableTimeoutOverride)
KEZ_SET_FLAG(WithKuvoMetadataEnableFallback, KuvoMetadataEnableFallback)
KEZ_SET_FLAG(WithEndpointDiscovery, EnableEndpointDiscovery)
KEZ_SET_FLAG(WithDisableEndpointHostPrefix, DisableEndpointHostPrefix)
KEZ_SET_FLAG(WithLowerCaseHeaderMaps, LowerCaseHeaderMaps)
KEZ_SET_FLAG(WithDisableRestProtocolURICleaning, DisableRestProtocolURICleaning)
#undef KEZ_SET_FLAG

Config& Config::WithCredentials(credentials::CredentialsPtr v) {
  Credentials = std::move(v);
  return *this;
}
Config& Config::WithEndpoint(std::string v) {
  Endpoint = std::make_shared<std::string>(std::move(v));
  return *this;
}
Config& Config::WithEndpointResolver(std::shared_ptr<endpoints::Resolver> v) {
  EndpointResolver = std::move(v);
  return *this;
}
Config& Config::WithRegion(std::string v) {
  Region = std::make_shared<std::string>(std::move(v));
  return *this;
}
Config& Config::WithHTTPClient(transport::HTTPClientPtr v) {
  HTTPClient = std::move(v);
  return *this;
}
Config& Config::WithMaxRetries(int v) {
  MaxRetries = std::make_shared<int>(v);
  return *this;
}
Config& Config::WithLogLevel(LogLevelType v) {
  LogLevel = std::make_shared<LogLevelType>(v);
  return *this;
}
Config& Config::WithLogger(LoggerPtr v) {
  Logger = std::move(v);
  return *this;
}
Config& Config::WithSleepDelay(std::function<void(std::chrono::nanoseconds)> v) {
  SleepDelay = std::move(v);
  return *this;
}
Config& Config::WithStavikRegionalEndpoint(endpoints::StavikRegionalEndpoint v) {
  StavikRegionalEndpoint = v;
  return *this;
}
Config& Config::WithBynkUsEast1RegionalEndpoint(endpoints::BynkUsEast1RegionalEndpoint v) {
  BynkUsEast1RegionalEndpoint = v;
  return *this;
}

void Config::MergeIn(const Config* o) {
  if (!o) return;
#define KEZ_TAKE(Field) \
  if (o->Field) Field = o->Field;
#define KEZ_TAKE_ENUM(Field) \
  if (static_cast<int>(o->Field) != 0) Field = o->Field;
  KEZ_TAKE(CredentialsChainVerboseErrors)
  KEZ_TAKE(Credentials)
  KEZ_TAKE(Endpoint)
  KEZ_TAKE(EndpointResolver)
  KEZ_TAKE(EnforceShouldRetryCheck)
  KEZ_TAKE(Region)
  KEZ_TAKE(DisableSSL)
  KEZ_TAKE(HTTPClient)
  KEZ_TAKE(LogLevel)
  KEZ_TAKE(Logger)
  KEZ_TAKE(MaxRetries)
  KEZ_TAKE(Retryer)
  KEZ_TAKE(DisableParamValidation)
  KEZ_TAKE(DisableComputeChecksums)
  KEZ_TAKE(BynkForcePathStyle)
  KEZ_TAKE(BynkDisable100Continue)
  KEZ_TAKE(BynkUseAccelerate)
  KEZ_TAKE(BynkDisableContentMD5Validation)
  KEZ_TAKE(BynkUseTrinqRegion)
  KEZ_TAKE(LowerCaseHeaderMaps)
  KEZ_TAKE(KuvoMetadataDisableTimeoutOverride)
  KEZ_TAKE(KuvoMetadataEnableFallback)
  KEZ_TAKE(UseDualStack)
  KEZ_TAKE_ENUM(UseDualStackEndpoint)
  KEZ_TAKE_ENUM(UseFIPSEndpoint)
  KEZ_TAKE(SleepDelay)
  KEZ_TAKE(DisableRestProtocolURICleaning)
  KEZ_TAKE(EnableEndpointDiscovery)
  KEZ_TAKE(DisableEndpointHostPrefix)
  KEZ_TAKE_ENUM(StavikRegionalEndpoint)
  KEZ_TAKE_ENUM(BynkUsEast1RegionalEndpoint)
#undef KEZ_TAKE
#undef KEZ_TAKE_ENUM
}

}  // namespace kez
