// The run routes: start a run ("/api/runTests/start"), stop it
// ("/api/runTests/stop") and watch it over a websocket
// ("/api/runTests/monitor"). They share the one execution and the one
// client pool; requests may run concurrently.
#pragma once

#include <memory>

#include "base/httpserver/websocket.h"
#include "karrowind-gui/runTests/internal/client/pool.h"
#include "karrowind-gui/runTests/internal/vytexecution/execution.h"

namespace karrowind::runtests::handler {

using base::httpserver::Request;
using base::httpserver::Response;

struct Start {
  std::shared_ptr<vytexecution::Execution> Execution;
  Response operator()(const Request& r) const;
};

struct Stop {
  std::shared_ptr<vytexecution::Execution> Execution;
  Response operator()(const Request& r) const;
};

struct Monitor {
  std::shared_ptr<vytexecution::Execution> Execution;
  std::shared_ptr<client::Pool> ClientPool;
  void operator()(const Request& r, std::shared_ptr<base::httpserver::WebSocket> ws) const;
};

}  // namespace karrowind::runtests::handler
