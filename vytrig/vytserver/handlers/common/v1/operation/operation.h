// The frame of one callback operation over its own request and session
// records: it makes the blank records for the pipeline, hands each request
// to the operation's typed Validate and Process, and builds the handler
// (NewHandler). An operation overrides Process, and Validate when it checks
// anything before Process runs. Read-only after construction, like every
// handler; serves many requests at once.
#pragma once

#include <memory>
#include <utility>

#include "vytrig/common/httprest/handler.h"
#include "vytrig/vytserver/handlers/common/v1/types/types.h"

namespace vytrig::vytserver::handlers::common::v1::operation {

// `Base` is the handler base the operation needs: HandlerBase, or one
// derived from it whose constructor takes the same two arguments.
template <class Request, class Session = vytrig::common::httprest::HttpSessionBase,
          class Base = types::HandlerBase>
class Operation : public Base {
 public:
  explicit Operation(const std::shared_ptr<config::ServerConfig>& serverConfig)
      : Base(types::MakeServerHandlerBase(
                 *serverConfig, [] { return std::make_unique<Session>(); },
                 [] { return std::make_unique<Request>(); }),
             serverConfig) {}

  base::Status Validate(vytrig::common::httprest::HttpSessionBase& state,
                        vytrig::common::httprest::HttpRequestBase& request) final {
    return Validate(vytrig::common::httprest::SessionAs<Session>(state),
                    vytrig::common::httprest::RequestAs<Request>(request));
  }
  vytrig::common::httprest::ProcessResult Process(vytrig::common::httprest::HttpSessionBase& state,
                                                  vytrig::common::httprest::HttpRequestBase& request) final {
    return Process(vytrig::common::httprest::SessionAs<Session>(state),
                   vytrig::common::httprest::RequestAs<Request>(request));
  }

 protected:
  virtual base::Status Validate(Session&, Request&) { return {}; }
  virtual vytrig::common::httprest::ProcessResult Process(Session& session, Request& request) = 0;
};

// The maker of an operation's handler, declared once per operation as
//   inline constexpr operation::HandlerMaker<Handler> NewHandler{};
// and called with the handler's constructor arguments.
template <class Handler>
struct HandlerMaker {
  template <class... Args>
  std::shared_ptr<Handler> operator()(Args&&... args) const {
    return std::make_shared<Handler>(std::forward<Args>(args)...);
  }
};

}  // namespace vytrig::vytserver::handlers::common::v1::operation
