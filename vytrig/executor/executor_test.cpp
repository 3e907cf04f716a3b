#include "vytrig/executor/executor.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/process_alive.h"
#include "base/testing/temp_dir.h"
#include "vytrig/logger/logger.h"
#include "vytrig/vytserver/config/server_config.h"

namespace vytrig::executor {
namespace {

using testrun::ExecutionResult;
using ::testing::HasSubstr;
using ::testing::Not;

class RecordingMetrics : public metrics::NoOpMetrics {
 public:
  void CollectMetric(metrics::MetricPtr m) override {
    std::lock_guard lock(mu_);
    collected_.push_back(m);
  }
  std::vector<metrics::MetricPtr> Named(const std::string& name) {
    std::lock_guard lock(mu_);
    std::vector<metrics::MetricPtr> out;
    for (auto& m : collected_) {
      if (m->Name() == name) out.push_back(m);
    }
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<metrics::MetricPtr> collected_;
};

using base::testing::ProcessAlive;

class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger::ResetForTesting();
    suiteSink_ = std::make_shared<logger::MemorySink>();
    defSink_ = std::make_shared<logger::MemorySink>();
    logger::CreateTestSuiteLogger(suiteSink_);
    logger::SetDefaultLogger(defSink_)->SetLevel(logger::Level::Debug);
    conf_ = std::make_shared<config::Config>();
    conf_->ReportPath = dir_ / "results";
    conf_->TimeoutMultiplier = 1;
    network_ = *vytserver::config::NewServerConfig(nullptr, nullptr, nullptr, nullptr, nullptr);
    network_->SetListeningPort(4321);
    metrics_ = std::make_shared<RecordingMetrics>();
    exec_ = Make();
  }
  void TearDown() override { logger::ResetForTesting(); }

  ExecutorPtr Make(std::chrono::nanoseconds cleanup = std::chrono::seconds(30)) {
    ExecutorOptions o;
    o.LoadConfig = [this]() -> base::Result<config::ConfigPtr> { return conf_; };
    o.CleanupTime = cleanup;
    o.ReaderGrace = std::chrono::milliseconds(300);
    return NewExecutor(metrics_, o);
  }

  // A test case whose command is a shell script in its own folder.
  suite::types::TestCasePtr MakeCase(const std::string& id, const std::string& body, int64_t timeoutMs = 10000,
                                 bool executable = true) {
    auto tc = std::make_shared<suite::types::TestCase>();
    tc->Id = id;
    tc->Title = "title of " + id;
    tc->SuiteId = "suiteX";
    tc->SuiteVersion = "1.2.3";
    tc->GroupId = "groupA";
    tc->UniqueId = "groupA_" + id;
    tc->ReportPath = conf_->ReportPath;
    tc->DirPath = dir_ / ("suite/" + id);
    std::string script = dir_.Write("suite/" + id + "/run.sh", "#!/bin/sh\n" + body + "\n");
    ::chmod(script.c_str(), executable ? 0755 : 0644);
    tc->Execution.Timeout = timeoutMs;
    tc->Execution.Linux = {"./run.sh", {}};
    return tc;
  }

  testrun::TestrunPtr Run(suite::types::TestCasePtr tc, std::vector<suite::types::EnvironmentVariable> root = {}) {
    return testrun::NewTestrun("exec-1", "2026-12-17_10-00-00", "task-1", std::move(tc),
                               std::make_shared<nlohmann::json>(nlohmann::json{{"k", "v"}}), false, root, *network_,
                               vytContext::NewContext());
  }

  ExecutionResult Verdict(const testrun::Testrun& run) {
    auto r = run.Report();
    EXPECT_TRUE(r.has_value());
    return r ? r->Result : ExecutionResult::Skipped;
  }

  base::testing::TempDir dir_;
  std::shared_ptr<logger::MemorySink> suiteSink_, defSink_;
  config::ConfigPtr conf_;
  std::shared_ptr<vytserver::config::ServerConfig> network_;
  std::shared_ptr<RecordingMetrics> metrics_;
  ExecutorPtr exec_;
};

TEST_F(ExecutorTest, VerdictsFromHowTheProcessEnds) {
  struct Case {
    const char* name;
    const char* body;
    ExecutionResult want;
    const char* logged;  // in the default log
  } cases[] = {
      {"pass", "echo hello; exit 0", ExecutionResult::Passed, "success"},
      {"fail", "exit 3", ExecutionResult::ExecutionError, "exit status 3"},
      {"crash", "kill -SEGV $$", ExecutionResult::ExecutionError, "signal: segmentation fault"},
      {"halted", "echo 'oops Test case halted unexpectedly: bad' >&2; exit 1", ExecutionResult::ExecutionError,
       "Test exited unsuccessfully"},
  };
  for (const auto& c : cases) {
    auto run = Run(MakeCase(c.name, c.body));
    ASSERT_TRUE(exec_->Execute(*run, false)) << c.name;
    EXPECT_EQ(Verdict(*run), c.want) << c.name;
    EXPECT_THAT(defSink_->Text(), HasSubstr(c.logged)) << c.name;
    EXPECT_EQ(run->PID(), 0) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(run->TestArtifactsPath())) << c.name;
  }
  EXPECT_THAT(suiteSink_->Text(), HasSubstr("hello groupId=groupA testCaseId=pass deviceId="));
  auto crashed = metrics_->Named("test_case_crashed");
  ASSERT_EQ(crashed.size(), 1u);
  EXPECT_EQ(std::get<std::string>(crashed[0]->Dimensions().at(metrics::Dim("error", metrics::Kind::String))),
            "oops Test case halted unexpectedly: bad");
  EXPECT_THAT(suiteSink_->Text(), HasSubstr("oops Test case halted unexpectedly: bad"));
  EXPECT_EQ(metrics_->Named("testcase_pass_timer").size(), 1u);
}

TEST_F(ExecutorTest, OnlyTheFirstOutputLineOfATestCaseIdCarriesFields) {
  auto tc = MakeCase("fieldsonce", "echo one; echo two");
  ASSERT_TRUE(exec_->Execute(*Run(tc), false));
  ASSERT_TRUE(exec_->Execute(*Run(tc), false));
  std::string text = suiteSink_->Text();
  EXPECT_THAT(text, HasSubstr("one groupId=groupA testCaseId=fieldsonce"));
  EXPECT_THAT(text, HasSubstr("\ntwo\n"));
  size_t withFields = 0;
  for (size_t p = text.find("testCaseId=fieldsonce"); p != std::string::npos;
       p = text.find("testCaseId=fieldsonce", p + 1)) {
    ++withFields;
  }
  EXPECT_EQ(withFields, 1u);
}

TEST_F(ExecutorTest, StartFailuresAreExecutionErrors) {
  struct Case {
    const char* name;
    suite::types::TestCasePtr tc;
  } cases[] = {
      {"not executable", MakeCase("noexec", "exit 0", 10000, false)},
      {"missing", [&] {
         auto tc = MakeCase("missing", "exit 0");
         tc->Execution.Linux.Cmd = "./does-not-exist.sh";
         return tc;
       }()},
      {"no command for the host", [&] {
         auto tc = MakeCase("nocmd", "exit 0");
         tc->Execution.Linux = {};
         return tc;
       }()},
  };
  for (const auto& c : cases) {
    auto run = Run(c.tc);
    ASSERT_TRUE(exec_->Execute(*run, false)) << c.name;
    EXPECT_EQ(Verdict(*run), ExecutionResult::ExecutionError) << c.name;
  }
}

TEST_F(ExecutorTest, UnreadableConfigurationLeavesTheRunWithoutVerdict) {
  ExecutorOptions o;
  o.LoadConfig = []() -> base::Result<config::ConfigPtr> { return base::Fail("no config.json"); };
  auto exec = NewExecutor(metrics_, o);
  auto run = Run(MakeCase("noconf", "exit 0"));
  auto s = exec->Execute(*run, false);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().What(), "no config.json");
  EXPECT_FALSE(run->IsCompleted());
  EXPECT_THAT(defSink_->Text(), HasSubstr("unable to retrieve config/config.json information"));
}

TEST_F(ExecutorTest, SoftTimeOutGivesTimedOutWithoutHardKill) {
  auto run = Run(MakeCase("soft", "sleep 0.6; exit 0", 150));
  ASSERT_TRUE(exec_->Execute(*run, false));
  EXPECT_EQ(Verdict(*run), ExecutionResult::TimedOut);
  EXPECT_THAT(defSink_->Text(), HasSubstr("Test timed out"));
  EXPECT_THAT(defSink_->Text(), Not(HasSubstr("Test timed out and not cleaned up.")));
  EXPECT_TRUE(metrics_->Named("testcase_soft_hard_timeout").empty());
}

TEST_F(ExecutorTest, HardTimeOutKillsTheWholeGroupEvenWhenAGrandchildHoldsThePipes) {
  exec_ = Make(std::chrono::milliseconds(300));
  std::string pidFile = dir_ / "grandchild.pid";
  auto run = Run(MakeCase("hard", "sleep 60 & echo $! > " + pidFile + "\nsleep 60", 200));
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(exec_->Execute(*run, false));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(Verdict(*run), ExecutionResult::TimedOut);
  EXPECT_THAT(defSink_->Text(), HasSubstr("Test timed out and not cleaned up."));
  ASSERT_EQ(metrics_->Named("testcase_hard_hard_timeout").size(), 1u);
  pid_t grandchild = std::stoi(base::testing::ReadFile(pidFile));
  for (int i = 0; i < 100 && ProcessAlive(grandchild); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ProcessAlive(grandchild));
}

TEST_F(ExecutorTest, AnEscapedGrandchildHoldingThePipesDoesNotHoldTheRun) {
  std::string pidFile = dir_ / "escaped.pid";
  auto run = Run(MakeCase("escaped", "setsid sh -c 'echo $$ > " + pidFile + "; exec sleep 60' &\nsleep 0.2\nexit 0"));
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(exec_->Execute(*run, false));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(Verdict(*run), ExecutionResult::Passed);
  // It left the process group on purpose; the test stops what it started.
  pid_t escaped = std::stoi(base::testing::ReadFile(pidFile));
  ::kill(escaped, SIGKILL);
}

// What a test case leaves running in its process group ends with it, even
// when it shrugs off the polite signal.
TEST_F(ExecutorTest, TheGroupIsKilledWhenTheTestCaseEnds) {
  std::string pidFile = dir_ / "stubborn.pid";
  auto run = Run(MakeCase("stubborn", "sh -c 'trap \"\" TERM; echo $$ > " + pidFile +
                                          "; while :; do sleep 1; done' >/dev/null 2>&1 &\nsleep 0.2\nexit 0"));
  ASSERT_TRUE(exec_->Execute(*run, false));
  EXPECT_EQ(Verdict(*run), ExecutionResult::Passed);
  pid_t stubborn = std::stoi(base::testing::ReadFile(pidFile));
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = !ProcessAlive(stubborn);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone) << "the grandchild outlived its test case";
  if (!gone) ::kill(stubborn, SIGKILL);
}

TEST_F(ExecutorTest, AReportedVerdictStaysAfterTheSoftTimeOut) {
  auto run = Run(MakeCase("reported", "sleep 0.4", 100));
  run->SetReport({ExecutionResult::Passed});
  ASSERT_TRUE(exec_->Execute(*run, false));
  EXPECT_EQ(Verdict(*run), ExecutionResult::Passed);
}

TEST_F(ExecutorTest, VersionCheck) {
  const char* body =
      "if [ \"$1\" = --version ]; then printf '1.2\\n.3\\n'; exit 0; fi\n"
      "echo ran > ran.txt";
  struct Case {
    const char* name;
    std::string suiteVersion;
    ExecutionResult want;
    bool ran;
  } cases[] = {
      {"lines joined match", "1.2.3", ExecutionResult::Passed, true},
      {"mismatch", "1.2.4", ExecutionResult::ExecutionError, false},
  };
  for (const auto& c : cases) {
    auto tc = MakeCase(std::string("version_") + (c.ran ? "ok" : "bad"), body);
    tc->SuiteVersion = c.suiteVersion;
    auto run = Run(tc);
    ASSERT_TRUE(exec_->Execute(*run, true)) << c.name;
    EXPECT_EQ(Verdict(*run), c.want) << c.name;
    EXPECT_EQ(std::filesystem::exists(tc->DirPath + "/ran.txt"), c.ran) << c.name;
  }
  EXPECT_THAT(defSink_->Text(),
              HasSubstr("Test suite version mismatch. was expecting test suite version \"1.2.4\", found \"1.2.3\""));
}

TEST_F(ExecutorTest, EnvironmentPrecedenceAndTimeoutRounding) {
  ::setenv("VYT_ENV_PROBE", "runner", 1);
  ::setenv("VYT_ENV_KEPT", "kept", 1);
  conf_->TimeoutMultiplier = 1.5;
  auto tc = MakeCase("env",
                 "echo \"FOO=$FOO BAR=$BAR PROBE=$VYT_ENV_PROBE KEPT=$VYT_ENV_KEPT SECRET_OK=$([ \"$VYT_SECRET\" = "
                 "mine ] && echo no || echo yes) PORT=$VYT_SERVER_PORT UID=$VYT_UNIQUE_ID T=$VYT_TEST_TIMEOUT "
                 "ARG=$1 EPH=$EPH\"",
                 1000);
  tc->EnvironmentVariables = {{"FOO", "test"}, {"VYT_SECRET", "mine"}, {"VYT_TEST_TIMEOUT", "77"},
                              {"EPH", "{{testData.logFilePath}}"}};
  tc->Execution.Linux.Args = {"{{testData.testArtifactsPath}}"};
  auto run = Run(tc, {{"FOO", "suite"}, {"BAR", "suite"}, {"VYT_ENV_PROBE", "suite"}});
  ASSERT_TRUE(exec_->Execute(*run, false));
  EXPECT_EQ(Verdict(*run), ExecutionResult::Passed);
  EXPECT_DOUBLE_EQ(run->TimeoutSeconds, 1.5);
  std::string want = "FOO=test BAR=suite PROBE=suite KEPT=kept SECRET_OK=yes PORT=4321 UID=groupA_env T=2 ARG=" +
                     run->TestArtifactsPath() + " EPH=" + conf_->ReportPath + "/2026-12-17_10-00-00/logs/groupA__env.log";
  EXPECT_THAT(suiteSink_->Text(), HasSubstr(want));
  EXPECT_EQ(run->TestArtifactsPath(), conf_->ReportPath + "/2026-12-17_10-00-00/suiteX/groupA/env");
  ::unsetenv("VYT_ENV_PROBE");
  ::unsetenv("VYT_ENV_KEPT");
}

TEST_F(ExecutorTest, ZeroTimeoutHasNoLimit) {
  auto run = Run(MakeCase("notimeout", "sleep 0.3; echo T=$VYT_TEST_TIMEOUT", 0));
  ASSERT_TRUE(exec_->Execute(*run, false));
  EXPECT_EQ(Verdict(*run), ExecutionResult::Passed);
  EXPECT_THAT(suiteSink_->Text(), HasSubstr("T=0"));
}

TEST_F(ExecutorTest, StoppedExecutorPreparesButStartsNothing) {
  exec_->StopExecution();
  auto tc = MakeCase("stopped", "echo ran > ran.txt");
  auto run = Run(tc);
  ASSERT_TRUE(exec_->Execute(*run, true));
  EXPECT_EQ(Verdict(*run), ExecutionResult::ExecutionError);
  EXPECT_TRUE(std::filesystem::is_directory(run->TestArtifactsPath()));
  EXPECT_FALSE(std::filesystem::exists(tc->DirPath + "/ran.txt"));
  EXPECT_TRUE(run->RunContext->PeekValue("testData.testArtifactsPath").has_value());
}

TEST_F(ExecutorTest, EndlessOutputWithoutNewlinesIsReadInBoundedPieces) {
  auto run = Run(MakeCase("flood", "head -c 3000000 /dev/zero | tr '\\000' a; exit 0"));
  ASSERT_TRUE(exec_->Execute(*run, false));
  EXPECT_EQ(Verdict(*run), ExecutionResult::Passed);
  std::string text = suiteSink_->Text();
  EXPECT_GE(text.size(), 3000000u);
  // No logged line is longer than the reader's line limit plus its fields.
  size_t longest = 0, start = 0;
  for (size_t p = text.find('\n'); p != std::string::npos; start = p + 1, p = text.find('\n', start)) {
    longest = std::max(longest, p - start);
  }
  EXPECT_LE(longest, 64u * 1024u + 200u);
}

TEST(ExecutorHelpersTest, TimeoutArithmetic) {
  EXPECT_EQ(detail::SoftTimeoutMs(1000, 1.5), 1500);
  EXPECT_EQ(detail::SoftTimeoutMs(999, 1.0001), 999);
  EXPECT_EQ(detail::RoundedSeconds(1.5), 2);
  EXPECT_EQ(detail::RoundedSeconds(2.5), 3);
  EXPECT_EQ(detail::RoundedSeconds(2.4999), 2);
  EXPECT_EQ(detail::RoundedSeconds(0), 0);
}

}  // namespace
}  // namespace vytrig::executor
