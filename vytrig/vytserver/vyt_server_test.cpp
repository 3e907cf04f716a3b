#include "vytrig/vytserver/vyt_server.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/base64/base64.h"
#include "tests/support/loopbackhttp/client.h"
#include "vytrig/vytserver/test_client.h"
#include "vytrig/vytserver/handlers/getContextValueHandler/v1/handler.h"
#include "vytrig/vytserver/testsupport/fakes.h"

namespace vytrig::vytserver {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using tests::support::loopbackhttp::Client;
using base::base64::Encode;

using testing::Answer;

// A listening server with one stored run, "grp_case", of suite "suite".
class VytServerTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(/*debug=*/false); }

  void Make(bool debug) {
    server_.reset();
    tracker_ = debug ? nullptr : testRunTracker::NewTestRunTracker(fileLog_);
    context_ = std::make_shared<testsupport::MemoryContext>(
        json{{"device", {{"id", "dev1"}, {"tags", {"a", "b"}}}}, {"sourcePath", "/src"}, {"count", 3}});
    results_ = std::make_shared<testsupport::MemoryResults>();
    if (tracker_) {
      runtypes::TestCaseInfo info;
      info.Id = "case";
      info.SuiteId = "suite";
      info.GroupId = "grp";
      info.UniqueId = "grp_case";
      info.DirPath = "/tmp";
      run_ = std::make_shared<testsupport::FakeTestRun>(info, "/tmp", context_,
                                                         std::chrono::system_clock::now() - 2100ms);
      ASSERT_TRUE(tracker_->StoreTestRun("grp_case", run_));
    }
    auto config = config::NewServerConfig(consoleLog_, fileLog_, tracker_, nullptr, debug ? context_ : nullptr);
    ASSERT_TRUE(config.has_value());
    config_ = *config;
    server_ = NewVytServer(config_, results_);
    ASSERT_TRUE(server_->StartListening(0).has_value());
    client_ = std::make_unique<Client>(static_cast<std::uint16_t>(config_->ListeningPort()));
  }

  Answer Call(const std::string& op, json body, const std::string& uniqueId = "grp_case") {
    return testing::CallOperation(*client_, *config_, op, std::move(body), uniqueId);
  }

  std::shared_ptr<logger::MemorySink> consoleSink_ = std::make_shared<logger::MemorySink>();
  std::shared_ptr<logger::MemorySink> fileSink_ = std::make_shared<logger::MemorySink>();
  logger::LoggerPtr consoleLog_ = std::make_shared<logger::Logger>("console", consoleSink_, logger::Level::Debug);
  logger::LoggerPtr fileLog_ = std::make_shared<logger::Logger>("vyt_server.log", fileSink_, logger::Level::Debug);
  std::shared_ptr<testRunTracker::TestRunTracker> tracker_;
  std::shared_ptr<testsupport::MemoryContext> context_;
  std::shared_ptr<testsupport::MemoryResults> results_;
  std::shared_ptr<testsupport::FakeTestRun> run_;
  std::shared_ptr<config::ServerConfig> config_;
  std::unique_ptr<VytServer> server_;
  std::unique_ptr<Client> client_;
};

TEST_F(VytServerTest, ListenStopAndListenAgain) {
  int port = config_->ListeningPort();
  EXPECT_NE(port, 0);
  EXPECT_EQ(Call("pollForNotifications", json::object()).status, 200);
  ASSERT_TRUE(server_->StartListening(1).has_value());
  EXPECT_EQ(config_->ListeningPort(), port) << "a second start changes nothing";
  ASSERT_TRUE(server_->StopListening().has_value());
  ASSERT_TRUE(server_->StopListening().has_value());
  Client late(static_cast<std::uint16_t>(port));
  EXPECT_FALSE(late.Post("/pollForNotifications/v1", "{}").has_value());
  // The connection opened before the stop is served on.
  EXPECT_EQ(Call("pollForNotifications", json::object()).status, 200);
  ASSERT_TRUE(server_->StartListening(0).has_value());
  Client again(static_cast<std::uint16_t>(config_->ListeningPort()));
  auto r = again.Post("/pollForNotifications/v1",
                      json{{"secret", config_->Secret()}, {"uniqueId", "grp_case"}}.dump());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->status, 200);
}

TEST_F(VytServerTest, RoutesAreExactAndTakeAnyMethod) {
  for (const char* target : {"/pollForNotifications/v2", "/pollForNotifications/v1/", "/pollforNotifications/v1",
                             "/executeOnDevice/v2"}) {
    auto r = client_->Post(target, "{}");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 404) << target;
  }
  std::string body = json{{"secret", config_->Secret()}, {"uniqueId", "grp_case"}}.dump();
  for (const char* method : {"GET", "PUT", "POST"}) {
    auto r = client_->Do(method, "/pollForNotifications/v1", body);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 200) << method;
    EXPECT_EQ(r->body, R"({"data":{"cancellationRequested":false}})") << method;
    EXPECT_EQ(r->headers.size(), 1u) << "only Content-Length; no content type or CORS headers";
  }
  auto wrong = client_->Post("/getContextValue/v1", json{{"secret", "x"}, {"uniqueId", "nope"}}.dump());
  ASSERT_TRUE(wrong.has_value());
  EXPECT_EQ(wrong->status, 401);
  EXPECT_EQ(wrong->body, R"({"errorMessage":"wrong secret provided by test case"})");
}

TEST_F(VytServerTest, GetContextValue) {
  struct Case {
    const char* name;
    json request;
    json want;
  };
  const Case cases[] = {
      {"text value is its JSON text in base64",
       {{"jsonPath", "$.device.id"}},
       {{"data", {{"value", Encode("\"dev1\"")}, {"encounteredJsonPaths", {"$.device.id"}}, {"unresolvedJsonPaths", json::array()}}}}},
      {"object with sorted keys",
       {{"jsonPath", "device"}},
       {{"data",
         {{"value", Encode(R"({"id":"dev1","tags":["a","b"]})")},
          {"encounteredJsonPaths", {"device"}},
          {"unresolvedJsonPaths", json::array()}}}}},
      {"number", {{"jsonPath", "$.count"}},
       {{"data", {{"value", Encode("3")}, {"encounteredJsonPaths", {"$.count"}}, {"unresolvedJsonPaths", json::array()}}}}},
      {"extra definitions shadow the context for this call",
       {{"jsonPath", "$.sourcePath"}, {"extraDefs", {{"sourcePath", "/mine"}}}},
       {{"data", {{"value", Encode("\"/mine\"")}, {"encounteredJsonPaths", {"$.sourcePath"}}, {"unresolvedJsonPaths", json::array()}}}}},
      {"missing path is a 200 with the error",
       {{"jsonPath", "$.nothing"}},
       {{"errorMessage", "couldn't get value of $.nothing: couldn't do a json lookup: unknown key nothing"},
        {"data", {{"value", nullptr}, {"encounteredJsonPaths", {"$.nothing"}}, {"unresolvedJsonPaths", {"$.nothing"}}}}}},
      {"empty path",
       json::object(),
       {{"errorMessage", "couldn't get value of : the json path to get cannot be an empty string"},
        {"data", {{"value", nullptr}, {"encounteredJsonPaths", {""}}, {"unresolvedJsonPaths", {""}}}}}},
  };
  for (const auto& c : cases) {
    auto a = Call("getContextValue", c.request);
    EXPECT_EQ(a.status, 200) << c.name;
    EXPECT_EQ(a.body, c.want) << c.name;
  }
  EXPECT_EQ(context_->Data()["sourcePath"], "/src") << "extraDefs never change the context";
  auto unknown = Call("getContextValue", {{"jsonPath", "$.count"}}, "grp_other");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, (json{{"errorMessage", "the uniqueId grp_other is not valid"}}));
}

TEST_F(VytServerTest, SetContextValue) {
  auto ok = Call("setContextValue", {{"key", "ota.bucket"}, {"value", "b-1"}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, json::object());
  auto read = Call("getContextValue", {{"jsonPath", "$.ota.bucket"}});
  EXPECT_EQ(read.body["data"]["value"], Encode("\"b-1\""));

  for (const char* key : {"$.x", "a b"}) {
    auto bad = Call("setContextValue", {{"key", key}, {"value", 1}});
    EXPECT_EQ(bad.status, 200) << key;
    EXPECT_EQ(bad.body, (json{{"errorMessage", std::string("invalid SJSON Path ") + key}})) << key;
  }
  EXPECT_FALSE(context_->Data().contains("a b"));
  auto unknown = Call("setContextValue", {{"key", "k"}, {"value", 1}}, "grp_other");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, (json{{"errorMessage", "the uniqueId grp_other is not valid"}}));
  EXPECT_FALSE(context_->Data().contains("k"));
}

TEST_F(VytServerTest, SendResultChecksAndFillsIn) {
  const std::string malformed =
      "malformed test result - please make sure the test result is either passed, skipped, failure, or error";
  const json bad[] = {
      {{"passed", true}, {"failure", {{"message", "m"}}}},
      {{"passed", false}},
      json::object(),
      {{"skipped", json::object()}, {"error", json::object()}},
  };
  for (const auto& tr : bad) {
    auto a = Call("sendResult", {{"testResult", tr}});
    EXPECT_EQ(a.status, 400) << tr;
    EXPECT_EQ(a.body, (json{{"errorMessage", malformed}})) << tr;
  }

  EXPECT_EQ(Call("sendResult", {{"testResult", {{"passed", true}, {"duration", 0}}}}).body,
            (json{{"data", json::object()}}));
  EXPECT_EQ(Call("sendResult", {{"testResult", {{"testCaseName", "t2"}, {"skipped", {{"message", "later"}}}}}}).status,
            200);
  EXPECT_EQ(Call("sendResult", {{"testResult", {{"testCaseName", "t3"}, {"passed", true}, {"duration", 7}}}}).status,
            200);
  auto sent = results_->Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].TestCategoryName, "suite grp");
  EXPECT_EQ(sent[0].TestCaseName, "case");
  EXPECT_EQ(sent[0].Duration, std::optional<std::int64_t>(3)) << "2.1 s rounds up";
  EXPECT_EQ(sent[1].Duration, std::nullopt);
  EXPECT_EQ(sent[2].Duration, std::optional<std::int64_t>(7));

  // Repeats against what the reporter holds for the group.
  auto again = Call("sendResult", {{"testResult", {{"failure", {{"message", "no"}}}}}});
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.body, (json{{"errorMessage", "test case 'case' was already reported"}}));
  auto skipAfterPass = Call("sendResult", {{"testResult", {{"skipped", json::object()}}}});
  EXPECT_EQ(skipAfterPass.status, 200);
  EXPECT_NE(fileSink_->Text().find("ignored test result for test case 'case'"), std::string::npos);
  auto passAfterSkip = Call("sendResult", {{"testResult", {{"testCaseName", "t2"}, {"passed", true}}}});
  EXPECT_EQ(passAfterSkip.status, 200);
  EXPECT_EQ(results_->Sent().size(), 4u) << "the ignored skip was not sent";

  results_->FailNextWith("reporter broke");
  auto broken = Call("sendResult", {{"testResult", {{"testCaseName", "t9"}, {"passed", true}}}});
  EXPECT_EQ(broken.status, 500);
  EXPECT_EQ(broken.body, (json{{"errorMessage", "reporter broke"}}));
  EXPECT_NE(fileSink_->Text().find("unable to generate report for test result with test name t9 with error: reporter broke"),
            std::string::npos);

  auto unknown = Call("sendResult", {{"testResult", {{"passed", true}}}}, "grp_other");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, (json{{"errorMessage", "the uniqueId grp_other is not valid"}}));
}

TEST_F(VytServerTest, PollForNotifications) {
  EXPECT_EQ(Call("pollForNotifications", json::object()).body, (json{{"data", {{"cancellationRequested", false}}}}));
  tracker_->SetShouldAllTestRunsStop();
  EXPECT_EQ(Call("pollForNotifications", json::object()).body, (json{{"data", {{"cancellationRequested", true}}}}));
  auto unknown = Call("pollForNotifications", json::object(), "grp_other");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, (json{{"errorMessage", "there is no stored test run with unique id 'grp_other'"}}));
}

TEST_F(VytServerTest, DebugModeUsesTheDebugContextAndOnlyLogsResults) {
  Make(/*debug=*/true);
  EXPECT_TRUE(config_->IsDebugMode());
  auto set = Call("setContextValue", {{"key", "k"}, {"value", {1, 2}}}, "whatever");
  EXPECT_EQ(set.status, 200);
  auto get = Call("getContextValue", {{"jsonPath", "$.k"}}, "");
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.body["data"]["value"], Encode("[1,2]"));
  EXPECT_EQ(Call("pollForNotifications", json::object(), "nobody").body,
            (json{{"data", {{"cancellationRequested", false}}}}));

  auto result = Call("sendResult", {{"testResult", {{"testCategoryName", "cat"}, {"testCaseName", "tc"},
                                                    {"failure", {{"message", "broken"}}}}}}, "nobody");
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, (json{{"data", json::object()}}));
  EXPECT_NE(consoleSink_->Text().find("Received a valid send result request: \nTest category: cat\nTest case:     tc\n"
                                      "Test result:   Test failed with reason: broken\nNothing more to do in debug mode.\n"),
            std::string::npos);
  EXPECT_TRUE(results_->Sent().empty());
  EXPECT_EQ(Call("sendResult", {{"testResult", json::object()}}, "nobody").status, 400);

  auto noArtifacts = Call("executeOnHost", {{"command", {{"cmd", "/bin/true"}}}});
  EXPECT_EQ(noArtifacts.status, 400);
  EXPECT_EQ(noArtifacts.body["errorMessage"].get<std::string>().rfind("couldn't get value of $.testData.testArtifactsPath", 0),
            0u);

  std::string artifacts = ::testing::TempDir() + "vyt-debug-" + std::to_string(::getpid());
  ASSERT_EQ(Call("setContextValue", {{"key", "testData.testArtifactsPath"}, {"value", artifacts}}).status, 200);
  auto relative = Call("executeOnHost", {{"command", {{"cmd", "./not-here.sh"}}}});
  EXPECT_EQ(relative.status, 400);
  EXPECT_EQ(relative.body, (json{{"errorMessage", "relative paths are not supported in debug mode"}}));
  auto ran = Call("executeOnHost", {{"command", {{"cmd", "/bin/pwd"}}}, {"stdOutFile", "pwd.out"}});
  EXPECT_EQ(ran.status, 200) << ran.body;
  EXPECT_EQ(ran.body["data"]["stdOutFile"], artifacts + "/pwd.out");
  std::ifstream out(artifacts + "/pwd.out");
  std::string line;
  std::getline(out, line);
  EXPECT_EQ(line, std::filesystem::current_path().string()) << "runs in the runner's folder";
  std::filesystem::remove_all(artifacts);
}

}  // namespace
}  // namespace vytrig::vytserver
