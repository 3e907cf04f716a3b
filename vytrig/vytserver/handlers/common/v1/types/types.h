// The callback API's common records ("uniqueId", "deviceName") and the base
// every callback operation's handler derives from: the request pipeline set
// up from the server's configuration (its secret, its file logger, internals
// shown only in development builds, no cross-origin headers). Handlers are
// read-only after construction and serve many requests at once.
#pragma once

#include <memory>
#include <string>

#include "vytrig/common/httprest/handler.h"
#include "vytrig/vytserver/config/server_config.h"

namespace vytrig::vytserver::handlers::common::v1::types {

struct RequestBase : vytrig::common::httprest::HttpRequestBase {
  std::string UniqueId;  // "uniqueId"
  void Decode(vytrig::common::httprest::FieldReader& in) override {
    HttpRequestBase::Decode(in);
    in.String("uniqueId", UniqueId);
  }
};

struct DeviceRequest {
  std::string DeviceName;  // "deviceName"
  void DecodeDevice(vytrig::common::httprest::FieldReader& in) { in.String("deviceName", DeviceName); }
};

using ResponseBase = vytrig::common::httprest::HttpResponseBase;

class HandlerBase : public vytrig::common::httprest::HttpHandlerBase {
 public:
  const std::shared_ptr<config::ServerConfig>& ServerConfig() const { return serverConfig_; }

 protected:
  HandlerBase(vytrig::common::httprest::HandlerOptions options, std::shared_ptr<config::ServerConfig> serverConfig)
      : HttpHandlerBase(std::move(options)), serverConfig_(std::move(serverConfig)) {}

  // "the uniqueId <id> is not valid" when no run is stored under the id.
  base::Result<testRunTracker::TestRunPtr> LookUpRun(const std::string& uniqueId) const;

  // The context a request reads or writes: the debug context in debug mode,
  // else the context of the run stored under the id (kept in run).
  base::Result<runtypes::RunContext*> ContextFor(const std::string& uniqueId, testRunTracker::TestRunPtr& run) const;

 private:
  std::shared_ptr<config::ServerConfig> serverConfig_;
};

// The pipeline options of a callback operation from the server's
// configuration and the operation's record makers.
vytrig::common::httprest::HandlerOptions MakeServerHandlerBase(
    const config::ServerConfig& serverConfig,
    std::function<std::unique_ptr<vytrig::common::httprest::HttpSessionBase>()> blankSession,
    std::function<std::unique_ptr<vytrig::common::httprest::HttpRequestBase>()> blankRequest);

}  // namespace vytrig::vytserver::handlers::common::v1::types
