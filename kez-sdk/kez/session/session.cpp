#include "kez-sdk/kez/session/session.h"

#include <fmt/format.h>

#include "kez-sdk/kez/corehandlers/handlers.h"
#include "kez-sdk/kez/defaults/defaults.h"
#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/kez/session/client_endpoint.h"
#include "kez-sdk/kez/session/credential_providers.h"
#include "kez-sdk/kez/session/csm_handlers.h"
#include "kez-sdk/kez/session/monitoring.h"
#include "kez-sdk/kez/session/tls_options.h"
#include "kez-sdk/kez/transport/curl_client.h"

namespace kez::session {
namespace {

CallerSettings CallerSettingsOf(const kez::Config& c) {
  CallerSettings s;
  if (c.Region) s.Region = *c.Region;
  if (c.EnableEndpointDiscovery) s.EnableEndpointDiscovery = *c.EnableEndpointDiscovery;
  s.StavikRegionalEndpoint = c.StavikRegionalEndpoint;
  s.BynkUsEast1RegionalEndpoint = c.BynkUsEast1RegionalEndpoint;
  if (c.BynkUseTrinqRegion) s.BynkUseTrinqRegion = *c.BynkUseTrinqRegion;
  s.UseDualStackEndpoint = c.UseDualStackEndpoint;
  s.UseFIPSEndpoint = c.UseFIPSEndpoint;
  if (c.CredentialsChainVerboseErrors) s.CredentialsChainVerboseErrors = *c.CredentialsChainVerboseErrors;
  s.CredentialsSet = c.Credentials != nullptr;
  return s;
}

SourceOptions SourceOptionsOf(const Options& o) {
  SourceOptions s;
  s.Config = CallerSettingsOf(o.Config);
  s.Profile = o.Profile;
  s.SharedConfigState = static_cast<session::SharedConfigState>(o.SharedConfigState);
  s.SharedConfigFiles = o.SharedConfigFiles;
  s.HasAssumeRoleTokenProvider = static_cast<bool>(o.AssumeRoleTokenProvider);
  s.AssumeRoleDuration = o.AssumeRoleDuration;
  s.CustomCABundleGiven = o.CustomCABundle != nullptr;
  s.ClientTLSCertGiven = o.ClientTLSCert != nullptr;
  s.ClientTLSKeyGiven = o.ClientTLSKey != nullptr;
  s.KuvoIMDSEndpoint = o.KuvoIMDSEndpoint;
  s.KuvoIMDSEndpointMode = o.KuvoIMDSEndpointMode;
  s.HasWebIdentityRoleProviderOptions =
      o.CredentialsProviderOptions && o.CredentialsProviderOptions->WebIdentityRoleProviderOptions;
  return s;
}

// Credential providers are made last so they see the merged region and the
// wrapped endpoint resolver.
void ApplySettings(kez::Config& cfg, const request::Handlers& handlers, const MergedSettings& m,
                   const ProviderHooks& hooks) {
  cfg.WithRegion(m.Region);
  if (m.EnableEndpointDiscovery) cfg.WithEndpointDiscovery(*m.EnableEndpointDiscovery);
  cfg.StavikRegionalEndpoint = m.StavikRegionalEndpoint;
  cfg.BynkUsEast1RegionalEndpoint = m.BynkUsEast1RegionalEndpoint;
  if (m.WrapKuvoIMDSResolver)
    cfg.EndpointResolver = WrapKuvoIMDSEndpoint(cfg.EndpointResolver, m.KuvoIMDSEndpoint, m.KuvoIMDSEndpointMode);
  cfg.WithBynkUseTrinqRegion(m.BynkUseTrinqRegion);
  if (m.UseDualStackEndpoint != endpoints::DualStackEndpointState::Unset) cfg.UseDualStackEndpoint = m.UseDualStackEndpoint;
  if (m.UseFIPSEndpoint != endpoints::FIPSEndpointState::Unset) cfg.UseFIPSEndpoint = m.UseFIPSEndpoint;
  if (m.Credentials) cfg.WithCredentials(NewCredentialsFromPlan(*m.Credentials, cfg, handlers, hooks));
}

base::Status SetTLSOptions(const Options& o, kez::Config& cfg, const TLSFiles& files) {
  TLSStreams streams{o.CustomCABundle.get(), o.ClientTLSCert.get(), o.ClientTLSKey.get()};
  auto material = LoadTLSMaterial(files, streams);
  if (!material) return std::unexpected(material.error());
  if (material->CABundlePEM.empty() && material->ClientCertPEM.empty()) return {};
  auto curl = std::dynamic_pointer_cast<transport::CurlClient>(cfg.HTTPClient);
  if (!curl) {
    if (!material->CABundlePEM.empty())
      return base::Fail(
          "LoadCustomCABundleError: unable to load custom CA bundle, HTTPClient's transport unsupported type");
    return base::Fail("LoadClientTLSCertError: unable to get usable HTTP transport from client");
  }
  curl->SetHandleSetup([m = *material](void* handle) { (void)ApplyTLSMaterial(static_cast<CURL*>(handle), m); });
  return {};
}

// Resolution messages of the endpoint table go to the SDK logger.
class EndpointLogger final : public endpoints::Logger {
 public:
  explicit EndpointLogger(LoggerPtr l) : l_(std::move(l)) {}
  void Log(const std::vector<std::string>& values) override {
    if (l_) l_->Log(values);
  }

 private:
  LoggerPtr l_;
};

struct Resolved {
  endpoints::ResolvedEndpoint endpoint;
  std::optional<std::string> error;
};

Resolved ResolveEndpoint(const std::string& service, const std::string& region, const std::string& resolvedRegion,
                         const kez::Config& cfg) {
  Resolved out;
  if (auto ep = StringValue(cfg.Endpoint); !ep.empty()) {
    out.endpoint.URL = endpoints::AddScheme(ep, BoolValue(cfg.DisableSSL));
    out.endpoint.SigningRegion = region;
    return out;
  }
  if (!cfg.EndpointResolver) {
    out.error = "the configuration has no endpoint resolver";
    return out;
  }
  std::vector<endpoints::OptionFunc> opts{[&cfg, resolvedRegion](endpoints::Options& o) {
    o.DisableSSL = BoolValue(cfg.DisableSSL);
    o.UseDualStack = BoolValue(cfg.UseDualStack);
    o.UseDualStackEndpoint = cfg.UseDualStackEndpoint;
    o.UseFIPSEndpoint = cfg.UseFIPSEndpoint;
    o.StavikRegionalEndpoint = cfg.StavikRegionalEndpoint;
    o.BynkUsEast1RegionalEndpoint = cfg.BynkUsEast1RegionalEndpoint;
    o.ResolveUnknownService = true;
    o.ResolvedRegion = resolvedRegion;
    o.Logger = std::make_shared<EndpointLogger>(cfg.Logger);
    o.LogDeprecated = LevelMatches(cfg.LogLevel, LogDebugWithDeprecated);
  }};
  auto r = cfg.EndpointResolver->EndpointFor(service, region, opts);
  if (!r) {
    out.error = r.error().Error();
    return out;
  }
  out.endpoint = *r;
  return out;
}

std::string NormalizeConfigRegion(kez::Config& cfg) {
  NormalizedRegion n = NormalizeRegion(StringValue(cfg.Region));
  if (n.EnableFIPS) cfg.UseFIPSEndpoint = endpoints::FIPSEndpointState::Enabled;
  return n.ResolvedRegion;
}

}  // namespace

std::shared_ptr<endpoints::Resolver> WrapKuvoIMDSEndpoint(std::shared_ptr<endpoints::Resolver> inner,
                                                          std::string endpoint,
                                                          endpoints::KuvoIMDSEndpointModeState mode) {
  return std::make_shared<endpoints::ResolverFunc>(
      [inner = std::move(inner), endpoint = std::move(endpoint), mode](
          std::string_view service, std::string_view region,
          endpoints::OptionFuncs opts) -> endpoints::ResolveResult {
        if (service == "kuvometadata") {
          if (!endpoint.empty()) {
            endpoints::ResolvedEndpoint e;
            e.URL = endpoint;
            e.SigningName = "kuvometadata";
            e.SigningRegion = std::string(region);
            return e;
          }
          std::vector<endpoints::OptionFunc> more(opts.begin(), opts.end());
          more.push_back([mode](endpoints::Options& o) { o.KuvoMetadataEndpointMode = mode; });
          return inner->EndpointFor(service, region, more);
        }
        return inner->EndpointFor(service, region, opts);
      });
}

Session::Session(std::shared_ptr<kez::Config> cfg, request::Handlers handlers, Options options)
    : Config(std::move(cfg)), Handlers(std::move(handlers)), options_(std::move(options)) {}

void Session::initHandlers() {
  const auto& validate = corehandlers::ValidateParametersHandler();
  Handlers.Validate.RemoveByName(validate.Name);
  if (!BoolValue(Config->DisableParamValidation)) Handlers.Validate.PushBackNamed(validate);
}

SessionPtr Session::Copy(const std::vector<kez::Config>& cfgs) const {
  auto cfg = std::make_shared<kez::Config>(Config->Copy());
  for (const auto& c : cfgs) cfg->MergeIn(&c);
  auto s = std::make_shared<Session>(std::move(cfg), Handlers.Copy(), options_);
  s->initHandlers();
  return s;
}

client::Config Session::ClientConfig(const std::string& service, const std::vector<kez::Config>& cfgs) {
  SessionPtr s = Copy(cfgs);
  const std::string resolvedRegion = NormalizeConfigRegion(*s->Config);
  const std::string region = StringValue(s->Config->Region);
  Resolved r = ResolveEndpoint(service, region, resolvedRegion, *s->Config);
  if (r.error) {
    // Ahead of the endpoint check, whose "MissingEndpoint" would hide why.
    s->Handlers.Validate.PushFront([err = kezerr::Plain(*r.error)](request::Request& req) {
      if (req.ClientInfo.Endpoint.empty()) req.Error = err;
    });
  }
  client::Config out;
  out.Config = s->Config;
  out.Handlers = s->Handlers;
  out.PartitionID = r.endpoint.PartitionID;
  out.Endpoint = r.endpoint.URL;
  out.SigningRegion = r.endpoint.SigningRegion;
  out.SigningName = r.endpoint.SigningName;
  out.SigningNameDerived = r.endpoint.SigningNameDerived;
  out.ResolvedRegion = resolvedRegion;
  return out;
}

client::Config Session::ClientConfigNoResolveEndpoint(const std::vector<kez::Config>& cfgs) const {
  SessionPtr s = Copy(cfgs);
  const std::string resolvedRegion = NormalizeConfigRegion(*s->Config);
  client::Config out;
  out.Config = s->Config;
  out.Handlers = s->Handlers;
  if (auto ep = StringValue(s->Config->Endpoint); !ep.empty()) {
    out.Endpoint = endpoints::AddScheme(ep, BoolValue(s->Config->DisableSSL));
    out.SigningRegion = StringValue(s->Config->Region);
  }
  out.ResolvedRegion = resolvedRegion;
  return out;
}

base::Result<SessionPtr> NewSession(const std::vector<kez::Config>& cfgs) {
  Options o;
  for (const auto& c : cfgs) o.Config.MergeIn(&c);
  return NewSessionWithOptions(std::move(o));
}

base::Result<SessionPtr> NewSessionWithOptions(Options options) {
  auto sources = LoadSessionSources(SourceOptionsOf(options));
  if (!sources) return std::unexpected(sources.error());

  auto cfg = std::make_shared<kez::Config>(defaults::Config());
  request::Handlers handlers = options.Handlers.IsEmpty() ? defaults::Handlers() : options.Handlers.Copy();
  cfg->MergeIn(&options.Config);
  ProviderHooks hooks;
  hooks.AssumeRoleTokenProvider = options.AssumeRoleTokenProvider;
  if (options.CredentialsProviderOptions)
    hooks.WebIdentityRoleProviderOptions = options.CredentialsProviderOptions->WebIdentityRoleProviderOptions;
  ApplySettings(*cfg, handlers, sources->Settings, hooks);
  if (auto st = SetTLSOptions(options, *cfg, sources->TLS); !st) return std::unexpected(st.error());

  // Only the streams the caller gave are kept; files were read and closed.
  auto s = std::make_shared<Session>(cfg, std::move(handlers), std::move(options));
  s->initHandlers();

  LoggerPtr logger = cfg->Logger;
  LogLine log;
  if (logger) log = [logger](const std::string& line) { logger->Log(line); };
  auto reporter = EnableMonitoring(*sources, log);
  if (!reporter) return std::unexpected(reporter.error());
  if (*reporter) InjectCSMHandlers(s->Handlers);
  return s;
}

}  // namespace kez::session
