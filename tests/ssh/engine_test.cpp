// A test case started by the scheduler and executor reaches an SSH device
// on 127.0.0.1 through the callback server: it runs commands on it and
// copies a file to it. The run's connection is made and closed by the
// tracker's hooks through the creators table.
#include <gtest/gtest.h>

#include "base/base64/base64.h"
#include "tests/ssh/sshd_fixture.h"
#include "tests/support/devicerun/device_run.h"

namespace vytrig {
namespace {

using scheduler::testing::Surroundings;
using namespace tests::ssh;  // NOLINT: the fixture's helpers
namespace connectable = vytserver::device::connectable;

// Prints "<step> <status> <body>" per call.
const std::string kTestCase = tests::support::devicerun::kCallPreamble + R"SH(
stdin=$(printf 'from the test' | base64)
call exec executeOnDevice "{$auth,\"command\":{\"commandLine\":\"cat; echo \\\" \$GREETING\\\"\",\"envVars\":{\"GREETING\":\"hi there\"}},\"stdin\":\"$stdin\"}"
call copy copyToDevice "{$auth,\"sourcePath\":\"$PWD/image.bin\",\"targetPath\":\"incoming/fw 1.bin\"}"
call check executeOnDevice "{$auth,\"command\":{\"commandLine\":\"cat 'incoming/fw 1.bin'\"}}"
call fail executeOnDevice "{$auth,\"command\":{\"commandLine\":\"printf nope >&2; exit 2\"}}"
call serial readFromDevice "{$auth,\"command\":\"Open\"}"
exit 0
)SH";

TEST(SshDevicesTest, ATestCaseRunsCommandsOnAndCopiesToItsSshDevice) {
  auto output = std::make_shared<logger::MemorySink>();
  logger::CreateTestSuiteLogger(output);
  SshdOptions o = At("127.0.0.1");
  o.AcceptEnv = {"GREETING"};
  auto server = StartSshd(o);
  ASSERT_TRUE(server);
  std::filesystem::create_directories(server->Home() + "/incoming");
  ::chmod((server->Home() + "/incoming").c_str(), 0777);
  Surroundings s({{"pool", 1}}, {});
  s.dir.Write("pinned", "127.0.0.1 " + server->HostKeyLine() + "\n");

  device::types::DevicePool pool;
  pool.Id = "pool";
  device::types::Device dut;
  dut.Id = "board";
  dut.OperatingSystem = "linux";
  dut.Conn.Protocol = "ssh";
  dut.Conn.Ip = "127.0.0.1";
  dut.Conn.Port = server->Port();
  dut.Conn.PublicKeyPath = s.dir / "pinned";
  dut.Conn.AuthInfo = device::types::Auth{"pki", {server->User(), "", server->UserKeyPath()}};
  pool.Devices = {dut};
  s.devices = std::make_shared<device::Manager>("", std::vector{pool}, std::vector<device::types::GlobalResourceDevice>{});

  auto run = tests::support::devicerun::ConnectPool(s, "pool");
  ASSERT_TRUE(run.has_value()) << run.error().What();
  auto store = run->store;

  std::string script = s.Script("ssh", kTestCase);
  s.dir.Write("scripts/ssh/image.bin", "FIRMWARE-2.0");
  auto t = s.Task("pool", Surroundings::Suite("g", {Surroundings::Case("uses-ssh", script)}));
  s.sched->ScheduleTask(t);
  ASSERT_TRUE(run->server->StopListening());

  auto runs = t->TestRuns();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_TRUE(runs[0]->Report().has_value());
  EXPECT_EQ(runs[0]->Report()->Result, testrun::ExecutionResult::Passed) << output->Text();

  auto steps = tests::support::devicerun::Steps(output->Text(), "g");
  auto b64 = [](const char* t) { return base::base64::Encode(t); };
  EXPECT_EQ(steps["exec"], R"(200 {"data":{"stdout":")" + b64("from the test hi there\n") +
                               R"(","stderr":"","exitCode":0,"timedOut":false}})");
  EXPECT_EQ(steps["copy"], R"(200 {"data":{}})");
  EXPECT_EQ(steps["check"],
            R"(200 {"data":{"stdout":")" + b64("FIRMWARE-2.0") + R"(","stderr":"","exitCode":0,"timedOut":false}})");
  EXPECT_EQ(steps["fail"], R"(200 {"errorMessage":"Command '{printf nope \u003e\u00262; exit 2 map[] 0s}' exited with code 2. Error output: nope.","data":{"stdout":"","stderr":")" +
                               b64("nope") + R"(","exitCode":2,"timedOut":false}})");
  EXPECT_EQ(steps["serial"],
            R"(400 {"errorMessage":"couldn't get serial access to device: the device under test isn't connected over Serial"})");
  EXPECT_EQ(base::testing::ReadFile(server->Home() + "/incoming/fw 1.bin"), "FIRMWARE-2.0");

  // The run's end closed the connection it opened.
  auto dutAfter = store->GetMatchingDevice("board");
  ASSERT_TRUE(dutAfter.has_value());
  auto runner = (*dutAfter)->GetConnectionAsRunner("g_uses-ssh");
  ASSERT_FALSE(runner.has_value());
  EXPECT_EQ(runner.error().What(),
            "Vyt does not have an established connection with device for session id g_uses-ssh");
}

}  // namespace
}  // namespace vytrig
