// The device operations over loopback HTTP with real transports: a
// pseudo-terminal standing in for a board on a serial line, the fake
// container tool first on PATH, and a dummy device; connections made and
// closed by the tracker's hooks as a run is stored and removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/base64/base64.h"
#include "base/testing/temp_dir.h"
#include "tests/support/fakedocker/fake_docker.h"
#include "tests/support/loopbackhttp/client.h"
#include "tests/support/pty/pty_pair.h"
#include "vytrig/vytserver/test_client.h"
#include "vytrig/vytserver/device/connectable/filter/filter.h"
#include "vytrig/vytserver/device/creators/creators.h"
#include "vytrig/vytserver/testsupport/fakes.h"
#include "vytrig/vytserver/vyt_server.h"

namespace vytrig::vytserver {
namespace {

namespace fs = std::filesystem;
namespace records = vytrig::device::types;
using nlohmann::json;
using tests::support::loopbackhttp::Client;

using testing::Answer;

std::string B64(const std::string& s) { return base::base64::Encode(s); }

class DeviceOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pty = tests::support::pty::PtyPair::Open();
    ASSERT_TRUE(pty.has_value()) << pty.error().What();
    board_ = std::move(*pty);
    docker_.AddContainer("box-1");

    records::Device dut;
    dut.Id = "board";
    dut.Name = "my-board";
    dut.Conn.Protocol = "uart";
    dut.Conn.SerialPort = board_->SlavePath();
    dut.OperatingSystem = "zelkos";
    records::GlobalResourceDevice box;
    box.Id = "box";
    box.Conn.Protocol = "docker";
    box.Conn.ContainerId = "box-1";
    box.Features = {std::make_shared<records::GlobalResourceFeature>("wifi", "2", 1),
                    std::make_shared<records::GlobalResourceFeature>("ble", "", 1)};
    records::GlobalResourceDevice sim;
    sim.Id = "sim";
    sim.Conn.Protocol = "pc";
    sim.Conn.EthernetInterface = "eth0";

    auto store = device::creators::NewConnectableStore({dut}, {box, sim}, fileLog_);
    ASSERT_TRUE(store.has_value()) << store.error().What();
    tracker_ = testRunTracker::NewTestRunTracker(fileLog_);
    manager_ = device::connectable::NewManager(device::connectable::filter::NewTestRunFilter(tracker_), *store,
                                               fileLog_);
    tracker_->RegisterTestRunStartHook([m = manager_](const std::string& id) { return m->ConnectToDevices(id); },
                                       false);
    tracker_->RegisterTestRunEndHook([m = manager_](const std::string& id) { return m->DisconnectFromDevices(id); },
                                     true);

    auto matchedBox = box;
    matchedBox.Name = "helper";
    auto matchedSim = sim;
    matchedSim.Name = "simulator";
    Store("grp_case", dut, records::MatchedGlobalResourceDevices{{matchedBox, matchedSim}});

    auto config = config::NewServerConfig(fileLog_, fileLog_, tracker_, manager_, nullptr);
    ASSERT_TRUE(config.has_value());
    config_ = *config;
    server_ = NewVytServer(config_, std::make_shared<testsupport::MemoryResults>());
    ASSERT_TRUE(server_->StartListening(0).has_value());
    client_ = std::make_unique<Client>(static_cast<std::uint16_t>(config_->ListeningPort()));
  }

  void Store(const std::string& uniqueId, std::optional<records::Device> dut,
             std::optional<records::MatchedGlobalResourceDevices> matched) {
    runtypes::TestCaseInfo info;
    info.UniqueId = uniqueId;
    auto run = std::make_shared<testsupport::FakeTestRun>(info, "/tmp", std::make_shared<testsupport::MemoryContext>());
    run->SetDevices(std::move(dut), std::move(matched));
    ASSERT_TRUE(tracker_->StoreTestRun(uniqueId, run).has_value());
  }

  Answer Call(const std::string& op, json body, const std::string& uniqueId = "grp_case") {
    return testing::CallOperation(*client_, *config_, op, std::move(body), uniqueId);
  }

  Answer Read(const std::string& command, const std::string& device = "") {
    return Call("readFromDevice", {{"command", command}, {"deviceName", device}});
  }

  std::shared_ptr<logger::MemorySink> fileSink_ = std::make_shared<logger::MemorySink>();
  logger::LoggerPtr fileLog_ = std::make_shared<logger::Logger>("vyt_server.log", fileSink_, logger::Level::Debug);
  tests::support::fakedocker::FakeDocker docker_;
  std::unique_ptr<tests::support::pty::PtyPair> board_;
  std::shared_ptr<testRunTracker::TestRunTracker> tracker_;
  std::shared_ptr<device::connectable::Manager> manager_;
  std::shared_ptr<config::ServerConfig> config_;
  std::unique_ptr<VytServer> server_;
  std::unique_ptr<Client> client_;
};

TEST_F(DeviceOperationsTest, GetDeviceList) {
  auto a = Call("getDeviceList", json::object());
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, json::parse(R"({"data":{"deviceUnderTest":{"deviceId":"board"},"resources":[
      {"features":[{"name":"wifi","version":"2"},{"name":"ble","version":""}],"deviceId":"box"},
      {"features":null,"deviceId":"sim"}]}})"));

  Store("grp_bare", std::nullopt, std::nullopt);
  a = Call("getDeviceList", json::object(), "grp_bare");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, json::parse(R"({"data":{"deviceUnderTest":null,"resources":[]}})"));

  a = Call("getDeviceList", json::object(), "nobody");
  EXPECT_EQ(a.status, 500);
  EXPECT_EQ(a.body, (json{{"errorMessage", "failed to list devices: couldn't get test run: there is no stored test "
                                           "run with unique id 'nobody'"}}));
}

TEST_F(DeviceOperationsTest, ReadFromDeviceOverASerialLine) {
  const std::string port = board_->SlavePath();
  auto early = Read("Read");
  EXPECT_EQ(early.status, 500);
  EXPECT_EQ(early.body["errorMessage"], "failed to read from serial port '" + port + "': the serial port is not open");

  const json opened = {{"data", {{"bytes", nullptr}, {"eof", false}}}};
  auto a = Read("Open");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, opened);
  std::string boot;
  for (int i = 0; i < 300; ++i) boot += static_cast<char>("boot log\r\n"[i % 10]);
  ASSERT_TRUE(board_->Write(boot).has_value());
  std::string got;
  for (std::size_t want : {128u, 128u, 44u}) {
    a = Read("Read");
    ASSERT_EQ(a.status, 200) << a.body;
    auto bytes = base::base64::Decode(a.body["data"]["bytes"].get<std::string>());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), want);
    EXPECT_EQ(a.body["data"]["eof"], false);
    got += *bytes;
  }
  EXPECT_EQ(got, boot);
  a = Read("Read");
  EXPECT_EQ(a.body, (json{{"data", {{"bytes", ""}, {"eof", true}}}})) << "a second of silence";
  a = Read("Close");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, opened);
  a = Read("Close");
  EXPECT_EQ(a.status, 500);
  EXPECT_EQ(a.body["errorMessage"], "failed to close serial port '" + port + "': the serial port is already closed");

  struct Case {
    const char* command;
    const char* device;
    std::string error;
  };
  const Case refused[] = {
      {"read", "", "unknown command 'read'"},
      {"", "", "unknown command ''"},
      {"Read", "helper", "couldn't get serial access to device: the device with name helper isn't connected over "
                         "Serial"},
      {"Read", "my-board", "couldn't get serial access to device: couldn't get connection: couldn't get device: no "
                           "device or resource found has name 'my-board'"},
  };
  for (const auto& c : refused) {
    a = Read(c.command, c.device);
    EXPECT_EQ(a.status, 400) << c.command;
    EXPECT_EQ(a.body, (json{{"errorMessage", c.error}})) << c.command;
  }
  EXPECT_EQ(Read("Open", "simulator").body, opened);
  EXPECT_EQ(Read("Read", "simulator").body, opened) << "a dummy device reads nothing, at once";
}

TEST_F(DeviceOperationsTest, ExecuteOnDeviceInAContainer) {
  auto run = [&](json command, std::string stdin = "", std::string device = "helper") {
    json body = {{"deviceName", device}, {"command", command}};
    if (!stdin.empty()) body["stdin"] = B64(stdin);
    return Call("executeOnDevice", body);
  };
  auto a = run({{"commandLine", "cat; echo \" $WHO\""}, {"envVars", {{"WHO", "tester"}}}}, "hello");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, (json{{"data", {{"stdout", B64("hello tester\n")}, {"stderr", ""}, {"exitCode", 0},
                                    {"timedOut", false}}}}));

  a = run({{"commandLine", "echo half; echo oops >&2; exit 2"}, {"envVars", {{"B", "2"}, {"A", "1"}}}});
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body["errorMessage"],
            "Command '{echo half; echo oops >&2; exit 2 map[A:1 B:2] 0s}' exited with code 2. Error output: oops\n.");
  EXPECT_EQ(a.body["data"], (json{{"stdout", B64("half\n")}, {"stderr", B64("oops\n")}, {"exitCode", 2},
                                  {"timedOut", false}}));

  a = run({{"commandLine", "echo started; sleep 10"}, {"timeout", 300000000}});
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body["errorMessage"], "Command '{echo started; sleep 10 map[] 300ms}' timed out.");
  EXPECT_EQ(a.body["data"], (json{{"stdout", B64("started\n")}, {"stderr", ""}, {"exitCode", 0}, {"timedOut", true}}));

  a = run({{"commandLine", "printf '\\377\\376'; exit 1"}});
  EXPECT_EQ(a.status, 200) << "output that is not text still reaches the test case";
  EXPECT_EQ(a.body["data"]["stdout"], B64("\xff\xfe"));

  a = run({{"commandLine", "true"}, {"envVars", {{"A", "two\nlines"}}}});
  EXPECT_EQ(a.status, 500);
  EXPECT_EQ(a.body, (json{{"errorMessage", "failed to execute command in docker container: the value of environment "
                                           "variable 'A' holds a line break or a NUL byte, which the container tool "
                                           "cannot take"}}));

  a = run({{"commandLine", "true"}}, "", "");
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(a.body, (json{{"errorMessage", "couldn't get shell access to device: the device under test isn't "
                                           "connected over SSH or Docker"}}));
  a = run({{"commandLine", "true"}}, "", "simulator");
  EXPECT_EQ(a.status, 400);
  auto bad = Call("executeOnDevice", {{"deviceName", "helper"}, {"stdin", "not base64!"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body["errorMessage"].get<std::string>().rfind("malformed request body (", 0), 0u) << bad.body;
}

TEST_F(DeviceOperationsTest, CopyToDeviceChecksTheRequestFirst) {
  base::testing::TempDir host;
  std::string file = host.Write("fw/image.bin", "IMAGE");
  host.Write("fw/conf/a.cfg", "A");
  fs::create_directories(docker_.ContainerRoot("box-1") + "/opt");
  struct Case {
    const char* name;
    json body;
    int status;
    json want;
  };
  const Case cases[] = {
      {"a relative source before anything else", {{"sourcePath", "fw/image.bin"}, {"targetPath", ""}}, 400,
       {{"errorMessage", "source path 'fw/image.bin' is not an absolute path"}}},
      {"an empty target before the source is looked at", {{"sourcePath", "/nonexistent"}, {"targetPath", ""}}, 400,
       {{"errorMessage", "request target path cannot be empty"}}},
      {"a missing source", {{"sourcePath", "/nonexistent"}, {"targetPath", "/opt/x"}}, 400,
       {{"errorMessage", "source path '/nonexistent' does not exist"}}},
      {"a character device", {{"sourcePath", "/dev/null"}, {"targetPath", "/opt/x"}}, 400,
       {{"errorMessage", "mode Dcrw-rw-rw- not supported for file path '/dev/null'"}}},
      {"a device without a shell", {{"sourcePath", file}, {"targetPath", "/opt/x"}, {"deviceName", ""}}, 400,
       {{"errorMessage", "couldn't get shell access to device: the device under test isn't connected over SSH or "
                         "Docker"}}},
      {"a file", {{"sourcePath", file}, {"targetPath", "/opt/image.bin"}, {"deviceName", "helper"}}, 200,
       {{"data", json::object()}}},
      {"a folder", {{"sourcePath", host / "fw"}, {"targetPath", "/opt/fw"}, {"deviceName", "helper"},
                    {"useSudo", true}}, 200,
       {{"data", json::object()}}},
      {"a copy the tool refuses", {{"sourcePath", file}, {"targetPath", "/missing/dir/x"}, {"deviceName", "helper"}},
       500, nullptr},
  };
  for (const auto& c : cases) {
    auto a = Call("copyToDevice", c.body);
    EXPECT_EQ(a.status, c.status) << c.name;
    if (!c.want.is_null()) {
      EXPECT_EQ(a.body, c.want) << c.name;
    }
  }
  EXPECT_EQ(base::testing::ReadFile(docker_.ContainerRoot("box-1") + "/opt/image.bin"), "IMAGE");
  EXPECT_EQ(base::testing::ReadFile(docker_.ContainerRoot("box-1") + "/opt/fw/conf/a.cfg"), "A");
  auto refused = Call("copyToDevice", cases[7].body);
  EXPECT_EQ(refused.body["errorMessage"].get<std::string>().rfind("failed to copy to docker container: exit status 1 (",
                                                                   0),
            0u)
      << refused.body;
}

TEST_F(DeviceOperationsTest, TheRunsEndClosesItsConnections) {
  ASSERT_EQ(Read("Open").status, 200);
  ASSERT_TRUE(tracker_->DeleteTestRun("grp_case").has_value());
  auto gone = Read("Read");
  EXPECT_EQ(gone.status, 400);
  EXPECT_EQ(gone.body["errorMessage"],
            "couldn't get serial access to device: couldn't get connection: couldn't get device: failed to list "
            "devices: couldn't get test run: there is no stored test run with unique id 'grp_case'");

  // The same test case again: fresh connections, and the port it left open
  // was closed with the old one.
  records::Device dut;
  dut.Id = "board";
  Store("grp_case", dut, std::nullopt);
  auto again = Read("Read");
  EXPECT_EQ(again.status, 500);
  EXPECT_EQ(again.body["errorMessage"],
            "failed to read from serial port '" + board_->SlavePath() + "': the serial port is not open");
}

TEST_F(DeviceOperationsTest, InDebugModeEveryUniqueIdReachesTheDebugDevices) {
  records::Device dut;
  dut.Id = "board";
  dut.Conn.Protocol = "uart";
  dut.Conn.SerialPort = board_->SlavePath();
  records::GlobalResourceDevice box;
  box.Id = "box";
  box.Conn.Protocol = "docker";
  box.Conn.ContainerId = "box-1";
  auto store = device::creators::NewConnectableStore({dut}, {box}, fileLog_);
  ASSERT_TRUE(store.has_value());
  auto filter = device::connectable::filter::NewStaticFilter("board", {{"box", {"helper"}}});
  ASSERT_TRUE(filter.has_value());
  auto manager = device::connectable::NewManager(*filter, *store, fileLog_);
  ASSERT_TRUE(manager->ConnectToDevices("").has_value());
  auto debug = config::NewServerConfig(fileLog_, fileLog_, nullptr, manager,
                                       std::make_shared<testsupport::MemoryContext>());
  ASSERT_TRUE(debug.has_value());
  auto server = NewVytServer(*debug, std::make_shared<testsupport::MemoryResults>());
  ASSERT_TRUE(server->StartListening(0).has_value());
  Client c(static_cast<std::uint16_t>((*debug)->ListeningPort()));
  auto call = [&](const std::string& op, json body, const std::string& uniqueId) {
    return testing::CallOperation(c, **debug, op, std::move(body), uniqueId);
  };
  auto list = call("getDeviceList", json::object(), "whatever");
  EXPECT_EQ(list.body["data"]["deviceUnderTest"]["deviceId"], "board");
  EXPECT_EQ(call("getDeviceList", json::object(), "").body, list.body);
  EXPECT_EQ(call("readFromDevice", {{"command", "Open"}}, "first").status, 200);
  ASSERT_TRUE(board_->Write("shared").has_value());
  auto read = call("readFromDevice", {{"command", "Read"}}, "second");
  EXPECT_EQ(read.body["data"]["bytes"], B64("shared")) << "one connection serves every request";
  auto ran = call("executeOnDevice", {{"deviceName", "helper"}, {"command", {{"commandLine", "echo hi"}}}}, "x");
  EXPECT_EQ(ran.body["data"]["stdout"], B64("hi\n"));
}

TEST_F(DeviceOperationsTest, AServerWithoutDevicesRefusesDeviceOperations) {
  auto bare = config::NewServerConfig(fileLog_, fileLog_, tracker_, nullptr, nullptr);
  ASSERT_TRUE(bare.has_value());
  auto server = NewVytServer(*bare, std::make_shared<testsupport::MemoryResults>());
  ASSERT_TRUE(server->StartListening(0).has_value());
  Client c(static_cast<std::uint16_t>((*bare)->ListeningPort()));
  auto r = c.Post("/getDeviceList/v1", json{{"secret", (*bare)->Secret()}, {"uniqueId", "grp_case"}}.dump());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body, R"({"errorMessage":"no devices are set up for this run"})");
}

}  // namespace
}  // namespace vytrig::vytserver
