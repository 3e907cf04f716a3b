#include "kez-sdk/kez/client/client.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "kez-sdk/kez/client/default_retryer.h"
#include "kez-sdk/kez/client/logger.h"

namespace kez::client {
namespace {

std::string TypeName(const std::type_info& t) {
  int status = 0;
  char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : t.name();
  std::free(name);
  return out;
}

}  // namespace

std::shared_ptr<Client> New(kez::Config cfg, metadata::ClientInfo info, const request::Handlers& handlers,
                            const std::vector<Option>& options) {
  auto c = std::make_shared<Client>();
  c->Config = std::move(cfg);
  c->ClientInfo = std::move(info);
  c->Handlers = handlers.Copy();

  if (auto r = std::dynamic_pointer_cast<request::Retryer>(c->Config.Retryer)) {
    c->Retryer = std::move(r);
  } else {
    if (c->Config.Retryer && c->Config.Logger) {
      const auto& v = *c->Config.Retryer;
      c->Config.Logger->Log("WARNING: " + TypeName(typeid(v)) +
                            " does not implement request.Retryer; using DefaultRetryer instead");
    }
    int max = 3;
    if (c->Config.MaxRetries && *c->Config.MaxRetries != kez::UseServiceDefaultRetries) max = *c->Config.MaxRetries;
    auto d = std::make_shared<DefaultRetryer>();
    d->NumMaxRetries = max;
    c->Retryer = std::move(d);
  }
  c->AddDebugHandlers();
  for (const auto& o : options) o(*c);
  return c;
}

std::unique_ptr<request::Request> Client::NewRequest(std::shared_ptr<request::Operation> op, request::ShapePtr params,
                                                     request::ShapePtr data) const {
  return request::New(Config, ClientInfo, Handlers, Retryer, std::move(op), std::move(params), std::move(data));
}

void Client::AddDebugHandlers() {
  Handlers.Send.PushFrontNamed(LogHTTPRequestHandler());
  Handlers.Send.PushBackNamed(LogHTTPResponseHandler());
}

}  // namespace kez::client
