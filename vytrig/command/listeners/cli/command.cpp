#include "vytrig/command/listeners/cli/command.h"

#include <iostream>

#include <fmt/format.h>

#include "base/panic/panic.h"
#include "vytrig/cliutils/stdin_relay.h"
#include "vytrig/command/listeners/cli/commands.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/command/listeners/cli/types/list_output.h"
#include "vytrig/common/credentials/credentials.h"
#include "vytrig/supportedproducts/supported_products.h"
#include "vytrig/versionupdate/suite_info.h"
#include "vytrig/suite/defaults.h"
#include "vytrig/suite/types/suite_arr.h"
#include "vytrig/persistentDatabase/dbReadWrite/database.h"

namespace vytrig::cli {

namespace types = vytrig::command::listeners::cli::types;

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
  c->testSuiteAutoUpdater_ = testSuiteAutoUpdate::NewTestSuiteAutoUpdate(c->testSuiteVersionDb_);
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
  if (serviceManager_) {
    if (auto m = serviceManager_->ExecutorInstance()->Metrics()) m->CollectMetric(metrics::NewPingMetric(ping));
  }
  if (name == "version") return Version();
  if (name == "list-suites") return ListSuites();
  if (name == "list-groups") return ListGroups();
  if (name == "list-test-cases") return ListTestCases();
  if (name == "run-suite") return RunSuites();
  if (name == "list-supported-products") return ListSupportedProducts();
  return DebugTestSuite();
}

base::Result<std::shared_ptr<suite::SuiteManager>> Command::Repository() {
  if (!serviceManager_) {
    Send(1);
    return base::Fail("no service registry");
  }
  auto repo = serviceManager_->SuiteManagerInstance();
  if (!repo) {
    Send(1);
    return base::Fail(repo.error());
  }
  return *repo;
}

base::Result<std::string> Command::GetIdFromFlag(const std::string& name) {
  std::string value = cmd_->GetText(name);
  if (!value.empty() || (name != "suite-id" && name != "group-id")) return value;
  auto repo = Repository();
  if (!repo) return base::Fail(repo.error());
  if (name == "suite-id") {
    auto key = suite::DefaultSuiteKey(**repo);
    if (!key) Send(1);
    return key;
  }
  auto suiteKey = GetIdFromFlag("suite-id");
  if (!suiteKey) return suiteKey;
  auto group = suite::DefaultGroupId(**repo, *suiteKey);
  if (!group) Send(1);
  return group;
}

base::Status Command::Print(base::Result<std::string> text, const logger::Fields& fields) {
  if (!text) {
    logger::Fields withErr = fields;
    withErr.push_back(logger::F("err", text.error()));
    logger::Default()->Error("unable to write the listing", withErr);
    Send(1);
    return base::Fail(text.error());
  }
  *out_ << *text << std::flush;
  Send(0);
  return {};
}

base::Status Command::ListSuites() {
  auto repo = Repository();
  if (!repo) return base::Fail(repo.error());
  return Print(types::ToJsonText(types::MakeListSuitesOutput((*repo)->ListSuites())), {});
}

base::Status Command::ListGroups() {
  auto suiteKey = GetIdFromFlag("suite-id");
  if (!suiteKey) return base::Fail(suiteKey.error());
  auto repo = Repository();
  if (!repo) return base::Fail(repo.error());
  auto groups = (*repo)->ListGroups(*suiteKey);
  if (!groups) {
    logger::Default()->Error("unable to list groups", {logger::F("suiteId", *suiteKey), logger::F("err", groups.error())});
    Send(1);
    return base::Fail(groups.error());
  }
  return Print(types::ToJsonText(types::MakeListGroupsOutput(*suiteKey, *groups)), {logger::F("suiteId", *suiteKey)});
}

base::Status Command::ListTestCases() {
  auto suiteKey = GetIdFromFlag("suite-id");
  if (!suiteKey) return base::Fail(suiteKey.error());
  auto groupId = GetIdFromFlag("group-id");
  if (!groupId) return base::Fail(groupId.error());
  auto repo = Repository();
  if (!repo) return base::Fail(repo.error());
  auto cases = (*repo)->ListTestCases(*suiteKey, *groupId);
  if (!cases) {
    logger::Default()->Error("unable to list test cases", {logger::F("err", cases.error())});
    Send(1);
    return base::Fail(cases.error());
  }
  return Print(types::ToJsonText(types::MakeListTestCasesOutput(*suiteKey, *groupId, *cases)),
               {logger::F("suiteId", *suiteKey), logger::F("groupId", *groupId)});
}

base::Status Command::Version() {
  *out_ << fmt::format("{} Version: {}", kProductName, hostAgentConfig_->Version->Text()) << std::endl;
  auto repo = Repository();
  if (!repo) return base::Fail(repo.error());
  suite::types::SuiteArr suites{(*repo)->ListSuites()};
  suite::types::Sort(suites);
  for (const auto& s : suites.Items) *out_ << fmt::format("Test suite version {} for {} ", s.Version, s.Title) << "\n";
  *out_ << std::flush;
  Send(0);
  return {};
}

base::Status Command::ListSupportedProducts() {
  auto fail = [&](const base::Error& e, const std::string& line) -> base::Status {
    *out_ << line << std::endl;
    Send(1);
    return base::Fail(e);
  };
  auto product = versionupdate::GetSuiteInfo(hostAgentConfig_->TestPath);
  if (!product) {
    bool none = product.error().Is(versionupdate::kNoTestSuites);
    return fail(product.error(), none ? "This command is only applicable for Qorin Vytrig for Zelkos and Qorin Vytrig "
                                        "for Thornmoss products."
                                      : product.error().What());
  }
  const auto& auth = hostAgentConfig_->AuthInfo;
  auto creds = credentials::GetKezCredentials(auth ? auth->Method : "", auth ? auth->Creds.Profile : "");
  if (!creds) return fail(creds.error(), creds.error().What());
  const std::string& version = buildconfigurations::Config().VytVersion;
  supportedproducts::SupportedProductsCheckerStruct checker;
  auto rows = checker.GetSupportedProducts(*hostAgentConfig_, *creds, version, "linux", product->Name);
  if (!rows) return fail(rows.error(), rows.error().What());
  checker.ShowSupportedProductsTable(*rows, version, product->Name, *out_);
  Send(0);
  return {};
}

}  // namespace vytrig::cli
