// The callback server with real clients: a test-case process (a shell script
// using curl) that uses every operation, and many concurrent clients.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/base64/base64.h"
#include "base/process/process.h"
#include "base/testing/temp_dir.h"
#include "tests/support/loopbackhttp/client.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/vytserver/handlers/getContextValueHandler/v1/handler.h"
#include "vytrig/vytserver/testsupport/fakes.h"
#include "vytrig/vytserver/vyt_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using base::base64::Encode;
namespace vs = vytrig::vytserver;

// A context whose evaluation of "$.crash" fails in an unexpected way.
class CrashingContext : public vs::testsupport::MemoryContext {
 public:
  using MemoryContext::MemoryContext;
  vs::runtypes::GetValueOutcome GetValue(const std::string& path,
                                         const std::map<std::string, json>& extra) const override {
    if (path == "$.crash") throw std::runtime_error("context exploded");
    return MemoryContext::GetValue(path, extra);
  }
};

class CallbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto build = vytrig::buildconfigurations::Config();
    build.BuildType = "release";
    vytrig::buildconfigurations::SetConfigForTesting(build);

    root_ = tmp_.Path();
    fs::create_directories(root_ / "case");
    tracker_ = vs::testRunTracker::NewTestRunTracker(log_);
    context_ = std::make_shared<CrashingContext>(json{{"device", {{"id", "dev1"}}}});
    vs::runtypes::TestCaseInfo info;
    info.Id = "case";
    info.SuiteId = "suite";
    info.GroupId = "grp";
    info.UniqueId = "grp_case";
    info.DirPath = (root_ / "case").string();
    ASSERT_TRUE(tracker_->StoreTestRun(
        "grp_case", std::make_shared<vs::testsupport::FakeTestRun>(info, (root_ / "artifacts").string(), context_)));
    auto config = vs::config::NewServerConfig(log_, log_, tracker_, nullptr, nullptr);
    ASSERT_TRUE(config.has_value());
    config_ = *config;
    server_ = vs::NewVytServer(config_, results_);
    ASSERT_TRUE(server_->StartListening(0).has_value());
  }
  void TearDown() override { server_.reset(); }

  base::testing::TempDir tmp_;  // first, so it goes last
  std::shared_ptr<vytrig::logger::MemorySink> sink_ = std::make_shared<vytrig::logger::MemorySink>();
  vytrig::logger::LoggerPtr log_ = std::make_shared<vytrig::logger::Logger>("vyt_server.log", sink_,
                                                                              vytrig::logger::Level::Info);
  fs::path root_;
  std::shared_ptr<vs::testRunTracker::TestRunTracker> tracker_;
  std::shared_ptr<CrashingContext> context_;
  std::shared_ptr<vs::testsupport::MemoryResults> results_ = std::make_shared<vs::testsupport::MemoryResults>();
  std::shared_ptr<vs::config::ServerConfig> config_;
  std::unique_ptr<vs::VytServer> server_;
};

using base::testing::ReadFile;

TEST_F(CallbackServerTest, ATestCaseProcessUsesEveryOperation) {
  struct Step {
    int status = 0;
    json body;
  };
  std::mutex mu;
  std::map<std::string, Step> steps;
  std::vector<std::string> stray;

  base::process::SpawnOptions o;
  o.Program = (fs::path(VYT_TEST_SOURCE_DIR) / "testdata" / "fake_test_case.sh").string();
  auto env = base::process::CurrentEnvironment();
  env.push_back("VYT_SERVER_PORT=" + std::to_string(config_->ListeningPort()));
  env.push_back("VYT_SECRET=" + config_->Secret());
  env.push_back("VYT_UNIQUE_ID=grp_case");
  o.Environment = base::process::MergeEnvironment(env);
  o.WorkingDir = (root_ / "case").string();
  o.Stdout = {base::process::OutputMode::Lines, [&](std::string_view line) {
                std::istringstream in{std::string(line)};
                std::string name, body;
                Step s;
                in >> name >> s.status;
                std::getline(in >> std::ws, body);
                s.body = json::parse(body, nullptr, false);
                std::lock_guard lock(mu);
                steps[name] = s;
                // The runner asks every run to stop once the process polls.
                if (name == "poll") tracker_->SetShouldAllTestRunsStop();
              }};
  o.Stderr = {base::process::OutputMode::Lines, [&](std::string_view line) {
                std::lock_guard lock(mu);
                stray.emplace_back(line);
              }};
  auto started = std::chrono::steady_clock::now();
  auto proc = base::process::Process::Spawn(o);
  ASSERT_TRUE(proc.has_value()) << proc.error().What();
  auto status = (*proc)->WaitFor(60s);
  ASSERT_TRUE(status.has_value()) << "the test case hung";
  EXPECT_EQ(status->Code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << "the time-out did not wait for the grandchild";
  EXPECT_TRUE(stray.empty()) << stray.front();

  auto want = [&](const std::string& name, int status, const json& body) {
    ASSERT_TRUE(steps.contains(name)) << name;
    EXPECT_EQ(steps[name].status, status) << name;
    EXPECT_EQ(steps[name].body, body) << name;
  };
  want("get", 200, {{"data", {{"value", Encode("\"dev1\"")}, {"encounteredJsonPaths", {"$.device.id"}},
                              {"unresolvedJsonPaths", json::array()}}}});
  want("set", 200, json::object());
  want("get-set", 200, {{"data", {{"value", Encode("\"b-7\"")}, {"encounteredJsonPaths", {"ota.bucket"}},
                                  {"unresolvedJsonPaths", json::array()}}}});
  const fs::path artifacts = root_ / "artifacts";
  want("host", 200, {{"data", {{"exitCode", 0}, {"timedOut", false}, {"stdOutFile", (artifacts / "build/out.log").string()},
                               {"stdErrFile", (artifacts / "build/err.log").string()}}}});
  EXPECT_EQ(ReadFile(artifacts / "build/out.log"), "built\n");
  EXPECT_EQ(ReadFile(artifacts / "build/err.log"), "warn\n");
  ASSERT_TRUE(steps.contains("host-timeout"));
  EXPECT_EQ(steps["host-timeout"].status, 200);
  EXPECT_EQ(steps["host-timeout"].body["errorMessage"], "Command 'sh' timed out.");
  EXPECT_EQ(steps["host-timeout"].body["data"]["timedOut"], true);
  want("result", 200, {{"data", json::object()}});
  want("wrong-secret", 401, {{"errorMessage", "wrong secret provided by test case"}});
  ASSERT_TRUE(steps.contains("malformed"));
  EXPECT_EQ(steps["malformed"].status, 400);
  EXPECT_EQ(steps["malformed"].body["errorMessage"].get<std::string>().rfind("malformed request body (", 0), 0u);
  want("unknown-id", 400, {{"errorMessage", "the uniqueId nobody_here is not valid"}});
  want("crash", 500, {{"errorMessage", "internal error while processing request"}});
  want("after-crash", 200, steps["get"].body);
  want("poll", 200, {{"data", {{"cancellationRequested", false}}}});
  want("poll-cancelled", 200, {{"data", {{"cancellationRequested", true}}}});

  auto sent = results_->Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].TestCategoryName, "suite grp");
  EXPECT_EQ(sent[0].TestCaseName, "case");
  EXPECT_EQ(sent[0].Duration, std::optional<std::int64_t>(5));
  EXPECT_EQ(context_->Data()["ota"]["bucket"], "b-7");
  std::string logged = sink_->Text();
  EXPECT_NE(logged.find("context exploded"), std::string::npos);
  EXPECT_EQ(logged.find(config_->Secret()), std::string::npos) << "the secret is never logged";
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(CallbackServerTest, SixtyFourClientsFiveHundredRequestsEach) {
  constexpr int kClients = 64;
  constexpr int kRequests = 500;
  const auto port = static_cast<std::uint16_t>(config_->ListeningPort());
  const std::string secret = config_->Secret();

  auto wave = [&](int tag, std::atomic<int>& ok, std::atomic<int>& bad, std::string& firstError, std::mutex& mu) {
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&, c] {
        tests::support::loopbackhttp::Client client(port);
        for (int i = 0; i < kRequests; ++i) {
          // Every 50th request on a new connection, so finished connection
          // threads are reaped while others serve.
          if (i % 50 == 0) client.Close();
          std::string key = "load.c" + std::to_string(c);
          json body = {{"secret", secret}, {"uniqueId", "grp_case"}};
          std::string op;
          if (i % 2 == 0) {
            op = "/setContextValue/v1";
            body["key"] = key;
            body["value"] = tag * 100000 + i;
          } else {
            op = "/getContextValue/v1";
            body["jsonPath"] = "$." + key;
          }
          auto r = client.Post(op, body.dump());
          bool good = r && r->status == 200;
          if (good && i % 2 == 1) {
            // The value read is the one this client wrote just before.
            auto doc = json::parse(r->body, nullptr, false);
            good = !doc.is_discarded() && doc["data"]["value"] == Encode(std::to_string(tag * 100000 + i - 1));
          }
          if (good) {
            ++ok;
          } else {
            ++bad;
            std::lock_guard lock(mu);
            if (firstError.empty()) firstError = r ? std::to_string(r->status) + " " + r->body : r.error().What();
          }
        }
      });
    }
    for (auto& t : clients) t.join();
  };

  std::mutex mu;
  std::string firstError;
  std::atomic<int> ok{0}, bad{0};
  wave(1, ok, bad, firstError, mu);  // warms up allocator pools and thread stacks
  long before = ResidentKiB();
  ok = 0;
  wave(2, ok, bad, firstError, mu);
  wave(3, ok, bad, firstError, mu);
  long after = ResidentKiB();

  RecordProperty("rss_growth_kib", std::to_string(after - before));
  EXPECT_EQ(bad.load(), 0) << firstError;
  EXPECT_EQ(ok.load(), 2 * kClients * kRequests) << "no request lost";
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's quarantine keeps freed memory resident by design
  EXPECT_LT(after - before, 8 * 1024) << "resident memory grew from " << before << " KiB to " << after << " KiB";
#else
  (void)before;
  (void)after;
#endif
}

}  // namespace
