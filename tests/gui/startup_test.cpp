// karrowind-gui started as a user starts it: the port option, a port in
// use, the browser opener present, failing or missing, the shut-down
// signals, and the Host and Origin checks of every route.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/guiinstall/gui_install.h"
#include "tests/support/loopbackhttp/client.h"
#include "tests/support/loopbackhttp/websocket_client.h"

namespace karrowind::testing {
namespace {

using ::testing::HasSubstr;
using tests::support::loopbackhttp::Client;
using tests::support::loopbackhttp::WebSocketClient;

constexpr char kOpenerOk[] = "#!/bin/sh\necho \"opened $1\" > \"$(dirname \"$0\")/opened\"\n";

TEST(GuiStartup, PortsOutOfRangeAreRefusedAndTheEdgesAccepted) {
  for (const char* port : {"80", "70000", "1023", "65536"}) {
    GuiInstallation gui;
    gui.Start({"--port", port});
    auto st = gui.Wait();
    EXPECT_TRUE(st.Exited && st.Code == 1) << port << " " << st.Code;
    EXPECT_THAT(gui.Err(), HasSubstr("port number out of range. See --help for details")) << port;
  }
  GuiInstallation gui;
  gui.WriteStub("xdg-open", kOpenerOk);
  gui.Start({"-port=0"});
  ASSERT_TRUE(gui.WaitListening().has_value()) << gui.Err();
  EXPECT_EQ(gui.Signal(SIGTERM).Code, 0);
}

TEST(GuiStartup, APortInUseNamesThePortAndEndsWithOne) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  GuiInstallation gui;
  gui.Start({"--port", std::to_string(port)});
  auto st = gui.Wait();
  ::close(fd);
  EXPECT_TRUE(st.Exited && st.Code == 1);
  EXPECT_THAT(gui.Err(), HasSubstr("please specify a different port. UI could not open on given port: " +
                                   std::to_string(port) + ", with error: "));
}

TEST(GuiStartup, MalformedCommandLinesEndWithTwoAndHelpWithZero) {
  GuiInstallation gui;
  gui.Start({"--port", "many"});
  EXPECT_EQ(gui.Wait().Code, 2);
  gui.Start({"--nonsense"});
  EXPECT_EQ(gui.Wait().Code, 2);
  gui.Start({"-help"});
  auto st = gui.Wait();
  EXPECT_EQ(st.Code, 0);
  EXPECT_THAT(gui.Out(), HasSubstr("Port the Vyt GUI will listen on. Must be between 1024-65535."));
}

TEST(GuiStartup, TheBrowserOpenerIsRunOnTheAddressAndItsAbsenceOnlyChangesTheMessage) {
  struct Case {
    const char* name;
    const char* opener;  // nullptr: none on the PATH
    const char* want;
  };
  const Case cases[] = {
      {"opened", kOpenerOk, "Browser automatically opened to http://localhost:"},
      {"fails", "#!/bin/sh\nexit 3\n", "Could not open browser automatically: "},
      {"missing", nullptr, "Could not open browser automatically: "},
  };
  for (const auto& c : cases) {
    GuiInstallation gui;
    if (c.opener) gui.WriteStub("xdg-open", c.opener);
    // Without a stub the PATH must not reach the system's opener.
    std::vector<std::string> env;
    if (!c.opener) env.push_back("PATH=" + gui.StubDir());
    gui.Start({}, env);
    auto port = gui.WaitListening();
    ASSERT_TRUE(port) << c.name << gui.Err();
    EXPECT_EQ(gui.Signal(SIGTERM).Code, 0) << c.name;
    EXPECT_THAT(gui.Out(), HasSubstr(c.want)) << c.name;
    if (!c.opener || std::string(c.name) == "fails") {
      EXPECT_THAT(gui.Out(), HasSubstr("Connect to Vyt-UI by going to http://localhost:" + std::to_string(*port) +
                                       " in your browser"))
          << c.name;
    } else {
      EXPECT_EQ(base::testing::ReadFile(gui.StubDir() + "/opened"),
                "opened http://localhost:" + std::to_string(*port) + "\n");
    }
  }
}

TEST(GuiStartup, EveryShutDownSignalEndsTheGuiWithZero) {
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGTERM, SIGTTIN}) {
    GuiInstallation gui;
    gui.WriteStub("xdg-open", kOpenerOk);
    gui.Start();
    ASSERT_TRUE(gui.WaitListening().has_value());
    auto st = gui.Signal(sig);
    EXPECT_TRUE(st.Exited && st.Code == 0) << "signal " << sig << " code " << st.Code << " sig " << st.Signal;
  }
}

TEST(GuiStartup, QueuedMetricsAreSentBeforeTheGuiEnds) {
  GuiInstallation gui;
  gui.WriteStub("xdg-open", kOpenerOk);
  gui.Inst().WriteConfig(R"({"auth": {"method": "environment"}})");
  gui.Start();
  auto port = gui.WaitListening();
  ASSERT_TRUE(port);
  Client c(*port);
  auto r = c.Do("POST", "/api/metrics", R"({"log": {"level": "ERROR", "message": "m", "context": {"page_id": "/x"}}})",
                {{"Host", "localhost:" + std::to_string(*port)}});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(gui.Signal(SIGINT).Code, 0);
  auto run = gui.Inst().MetricsService().Named("vyt_ui_run");
  auto front = gui.Inst().MetricsService().Named("vyt_ui_frontend");
  ASSERT_EQ(run.size(), 1u);
  ASSERT_EQ(front.size(), 1u) << gui.Err();
  EXPECT_NE(front[0].dump().find("ui_frontend_error_name"), std::string::npos) << front[0].dump();
  EXPECT_NE(front[0].dump().find("page_id"), std::string::npos) << front[0].dump();
}

TEST(GuiStartup, RequestsFromOtherOriginsOrHostNamesAreRefused) {
  GuiInstallation gui;
  gui.WriteStub("xdg-open", kOpenerOk);
  gui.Start();
  auto port = gui.WaitListening();
  ASSERT_TRUE(port);
  const std::string own = std::to_string(*port);
  struct Case {
    const char* name;
    base::httpserver::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"own name", {{"Host", "localhost:" + own}}, 200},
      {"own address", {{"Host", "127.0.0.1:" + own}, {"Origin", "http://127.0.0.1:" + own}}, 200},
      {"own page", {{"Host", "localhost:" + own}, {"Origin", "http://localhost:" + own}}, 200},
      {"rebound name", {{"Host", "attacker.example:" + own}}, 403},
      {"other port", {{"Host", "localhost:1"}}, 403},
      {"other site", {{"Host", "localhost:" + own}, {"Origin", "http://attacker.example"}}, 403},
      {"other scheme", {{"Host", "localhost:" + own}, {"Origin", "https://localhost:" + own}}, 403},
      {"sandboxed page", {{"Host", "localhost:" + own}, {"Origin", "null"}}, 403},
  };
  for (const auto& c : cases) {
    Client client(*port);
    auto r = client.Do("GET", "/api/config?namespace=Vyt&blockId=Kez", "", c.headers);
    ASSERT_TRUE(r.has_value()) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name << " " << r->body;
    auto ws = WebSocketClient::Dial(*port, "/api/runTests/monitor", c.headers);
    ASSERT_TRUE(ws.has_value()) << c.name;
    EXPECT_EQ(ws->client != nullptr, c.status == 200) << c.name << " " << ws->refusal.status;
    if (c.status != 200) {
      EXPECT_EQ(ws->refusal.status, 403) << c.name;
    }
  }
  // A page elsewhere cannot start the runner through the user's browser.
  Client client(*port);
  auto start = client.Do("POST", "/api/runTests/start", R"({"frontend_execution_id": "x"})",
                         {{"Host", "localhost:" + own}, {"Origin", "http://attacker.example"}});
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->status, 403);
  EXPECT_EQ(gui.Signal(SIGTERM).Code, 0);
}

}  // namespace
}  // namespace karrowind::testing
