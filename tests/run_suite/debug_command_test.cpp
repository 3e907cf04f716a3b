// vytrig debug-test-suite as a test-suite developer uses it: the server in
// debug mode answers a test case started by hand until an interrupt.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/testing/temp_dir.h"
#include "tests/support/loopbackhttp/client.h"
#include "tests/support/runnerinstall/installation.h"
#include "vytrig/command/listeners/cli/debug_session.h"

namespace vytrig::testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

constexpr const char* kDevices = R"([
  {"id": "pool", "sku": "board", "devices": [{"id": "d1", "connectivity": {"protocol": "no-op"}}]}
])";

// Waits (bounded) until the output shows the port and the secret.
bool ReadServerEnv(const std::string& output, int& port, std::string& secret) {
  static const std::regex portRe("VYT_SERVER_PORT=(\\d+)"), secretRe("VYT_SECRET=([0-9a-f-]{36})");
  for (int i = 0; i < 200; ++i) {
    std::string text = base::testing::ReadFile(output);
    std::smatch p, s;
    if (std::regex_search(text, p, portRe) && std::regex_search(text, s, secretRe)) {
      port = std::stoi(p[1]);
      secret = s[1];
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(DebugCommandTest, ServesAHandStartedTestCaseUntilInterrupted) {
  Installation inst;
  inst.Write("configs/device.json", kDevices);
  const std::string output = inst.Root() + "/debug.out";
  pid_t runner = inst.Start({"debug-test-suite", "--port", "0"}, output);
  int port = 0;
  std::string secret;
  ASSERT_TRUE(ReadServerEnv(output, port, secret)) << base::testing::ReadFile(output);
  EXPECT_THAT(base::testing::ReadFile(output),
              HasSubstr("- The device under test with 'd1' as the id and the empty string for the name"));

  tests::support::loopbackhttp::Client client(static_cast<std::uint16_t>(port));
  auto ok = client.Post("/getContextValue/v1",
                        nlohmann::json{{"secret", secret}, {"uniqueId", "anything"}, {"jsonPath", "$.device.id"}}.dump());
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->status, 200) << ok->body;
  EXPECT_THAT(ok->body, HasSubstr("ImQxIg=="));  // "d1"
  auto wrong = client.Post("/getContextValue/v1",
                           nlohmann::json{{"secret", "nope"}, {"uniqueId", "x"}, {"jsonPath", "device"}}.dump());
  ASSERT_TRUE(wrong.has_value());
  EXPECT_EQ(wrong->status, 401);

  ::kill(runner, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(runner, &status, 0), runner);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_THAT(base::testing::ReadFile(output), HasSubstr("Interrupt signal received."));
  // The secret reached the console only.
  for (const auto& e : fs::recursive_directory_iterator(inst.Root() + "/results")) {
    if (!e.is_regular_file()) continue;
    EXPECT_EQ(base::testing::ReadFile(e.path().string()).find(secret), std::string::npos) << e.path();
  }
}

TEST(DebugCommandTest, RefusalsExitOne) {
  int busy = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(busy, 1), 0);
  ASSERT_EQ(::getsockname(busy, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {"busy port", {"--port", std::to_string(ntohs(addr.sin_port))}, "listen tcp 127.0.0.1:"},
      {"unknown resource", {"--resource", "r9:left"}, "the following global resource ids don't exist: [r9]"},
      {"resource without a name", {"--resource", "justanid"},
       "failed to parse resource flag arguments: the resource flag must contain an id and list of names to be given "
       "to that id. Please see the help option for more info/examples on the format"},
      {"unknown pool", {"--pool-id", "nowhere"}, "Pool with id 'nowhere' does not exist."},
  };
  for (const auto& c : cases) {
    Installation inst;
    inst.Write("configs/device.json", kDevices);
    std::vector<std::string> args{"debug-test-suite"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = inst.Run(args);
    EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.want)) << c.name;
  }
  ::close(busy);
}

TEST(ParseResourcesTest, IdsAndNames) {
  auto split = cli::ParseResources({"a:b:c", "r1:left", "r1:right"});
  ASSERT_TRUE(split) << split.error().What();
  EXPECT_EQ(split->at("a:b"), std::vector<std::string>{"c"});
  EXPECT_EQ(split->at("r1"), (std::vector<std::string>{"left", "right"}));
  auto twice = cli::ParseResources({"r1:x", "r2:x"});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().What(),
            "cannot use name 'x' for resource with id 'r2' because it has already been specified. Please specify only "
            "unique names for resources");
  for (const char* bad : {"noseparator", ":name", "id:"}) EXPECT_FALSE(cli::ParseResources({bad})) << bad;
  EXPECT_EQ(cli::DeviceMessage(std::nullopt, {}), "No devices or resources are configured for this debug session.");
}

}  // namespace
}  // namespace vytrig::testing
