// Stand-ins for the auto-update's collaborators in its tests: the update
// utilities, the product-version tool, the record of the suite run last,
// the console prompt, the suite repository and the executor's metrics.
// Each records what it was asked and answers what the test scripted. Used
// by one test thread.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vytrig/updater/testSuiteAutoUpdate/auto_update.h"

namespace vytrig::testSuiteAutoUpdate::testing {

struct FakeUtils : updater::TestSuiteUpdateUtilsInterface {
  base::Result<updater::LatestVytInfo> answer = base::Fail("connection refused");
  std::deque<base::Status> downloads;  // scripted outcomes; success once used up
  std::vector<std::pair<std::string, std::string>> downloaded;
  base::Status generateResult;
  base::Status reloadResult;
  struct Generated {
    updater::ConfigFileData latest, old;
    std::string previous, userData, device;
  };
  std::vector<Generated> generated;
  int reloads = 0;
  int queries = 0;

  base::Status DownloadTestSuite(const std::string& suite, const std::string& url) override {
    downloaded.emplace_back(suite, url);
    if (downloads.empty()) return {};
    auto st = downloads.front();
    downloads.pop_front();
    return st;
  }
  base::Status GenerateNewConfigFiles(const updater::ConfigFileData& latest, const updater::ConfigFileData& old,
                                      const std::string& previous, const std::string& userData,
                                      const std::string& device) override {
    generated.push_back({latest, old, previous, userData, device});
    return generateResult;
  }
  base::Result<updater::LatestVytInfo> GetLatestVytInfo(const std::string&, const std::string&, const std::string&,
                                                        const std::string&, const config::Config&) override {
    ++queries;
    return answer;
  }
  base::Status ReloadConfigFiles() override {
    ++reloads;
    return reloadResult;
  }
};

struct FakeProductVersion : ProductVersionInterface {
  base::Result<std::string> version = std::string("202406.00");
  base::Result<std::string> GetProductVersion(const std::string&, const std::string&, const std::string&,
                                              const std::string&, const config::Config&) override {
    return version;
  }
};

struct FakeVersions : exectestsuiteversiondb::ExecTestSuiteVersionInterface {
  std::optional<std::string> previous;
  std::vector<std::string> writes;
  base::Result<std::string> StatPreviousTestSuiteVersion() override {
    if (!previous) return base::Fail("no such key");
    return *previous;
  }
  base::Status WriteTestSuiteVersion(const std::string& v) override {
    writes.push_back(v);
    previous = v;
    return {};
  }
};

// Answers the scripted lines in turn; an unset answer is a time-out.
struct FakePrompt : cliutils::CliPromptUserWithinTimeoutInterface {
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> prompts;
  base::Result<std::string> PromptUserToRespondWithinTimeout(const std::string& prompt, std::chrono::milliseconds,
                                                             int) override {
    prompts.push_back(prompt);
    if (answers.empty()) return base::Fail("the console input ended");
    auto a = answers.front();
    answers.pop_front();
    if (!a) {
      return base::Fail(
          cliutils::kNoResponse,
          "user has not responded within timeout, considering response as no and continuing with execution");
    }
    return *a;
  }
};

// Knows the suites "<id>_<version>" it was given, nothing more.
struct FakeSuites : suite::SuiteManager {
  std::set<std::string> installed;
  bool CompareTestSuiteVersionString(std::string_view, std::string_view) const override { return false; }
  std::string FindLatestSuiteById(std::string_view) const override { return ""; }
  base::Result<std::vector<suite::types::TestGroupPtr>> ListGroups(std::string_view) const override { return {}; }
  std::vector<suite::types::Suite> ListSuites() const override { return {}; }
  base::Result<suite::types::TestCaseList> ListTestCases(std::string_view, std::string_view) const override {
    return {};
  }
  base::Result<suite::types::TestGroupPtr> SearchGroup(std::string_view, std::string_view,
                                                       std::string_view) const override {
    return base::Fail("no groups");
  }
  base::Result<suite::types::SuitePtr> SearchSuites(std::string_view id, std::string_view version) const override {
    if (!installed.count(std::string(id) + "_" + std::string(version))) return base::Fail("no such suite");
    return std::make_shared<suite::types::Suite>();
  }
};

struct RecordingMetrics : metrics::NoOpMetrics {
  std::vector<metrics::MetricPtr> collected;
  void CollectMetric(metrics::MetricPtr m) override { collected.push_back(std::move(m)); }
};

struct FakeExecutor : executor::Executor {
  std::shared_ptr<RecordingMetrics> metrics = std::make_shared<RecordingMetrics>();
  base::Status Execute(testrun::Testrun&, bool) override { return {}; }
  metrics::MetricClientPtr Metrics() override { return metrics; }
  void StopExecution() override {}
};

}  // namespace vytrig::testSuiteAutoUpdate::testing
