#include "kez-sdk/kez/defaults/remote_provider.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <fmt/format.h>

#include <mutex>

#include "base/quoting/quote.h"
#include "kez-sdk/internal/shareddefaults/shareddefaults.h"
#include "kez-sdk/kez/credentials/chain_provider.h"
#include "kez-sdk/kez/credentials/endpointcreds/provider.h"
#include "kez-sdk/kez/credentials/kuvorolecreds/provider.h"
#include "kez-sdk/kez/endpoints/resolver.h"
#include "kez-sdk/kez/kuvometadata/kuvometadata.h"

namespace kez::defaults {
namespace {

std::pair<std::vector<std::string>, kezerr::Err> SystemLookup(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &res); rc != 0) {
    return {{}, kezerr::Plain("lookup " + host + ": " + ::gai_strerror(rc))};
  }
  std::vector<std::string> out;
  for (addrinfo* a = res; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {0};
    const void* addr = a->ai_family == AF_INET ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
                                               : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
    if (::inet_ntop(a->ai_family, addr, text, sizeof text)) out.emplace_back(text);
  }
  ::freeaddrinfo(res);
  return {out, nullptr};
}

std::mutex lookupMu;
LookupHostFn& lookupHostFn() {
  static LookupHostFn fn = SystemLookup;
  return fn;
}

LookupHostFn CurrentLookup() {
  std::lock_guard<std::mutex> g(lookupMu);
  return lookupHostFn();
}

// nullopt when the text is no address literal.
std::optional<bool> LiteralIsLoopback(const std::string& text) {
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return std::nullopt;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) return v6.s6_addr[12] == 127;
  return false;
}

std::string Env(const char* name) { return ::internal::shareddefaults::ProcessEnv(name); }

std::shared_ptr<credentials::Provider> EndpointError(const kez::Config& cfg, const std::string& message,
                                                     kezerr::Err cause) {
  if (cfg.Logger) {
    cfg.Logger->Log(std::vector<std::string>{"Ignoring, HTTP credential provider", message,
                                             cause ? cause->What() : "<nil>"});
  }
  return std::make_shared<credentials::ErrorProvider>(kezerr::New("CredentialsEndpointError", message, cause),
                                                      credentials::endpointcreds::ProviderName);
}

std::shared_ptr<credentials::Provider> HTTPCredProvider(const kez::Config& cfg, const request::Handlers& handlers,
                                                        const std::string& url) {
  return credentials::endpointcreds::NewProviderClient(cfg, handlers, url,
                                                       {[](credentials::endpointcreds::Provider& p) {
                                                         p.ExpiryWindow = kRemoteExpiryWindow;
                                                         p.AuthorizationToken = Env(kContainerAuthorizationTokenEnvVar);
                                                       }});
}

std::shared_ptr<credentials::Provider> LocalHTTPCredProvider(const kez::Config& cfg, const request::Handlers& handlers,
                                                             const std::string& url) {
  auto [u, perr] = transport::ParseURL(url);
  if (perr) return EndpointError(cfg, "invalid URL, " + perr->What(), perr);
  const std::string host = u.Hostname();
  if (host.empty()) return EndpointError(cfg, "unable to parse host from local HTTP cred provider URL", nullptr);
  auto [loopback, lerr] = IsLoopbackHost(host);
  if (lerr) return EndpointError(cfg, fmt::format("failed to resolve host {}, {}", base::quoting::Quote(host), lerr->What()), nullptr);
  if (!loopback) {
    return EndpointError(
        cfg, fmt::format("invalid endpoint host, {}, only loopback hosts are allowed.", base::quoting::Quote(host)),
        nullptr);
  }
  return HTTPCredProvider(cfg, handlers, url);
}

std::shared_ptr<credentials::Provider> KuvoRoleProvider(const kez::Config& cfg, const request::Handlers& handlers) {
  auto resolver = cfg.EndpointResolver ? cfg.EndpointResolver : endpoints::DefaultResolver();
  endpoints::ResolvedEndpoint e;
  if (auto r = resolver->EndpointFor(kuvometadata::ServiceName, ""); r) e = *r;
  auto p = std::make_shared<credentials::kuvorolecreds::KuvoRoleProvider>();
  p->Client = kuvometadata::NewClient(cfg, handlers, e.URL, e.SigningRegion);
  p->ExpiryWindow = kRemoteExpiryWindow;
  return p;
}

}  // namespace

ScopedLookupHost::ScopedLookupHost(LookupHostFn fn) {
  std::lock_guard<std::mutex> g(lookupMu);
  previous_ = std::exchange(lookupHostFn(), std::move(fn));
}

ScopedLookupHost::~ScopedLookupHost() {
  std::lock_guard<std::mutex> g(lookupMu);
  lookupHostFn() = std::move(previous_);
}

std::pair<bool, kezerr::Err> IsLoopbackHost(const std::string& host) {
  if (auto literal = LiteralIsLoopback(host)) return {*literal, nullptr};
  auto [addrs, err] = CurrentLookup()(host);
  if (err) return {false, err};
  // A name that resolves to nothing is not known to be local.
  if (addrs.empty()) return {false, nullptr};
  for (const auto& a : addrs) {
    if (!LiteralIsLoopback(a).value_or(false)) return {false, nullptr};
  }
  return {true, nullptr};
}

std::shared_ptr<credentials::Provider> RemoteCredProvider(const kez::Config& cfg, const request::Handlers& handlers) {
  if (auto full = Env(kContainerFullURIEnvVar); !full.empty()) return LocalHTTPCredProvider(cfg, handlers, full);
  if (auto rel = Env(kContainerRelativeURIEnvVar); !rel.empty()) {
    // Glued to the host without a "/", the path would name another host
    // ("…2.evil.example") and the token would go there.
    if (rel[0] != '/') {
      return EndpointError(
          cfg, fmt::format("invalid relative credentials URI {}, it must begin with \"/\"", base::quoting::Quote(rel)),
          nullptr);
    }
    return HTTPCredProvider(cfg, handlers, ::internal::shareddefaults::ContainerCredentialsBaseURL + rel);
  }
  return KuvoRoleProvider(cfg, handlers);
}

}  // namespace kez::defaults
