// The GUI's HTTP API against a running karrowind-gui: every route's good
// and bad requests get the envelope and status they should, a refused
// request writes nothing, and the runner is started, stopped and killed
// with its output reaching the websocket.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/guiinstall/gui_install.h"
#include "tests/support/loopbackhttp/client.h"
#include "tests/support/loopbackhttp/websocket_client.h"

namespace karrowind::testing {
namespace {

using ::testing::HasSubstr;
using tests::support::loopbackhttp::Client;
using tests::support::loopbackhttp::WebSocketClient;

class GuiApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui.WriteStub("xdg-open", "#!/bin/sh\nexit 0\n");
    gui.InstallZlkSuite();
    gui.Start();
    auto p = gui.WaitListening();
    ASSERT_TRUE(p) << gui.Err();
    port = *p;
  }
  void TearDown() override { EXPECT_EQ(gui.Signal(SIGTERM).Code, 0); }

  base::httpserver::Response Do(const std::string& method, const std::string& target, const std::string& body = "") {
    Client c(port);
    auto r = c.Do(method, target, body, {{"Host", "localhost:" + std::to_string(port)}});
    EXPECT_TRUE(r.has_value()) << method << " " << target;
    return r.value_or(base::httpserver::Response{0, {}, ""});
  }
  std::string Configs(const std::string& name) const { return gui.Root() + "/configs/" + name; }

  GuiInstallation gui;
  std::uint16_t port = 0;
};

TEST_F(GuiApiTest, RoutesAnswerInTheEnvelopeWithTheirStatus) {
  struct Case {
    const char* name;
    const char* method;
    const char* target;
    std::string body;
    int status;
    std::string want;  // the whole body
  };
  const Case cases[] = {
      {"PUT config", "PUT", "/api/config", "", 400, "{\"error\":\"unsupported method PUT\"}\n"},
      {"GET clear", "GET", "/api/config/clear", "", 400, "{\"error\":\"unsupported method GET\"}\n"},
      {"GET validate", "GET", "/api/config/validate", "", 400, "{\"error\":\"unsupported method GET\"}\n"},
      {"POST suite info", "POST", "/api/config/suiteInfo", "", 400, "{\"error\":\"unsupported method POST\"}\n"},
      {"GET start", "GET", "/api/runTests/start", "", 400, "{\"error\":\"unsupported method GET\"}\n"},
      {"GET stop", "GET", "/api/runTests/stop", "", 400, "{\"error\":\"unsupported method GET\"}\n"},
      {"GET metrics", "GET", "/api/metrics", "", 400, "{\"error\":\"unsupported method GET\"}\n"},
      {"no parameters", "GET", "/api/config", "", 400,
       "{\"error\":\"unknown configuration block namespace ''\"}\n"},
      {"lower-case namespace", "GET", "/api/config?namespace=zlk&blockId=devices", "", 400,
       "{\"error\":\"unknown configuration block namespace 'zlk'\"}\n"},
      {"lower-case id", "GET", "/api/config?namespace=Zlk&blockId=repo", "", 400,
       "{\"error\":\"unknown Zlk configuration block 'repo'\"}\n"},
      {"read the installation's account", "GET", "/api/config?namespace=Vyt&blockId=Kez", "", 200,
       "{\"data\":{\"block\":{\"region\":\"\",\"method\":\"environment\",\"profile\":\"\"}}}\n"},
      {"suite info", "GET", "/api/config/suiteInfo", "", 200, "{\"data\":{\"suiteId\":\"Zlk\"}}\n"},
      {"validate valid", "POST", "/api/config/validate",
       R"({"namespace":"Vyt","blockId":"Kez","block":{"region":"r","method":"environment"}})", 200,
       "{\"data\":{\"hasErrors\":false,\"errors\":{\"region\":\"\",\"method\":\"\",\"profile\":\"\"}}}\n"},
      {"validate invalid", "POST", "/api/config/validate",
       R"({"namespace":"Vyt","blockId":"Kez","block":{"method":"File"}})", 200,
       "{\"data\":{\"hasErrors\":true,\"errors\":{\"region\":\"Value cannot be empty.\",\"method\":\"Value must be "
       "one of [file, environment].\",\"profile\":\"\"}}}\n"},
      {"stop with nothing running", "POST", "/api/runTests/stop", "", 500,
       "{\"error\":\"there are no tests running\"}\n"},
      {"unknown page", "GET", "/api/config/nothing", "", 404, "404 page not found\n"},
      {"page below root", "GET", "/create", "", 404, "404 page not found\n"},
      {"metrics entry", "POST", "/api/metrics", R"({"log":{"level":"info","message":"m"}})", 200, ""},
  };
  for (const auto& c : cases) {
    auto r = Do(c.method, c.target, c.body);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.body, c.want) << c.name;
  }
}

TEST_F(GuiApiTest, RejectedRequestsWriteNothing) {
  ASSERT_EQ(Do("POST", "/api/config", R"({"namespace":"Vyt","blockId":"Kez","block":{"region":"eu","method":"file","profile":"p"}})").status, 200);
  const std::string before = base::testing::ReadFile(Configs("config.json"));
  ASSERT_THAT(before, HasSubstr("\"kezRegion\": \"eu\""));
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"not JSON", "{\"namespace\":", 400},
      {"empty body", "", 400},
      {"not an object", "[1]", 400},
      {"unknown block", R"({"namespace":"Vyt","blockId":"Nope","block":{"region":"x"}})", 400},
      {"unknown namespace", R"({"namespace":"Other","blockId":"Kez","block":{"region":"x"}})", 400},
      {"field of the wrong kind", R"({"namespace":"Vyt","blockId":"Kez","block":{"region":5}})", 400},
      {"multiplier as text", R"({"namespace":"Vyt","blockId":"Args","block":{"timeoutMultiplier":"2"}})", 400},
  };
  for (const auto& c : cases) {
    auto r = Do("POST", "/api/config", c.body);
    EXPECT_EQ(r.status, c.status) << c.name << " " << r.body;
    EXPECT_THAT(r.body, HasSubstr("\"error\":")) << c.name;
    EXPECT_EQ(base::testing::ReadFile(Configs("config.json")), before) << c.name;
  }
  auto v = Do("POST", "/api/config/validate", R"({"namespace":"Vyt","blockId":"Args","block":{"timeoutMultiplier":"2"}})");
  EXPECT_EQ(v.status, 400);
}

TEST_F(GuiApiTest, WritesLandWholeAndClearRemovesEveryFile) {
  ASSERT_EQ(Do("POST", "/api/config", R"({"namespace":"Vyt","blockId":"Kez","block":{"region":"us<1>&","method":"environment"}})").status, 200);
  ASSERT_EQ(Do("POST", "/api/config", R"({"namespace":"Zlk","blockId":"ota","block":{"skipOTATests":true}})").status, 200);
  auto conf = nlohmann::json::parse(base::testing::ReadFile(Configs("config.json")));
  EXPECT_EQ(conf["kezRegion"], "us<1>&");
  EXPECT_EQ(conf["testPath"], "../tests/");
  EXPECT_THAT(base::testing::ReadFile(Configs("config.json")), HasSubstr("us\\u003c1\\u003e\\u0026"));
  EXPECT_EQ(base::testing::ReadFile(Configs("device.json")),
            "[\n    {\n        \"id\": \"\",\n        \"sku\": \"\",\n        \"features\": [\n            {\n"
            "                \"name\": \"OTA\",\n                \"value\": \"No\",\n                \"configs\": [\n"
            "                    {\n                        \"name\": \"OTADataPlaneProtocol\",\n"
            "                        \"value\": \"None\"\n                    }\n                ]\n            }\n"
            "        ],\n        \"devices\": null\n    }\n]");
  // No temporary file is left beside the written ones.
  for (auto& e : std::filesystem::directory_iterator(gui.Root() + "/configs")) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
  }
  auto read = Do("GET", "/api/config?namespace=Zlk&blockId=ota");
  EXPECT_THAT(read.body, HasSubstr("\"skipOTATests\":true"));

  ASSERT_EQ(Do("POST", "/api/config/clear").status, 200);
  for (const char* f : {"config.json", "device.json", "resource.json", "userdata.json"}) {
    EXPECT_FALSE(std::filesystem::exists(Configs(f))) << f;
  }
  EXPECT_EQ(Do("POST", "/api/config/clear").status, 200) << "clearing nothing succeeds";
}

TEST_F(GuiApiTest, AFileThatCannotBeReadFailsTheWriteAndKeepsItsContent) {
  std::filesystem::create_directories(gui.Root() + "/configs");
  gui.Inst().Write("configs/userdata.json", "");
  auto r = Do("POST", "/api/config", R"({"namespace":"Zlk","blockId":"Repo","block":{"sourcePath":"/x"}})");
  EXPECT_EQ(r.status, 500) << r.body;
  EXPECT_EQ(base::testing::ReadFile(Configs("userdata.json")), "");
}

// What one watching page sees: messages until the run's final status.
std::vector<nlohmann::json> Watch(WebSocketClient& ws, const std::string& until) {
  std::vector<nlohmann::json> got;
  while (true) {
    auto m = ws.Read();
    if (!m) break;
    got.push_back(nlohmann::json::parse(*m));
    if (got.back()["type"] == "status" && got.back()["body"] == until) break;
  }
  return got;
}

TEST_F(GuiApiTest, ARunStreamsStdoutThenStderrAndEndsFinished) {
  gui.UseRunnerScript(
      "#!/bin/sh\necho \"args: $*\"\necho \"err first\" >&2\necho \"ids $UI_FRONTEND_ID ${UI_BACKEND_ID:+set}\"\n"
      "printf 'crlf\\r\\nlast'\n");
  auto ws = WebSocketClient::Dial(port, "/api/runTests/monitor");
  ASSERT_TRUE(ws && ws->client);
  EXPECT_EQ(ws->client->Read().value_or(""), R"({"type":"status","body":"notStarted"})");
  auto r = Do("POST", "/api/runTests/start", R"({"frontend_execution_id":"front-1","other":1})");
  ASSERT_EQ(r.status, 200) << r.body;
  auto got = Watch(*ws->client, "finished");
  std::vector<std::string> lines;
  for (auto& m : got) lines.push_back(m["type"].get<std::string>() + ":" + m["body"].get<std::string>());
  EXPECT_THAT(lines, ::testing::ElementsAre(
                         "status:running",
                         "log:args: run-suite --userdata userdata.json --upgrade-test-suite n --update-vyt n "
                         "--update-managed-policy n",
                         "log:ids front-1 set", "log:crlf", "log:last", "log:err first", "status:finished"));
  // Finished runs may start again; a bad body is refused.
  EXPECT_EQ(Do("POST", "/api/runTests/start", "{").status, 500);
}

TEST_F(GuiApiTest, StopInterruptsASecondStopKillsAndTwoStartsRefuseTheSecond) {
  gui.UseRunnerScript("#!/bin/sh\ntrap 'echo interrupted' INT\necho ready\nwhile :; do sleep 1; done\n");
  auto ws = WebSocketClient::Dial(port, "/api/runTests/monitor");
  ASSERT_TRUE(ws && ws->client);
  ASSERT_TRUE(ws->client->Read().has_value());
  ASSERT_EQ(Do("POST", "/api/runTests/start", R"({"frontend_execution_id":"f"})").status, 200);
  auto started = Watch(*ws->client, "running");
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(ws->client->Read().value_or(""), R"({"type":"log","body":"ready"})");
  auto again = Do("POST", "/api/runTests/start", R"({"frontend_execution_id":"f"})");
  EXPECT_EQ(again.status, 500);
  EXPECT_EQ(again.body, "{\"error\":\"tests are already running\"}\n");

  ASSERT_EQ(Do("POST", "/api/runTests/stop").status, 200);
  EXPECT_FALSE(Watch(*ws->client, "stopping").empty());
  ASSERT_EQ(Do("POST", "/api/runTests/stop").status, 200);
  auto end = Watch(*ws->client, "stopped");
  ASSERT_FALSE(end.empty());
  EXPECT_EQ(end.back()["body"], "stopped");
  EXPECT_EQ(ws->client->Read().value_or(""), R"({"type":"error","body":"signal: killed"})");
  EXPECT_EQ(Do("POST", "/api/runTests/stop").body, "{\"error\":\"there are no tests running\"}\n");
}

TEST_F(GuiApiTest, AMissingRunnerFailsTheStartAndLeavesTheState) {
  std::filesystem::remove(gui.Root() + "/bin/vytrig_linux_x86-64");
  auto r = Do("POST", "/api/runTests/start", R"({"frontend_execution_id":"f"})");
  EXPECT_EQ(r.status, 500);
  EXPECT_THAT(r.body, HasSubstr("vytrig_linux_x86-64"));
  auto ws = WebSocketClient::Dial(port, "/api/runTests/monitor");
  ASSERT_TRUE(ws && ws->client);
  EXPECT_EQ(ws->client->Read().value_or(""), R"({"type":"status","body":"notStarted"})");
}

}  // namespace
}  // namespace karrowind::testing
