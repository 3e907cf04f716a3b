// A test case started by the scheduler and executor reaches its devices
// through the callback server: it lists them, reads its board's serial
// output over a pseudo-terminal, and runs commands in and copies files to
// a container through the fake container tool. The run's connections are
// made and closed by the tracker's hooks.
#include <gtest/gtest.h>

#include "base/base64/base64.h"
#include "tests/support/fakedocker/fake_docker.h"
#include "tests/support/pty/pty_pair.h"
#include "tests/support/devicerun/device_run.h"

namespace vytrig {
namespace {

using scheduler::testing::Surroundings;
namespace connectable = vytserver::device::connectable;

// Prints "<step> <status> <body>" per call; the image it copies is its own
// file, named by absolute path.
const std::string kTestCase = tests::support::devicerun::kCallPreamble + R"SH(
call list getDeviceList "{$auth}"
call open readFromDevice "{$auth,\"command\":\"Open\"}"
call read readFromDevice "{$auth,\"command\":\"Read\"}"
call close readFromDevice "{$auth,\"command\":\"Close\"}"
stdin=$(printf 'from the test' | base64)
call exec executeOnDevice "{$auth,\"deviceName\":\"helper\",\"command\":{\"commandLine\":\"cat; echo \\\" \$GREETING\\\"\",\"envVars\":{\"GREETING\":\"hi there\"}},\"stdin\":\"$stdin\"}"
call copy copyToDevice "{$auth,\"deviceName\":\"helper\",\"sourcePath\":\"$PWD/image.bin\",\"targetPath\":\"/incoming/fw.bin\"}"
call check executeOnDevice "{$auth,\"deviceName\":\"helper\",\"command\":{\"commandLine\":\"cat incoming/fw.bin\"}}"
call no-shell executeOnDevice "{$auth,\"command\":{\"commandLine\":\"true\"}}"
exit 0
)SH";

TEST(ConnectableDevicesTest, ATestCaseUsesItsSerialAndContainerDevices) {
  auto output = std::make_shared<logger::MemorySink>();
  logger::CreateTestSuiteLogger(output);
  tests::support::fakedocker::FakeDocker docker;
  std::string box = docker.AddContainer("box-1");
  std::filesystem::create_directories(box + "/incoming");
  auto pty = tests::support::pty::PtyPair::Open();
  ASSERT_TRUE(pty.has_value()) << pty.error().What();
  auto& board = **pty;
  // The board has spoken before the test case opens the port.
  ASSERT_TRUE(board.Write("U-Boot 2024.01\r\n").has_value());

  device::types::GlobalResourceDevice helper;
  helper.Id = "box";
  helper.Conn.Protocol = "docker";
  helper.Conn.ContainerId = "box-1";
  auto shell = std::make_shared<device::types::GlobalResourceFeature>("shell", "", 1);
  helper.Features = {shell};
  helper.FeaturesMap = {{"shell", shell}};
  Surroundings s({{"pool", 1}}, {helper});

  // The pool's one device is the board on the serial line.
  device::types::DevicePool pool;
  pool.Id = "pool";
  device::types::Device dut;
  dut.Id = "board";
  dut.Conn.Protocol = "uart";
  dut.Conn.SerialPort = board.SlavePath();
  pool.Devices = {dut};
  s.devices = std::make_shared<device::Manager>("", std::vector{pool}, std::vector{helper});

  auto run = tests::support::devicerun::ConnectPool(s, "pool");
  ASSERT_TRUE(run.has_value()) << run.error().What();
  auto store = run->store;

  std::string script = s.Script("devices", kTestCase);
  s.dir.Write("scripts/devices/image.bin", "FIRMWARE-1.2");
  auto tc = Surroundings::Case("uses-devices", script);
  tc->RequiredResources = {{"helper", {{"shell", "", 1}}}};
  auto t = s.Task("pool", Surroundings::Suite("g", {tc}));
  s.sched->ScheduleTask(t);
  ASSERT_TRUE(run->server->StopListening());

  auto runs = t->TestRuns();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_TRUE(runs[0]->Report().has_value());
  EXPECT_EQ(runs[0]->Report()->Result, testrun::ExecutionResult::Passed) << output->Text();

  auto steps = tests::support::devicerun::Steps(output->Text(), "g");
  auto b64 = [](const char* s) { return base::base64::Encode(s); };
  EXPECT_EQ(steps["list"],
            R"(200 {"data":{"deviceUnderTest":{"deviceId":"board"},"resources":[{"features":[{"name":"shell","version":""}],"deviceId":"box"}]}})");
  EXPECT_EQ(steps["open"], R"(200 {"data":{"bytes":null,"eof":false}})");
  EXPECT_EQ(steps["read"], R"(200 {"data":{"bytes":")" + b64("U-Boot 2024.01\r\n") + R"(","eof":false}})");
  EXPECT_EQ(steps["close"], R"(200 {"data":{"bytes":null,"eof":false}})");
  EXPECT_EQ(steps["exec"], R"(200 {"data":{"stdout":")" + b64("from the test hi there\n") +
                               R"(","stderr":"","exitCode":0,"timedOut":false}})");
  EXPECT_EQ(steps["copy"], R"(200 {"data":{}})");
  EXPECT_EQ(steps["check"],
            R"(200 {"data":{"stdout":")" + b64("FIRMWARE-1.2") + R"(","stderr":"","exitCode":0,"timedOut":false}})");
  EXPECT_EQ(steps["no-shell"],
            R"(400 {"errorMessage":"couldn't get shell access to device: the device under test isn't connected over SSH or Docker"})");
  EXPECT_EQ(base::testing::ReadFile(box + "/incoming/fw.bin"), "FIRMWARE-1.2");

  // The run's end closed every connection it opened.
  const std::string closed = "Vyt does not have an established connection with device for session id g_uses-devices";
  auto dutAfter = store->GetMatchingDevice("board");
  ASSERT_TRUE(dutAfter.has_value());
  auto dutRunner = (*dutAfter)->GetConnectionAsRunner("g_uses-devices");
  ASSERT_FALSE(dutRunner.has_value());
  EXPECT_EQ(dutRunner.error().What(), closed);
  auto boxAfter = store->GetMatchingResourceDevices({"box"});
  ASSERT_TRUE(boxAfter.has_value());
  auto boxRunner = boxAfter->front()->GetConnectionAsRunner("g_uses-devices");
  ASSERT_FALSE(boxRunner.has_value());
  EXPECT_EQ(boxRunner.error().What(), closed);
}

}  // namespace
}  // namespace vytrig
