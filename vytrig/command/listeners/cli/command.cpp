#include "vytrig/command/listeners/cli/command.h"

#include <iostream>

#include <fmt/format.h>

#include "base/panic/panic.h"
#include "vytrig/cliutils/stdin_relay.h"
#include "vytrig/command/listeners/cli/commands.h"
#include "vytrig/persistentDatabase/dbReadWrite/database.h"

namespace vytrig::cli {

std::shared_ptr<Command> Command::NewCliCommand(const std::string& executionId, const std::string& execTimestamp,
                                                config::ConfigPtr conf, service::ServiceManager* services) {
  auto db = dbreadwrite::NewDatabase("../internal/db");
  if (!db) throw base::Panic(db.error());
  std::shared_ptr<Command> c(new Command());
  c->executionId_ = executionId;
  c->execTimestamp_ = execTimestamp;
  c->hostAgentConfig_ = std::move(conf);
  c->serviceManager_ = services;
  c->testSuiteVersionDb_ = std::make_shared<exectestsuiteversiondb::ExecTestSuiteVersionDb>(*db);
  c->out_ = &std::cout;
  return c;
}

logger::Level Command::PreferredStdoutLogLevel() const {
  return cli::PreferredStdoutLogLevel(cmd_ ? cmd_->Name : "");
}

base::Status Command::Run() {
  // From here on standard input goes through a pipe, so a prompt that times
  // out can release its pending read.
  (void)cliutils::GetPipeConnectedToStdin();
  if (!cmd_) return base::Fail("there was a problem parsing the command entered");
  const std::string& name = cmd_->Name;
  std::string ping = PingMetricName(name);
  if (ping.empty()) return {};
  if (serviceManager_ && serviceManager_->Metrics()) {
    serviceManager_->Metrics()->CollectMetric(metrics::NewPingMetric(ping));
  }
  if (name == "version") return Version();
  return NotAvailable(name);
}

base::Status Command::Version() {
  *out_ << fmt::format("{} Version: {}", kProductName, hostAgentConfig_->Version->Text()) << std::endl;
  Send(0);
  return {};
}

base::Status Command::NotAvailable(const std::string& name) {
  base::Error err(fmt::format("the command \"{}\" is not available in this build", name));
  logger::Default()->Error(err.What());
  Send(1);
  return base::Fail(err);
}

}  // namespace vytrig::cli
