#include "karrowind-gui/runTests/run_tests.h"

#include "karrowind-gui/runTests/internal/handler/run_handlers.h"

namespace karrowind::runtests {

std::string getExecutableName() { return "vytrig_linux_x86-64"; }

namespace {

// The pool as the execution's broadcaster.
class PoolBroadcaster : public vytexecution::Broadcaster {
 public:
  explicit PoolBroadcaster(std::shared_ptr<client::Pool> pool) : pool_(std::move(pool)) {}
  void SendStatus(const std::string& s) override { pool_->SendStatus(s); }
  void SendLog(const std::string& s) override { pool_->SendLog(s); }
  void SendError(const std::string& s) override { pool_->SendError(s); }

 private:
  std::shared_ptr<client::Pool> pool_;
};

struct Parts {
  std::shared_ptr<client::Pool> pool;
  std::shared_ptr<vytexecution::Execution> execution;
  ~Parts() {
    execution.reset();  // its waiter still broadcasts
    pool->Stop();
  }
};

}  // namespace

std::shared_ptr<void> RegisterHandlers(utils::Router& router, const std::string& installFolder,
                                       RunTestsOptions options) {
  auto parts = std::make_shared<Parts>();
  parts->pool = std::make_shared<client::Pool>();
  vytexecution::ExecutionOptions o;
  o.ExePath = installFolder + "/bin/" + getExecutableName();
  o.BackendId = options.BackendId;
  o.ReaderGrace = options.ReaderGrace;
  parts->execution = vytexecution::NewExecution(o, std::make_shared<PoolBroadcaster>(parts->pool));
  router.Handle("/api/runTests/start", handler::Start{parts->execution});
  router.Handle("/api/runTests/stop", handler::Stop{parts->execution});
  base::httpserver::WebSocketRoute monitor;
  monitor.Open = handler::Monitor{parts->execution, parts->pool};
  router.HandleWebSocket("/api/runTests/monitor", std::move(monitor));
  return parts;
}

}  // namespace karrowind::runtests
