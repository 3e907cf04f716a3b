#include "vytrig/vytserver/device/connectable/connectable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

namespace vytrig::vytserver::device::connectable {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class FakeShell : public connectivity::ShellRunner {
 public:
  base::Status CopyToDevice(const connectivity::CopyToDeviceRequest&, const logger::LoggerPtr&,
                            const std::string&) override {
    return {};
  }
  base::Result<connectivity::ExecuteOnDeviceResponse> ExecuteOnDevice(const connectivity::ExecuteOnDeviceRequest&,
                                                                      const logger::LoggerPtr&) override {
    return connectivity::ExecuteOnDeviceResponse{};
  }
};

class FakeSerial : public connectivity::SerialRunner {
 public:
  base::Status Close(const logger::LoggerPtr&) override { return {}; }
  base::Status Open(const logger::LoggerPtr&) override { return {}; }
  base::Result<connectivity::ReadFromDeviceResponse> Read(const logger::LoggerPtr&) override {
    return connectivity::ReadFromDeviceResponse{};
  }
};

// What a test creator saw: connects by container id (the key of the fake's
// connectivity), with the operating system passed, and disconnects.
struct Journal {
  std::mutex mu;
  Strings connects, disconnects;
  void Add(Strings& list, std::string s) {
    std::lock_guard lock(mu);
    list.push_back(std::move(s));
  }
  Strings Connects() {
    std::lock_guard lock(mu);
    return connects;
  }
  Strings Disconnects() {
    std::lock_guard lock(mu);
    return disconnects;
  }
};

class FakeConnection : public Connection {
 public:
  FakeConnection(std::string key, bool shell, Journal& j, std::string disconnectError)
      : key_(std::move(key)), shell_(shell), journal_(j), disconnectError_(std::move(disconnectError)) {}
  // A connection offers either a shell or a serial port.
  std::shared_ptr<connectivity::SerialRunner> AsSerialRunner() override {
    return shell_ ? nullptr : std::make_shared<FakeSerial>();
  }
  std::shared_ptr<connectivity::ShellRunner> AsShellRunner() override {
    return shell_ ? std::make_shared<FakeShell>() : nullptr;
  }
  base::Status Disconnect() override {
    journal_.Add(journal_.disconnects, key_);
    if (!disconnectError_.empty()) return base::Fail(disconnectError_);
    return {};
  }

 private:
  std::string key_;
  bool shell_;
  Journal& journal_;
  std::string disconnectError_;
};

// Connectivity "containerId" names the connection; "containerUser" steers
// the fake: "refuse", "slow", "breaks-on-close"; "invalid" fails Validate.
class FakeCreator : public ConnectionCreator {
 public:
  FakeCreator(Journal& j, bool shell) : journal_(j), shell_(shell) {}
  base::Result<std::shared_ptr<Connection>> Connect(const records::Connectivity& c, const Strings& os) override {
    journal_.Add(journal_.connects, c.ContainerId + "@" + (os.size() == 1 ? os[0] : "?"));
    if (c.ContainerUser == "slow") {
      started.set_value();
      std::this_thread::sleep_for(slowFor);
    }
    if (c.ContainerUser == "refuse") return base::Fail("refused");
    return std::make_shared<FakeConnection>(c.ContainerId, shell_, journal_,
                                            c.ContainerUser == "breaks-on-close" ? "wire cut" : "");
  }
  base::Status Validate(const records::Connectivity& c) override {
    if (c.ContainerUser == "invalid") return base::Fail("bad settings");
    return {};
  }
  std::promise<void> started;
  std::chrono::milliseconds slowFor{300};

 private:
  Journal& journal_;
  bool shell_;
};

class FakeFilter : public Filter {
 public:
  ConnectableIds ids;
  std::map<std::string, Strings> names;  // resource id -> names
  std::string failIds, failNamesOf;

  base::Result<ConnectableIds> GetConnectableIds(const std::string&) override {
    if (!failIds.empty()) return base::Fail(failIds);
    return ids;
  }
  std::string GetConnectionId(const std::string& uniqueId) override { return uniqueId; }
  base::Result<Strings> GetNamesForResource(const std::string&, const std::string& resourceId) override {
    if (resourceId == failNamesOf) return base::Fail("boom");
    return names[resourceId];
  }
};

records::Device Dev(const std::string& id, const std::string& protocol, const std::string& user = "",
                    const std::string& os = "linux") {
  records::Device d;
  d.Id = id;
  d.Name = id + "-name";
  d.Conn.Protocol = protocol;
  d.Conn.ContainerId = id;
  d.Conn.ContainerUser = user;
  d.OperatingSystem = os;
  return d;
}

records::GlobalResourceDevice Res(const std::string& id, const std::string& user = "") {
  records::GlobalResourceDevice r;
  r.Id = id;
  r.Conn.Protocol = "shell";
  r.Conn.ContainerId = id;
  r.Conn.ContainerUser = user;
  return r;
}

class ManagerTest : public ::testing::Test {
 protected:
  void Build(std::vector<records::Device> devices, std::vector<records::GlobalResourceDevice> resources,
             ManagerOptions options = {}) {
    auto s = NewStore(devices, resources, {{"shell", shellCreator_}, {"serial", serialCreator_}}, nullptr);
    ASSERT_TRUE(s.has_value()) << s.error().What();
    filter_ = std::make_shared<FakeFilter>();
    options.WarningLogger = warnings_;
    manager_ = NewManager(filter_, *s, log_, options);
  }

  template <typename R>
  static std::string Error(const R& r) {
    return r ? "" : r.error().What();
  }

  Journal journal_;
  std::shared_ptr<FakeCreator> shellCreator_ = std::make_shared<FakeCreator>(journal_, true);
  std::shared_ptr<FakeCreator> serialCreator_ = std::make_shared<FakeCreator>(journal_, false);
  std::shared_ptr<logger::MemorySink> logSink_ = std::make_shared<logger::MemorySink>();
  logger::LoggerPtr log_ = std::make_shared<logger::Logger>("vyt_server.log", logSink_, logger::Level::Debug);
  std::shared_ptr<logger::MemorySink> warnSink_ = std::make_shared<logger::MemorySink>();
  logger::LoggerPtr warnings_ = std::make_shared<logger::Logger>("default", warnSink_, logger::Level::Debug);
  std::shared_ptr<FakeFilter> filter_;
  std::shared_ptr<Manager> manager_;
};

TEST(StoreTest, RecordsWithoutACreatorOrWithBadSettingsAreRefused) {
  Journal j;
  ConnectionCreators creators = {{"shell", std::make_shared<FakeCreator>(j, true)}};
  struct Case {
    const char* name;
    std::vector<records::Device> devices;
    std::vector<records::GlobalResourceDevice> resources;
    std::string error;
  };
  auto badResource = Res("r1");
  badResource.Conn.Protocol = "ssh";
  const Case cases[] = {
      {"device protocol", {Dev("d1", "ssh")}, {}, "unknown connectivity protocol 'ssh' for device with id d1"},
      {"device settings",
       {Dev("d1", "shell", "invalid")},
       {},
       "failed to validate device connectivity for device with id d1: bad settings"},
      {"resource protocol", {}, {badResource}, "unknown connectivity protocol 'ssh' for resource with id r1"},
      {"resource settings",
       {},
       {Res("r1", "invalid")},
       "failed to validate device connectivity for resource with id r1: bad settings"},
  };
  for (const auto& c : cases) {
    auto s = NewStore(c.devices, c.resources, creators, nullptr);
    ASSERT_FALSE(s.has_value()) << c.name;
    EXPECT_EQ(s.error().What(), c.error) << c.name;
  }

  auto later = Dev("d1", "shell");
  later.Name = "later";
  auto s = NewStore({Dev("d1", "shell"), later}, {Res("r1"), Res("r2")}, creators, nullptr);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ((*(*s)->GetMatchingDevice("d1"))->DeviceInfo().Name, "later") << "a later record replaces";
  EXPECT_EQ((*s)->GetMatchingDevice("d9").error().What(), "no device exists with id 'd9'");
  auto both = (*s)->GetMatchingResourceDevices({"r2", "r1"});
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ((*both)[0]->ResourceDeviceInfo().Id, "r2");
  EXPECT_EQ((*both)[1]->ResourceDeviceInfo().Id, "r1");
  EXPECT_EQ((*s)->GetMatchingResourceDevices({"r1", "r7", "r8"}).error().What(), "no resource exists with id 'r7'");
}

TEST(CombineErrorsTest, OneStandsAloneSeveralAreBracketed) {
  EXPECT_TRUE(CombineErrors({}).has_value());
  EXPECT_EQ(CombineErrors({base::Error("a")}).error().What(), "a");
  EXPECT_EQ(CombineErrors({base::Error("a"), base::Error("b"), base::Error("c")}).error().What(), "[a, b, c]");
}

TEST_F(ManagerTest, ARunsDeviceAndResourcesConnectAndDisconnectTogether) {
  Build({Dev("d1", "shell", "", "Windows")}, {Res("r1"), Res("r2"), Res("r3")});
  filter_->ids = {"d1", {"r1", "r2"}};
  ASSERT_TRUE(manager_->ConnectToDevices("g_c").has_value());
  auto connects = journal_.Connects();
  std::sort(connects.begin(), connects.end());
  EXPECT_EQ(connects, (Strings{"d1@Windows", "r1@", "r2@"})) << "the device's system; none for resources";
  EXPECT_NE(logSink_->Text().find("Connecting to devices..."), std::string::npos);

  ASSERT_TRUE(manager_->DisconnectFromDevices("g_c").has_value());
  auto disconnects = journal_.Disconnects();
  std::sort(disconnects.begin(), disconnects.end());
  EXPECT_EQ(disconnects, (Strings{"d1", "r1", "r2"}));
  EXPECT_NE(logSink_->Text().find("Disconnecting from devices"), std::string::npos);
  EXPECT_EQ(warnSink_->Text(), "") << "quick actions warn nobody";

  filter_->ids = {};
  EXPECT_TRUE(manager_->ConnectToDevices("nothing").has_value()) << "a run without devices connects to nothing";
}

TEST_F(ManagerTest, ConnectingTwiceOrDisconnectingWhatNeverConnectedFails) {
  Build({Dev("d1", "shell")}, {Res("r1"), Res("r2")});
  filter_->ids = {"d1", {}};
  ASSERT_TRUE(manager_->ConnectToDevices("u").has_value());
  EXPECT_EQ(Error(manager_->ConnectToDevices("u")),
            "failed to connect to devices: failed to create connection to device with id d1: a connection already "
            "exists for session id u");
  EXPECT_TRUE(manager_->ConnectToDevices("other").has_value()) << "one connection per connection id";

  filter_->ids = {"", {"r1"}};
  EXPECT_EQ(Error(manager_->DisconnectFromDevices("u")),
            "failed to disconnect from devices: Vyt does not have an established connection with device for session "
            "id u");

  filter_->ids = {"d1", {"r1", "r2"}};
  ASSERT_TRUE(manager_->ConnectToDevices("v").has_value());
  std::string twice = Error(manager_->ConnectToDevices("v"));
  // Several errors are joined in the order the workers finish.
  EXPECT_EQ(twice.rfind("failed to connect to devices: [", 0), 0u) << twice;
  EXPECT_EQ(twice.back(), ']');
  for (const char* part : {"failed to create connection to device with id d1: a connection already exists for "
                           "session id v",
                           "failed to create connection to resource with id r1: a connection already exists for "
                           "session id v",
                           "failed to create connection to resource with id r2: a connection already exists for "
                           "session id v"}) {
    EXPECT_NE(twice.find(part), std::string::npos) << part;
  }
}

TEST_F(ManagerTest, AFailedConnectionLeavesTheOthersOpen) {
  Build({Dev("d1", "shell", "refuse")}, {Res("r1")});
  filter_->ids = {"d1", {"r1"}};
  EXPECT_EQ(Error(manager_->ConnectToDevices("u")),
            "failed to connect to devices: failed to create connection to device with id d1: establishing "
            "connection for session id u failed with error: refused");
  filter_->names["r1"] = {"helper"};
  EXPECT_TRUE(manager_->GetShellRunner("u", "helper").has_value()) << "the resource stays connected";
  EXPECT_EQ(Error(manager_->DisconnectFromDevices("u")),
            "failed to disconnect from devices: Vyt does not have an established connection with device for session "
            "id u");
  EXPECT_EQ(journal_.Disconnects(), (Strings{"r1"}));
}

TEST_F(ManagerTest, AFailedDisconnectIsReportedAndTheConnectionIsGone) {
  Build({Dev("d1", "shell", "breaks-on-close")}, {});
  filter_->ids = {"d1", {}};
  ASSERT_TRUE(manager_->ConnectToDevices("u").has_value());
  EXPECT_EQ(Error(manager_->DisconnectFromDevices("u")),
            "failed to disconnect from devices: disconnecting connection for session id u failed with error: wire "
            "cut");
  EXPECT_EQ(Error(manager_->GetShellRunner("u", "")),
            "couldn't get shell access to device: couldn't get connection: Vyt does not have an established "
            "connection with device for session id u");
}

TEST_F(ManagerTest, ASlowConnectionWarnsOnceAndStillSucceeds) {
  ManagerOptions o;
  o.WarnAfter = 50ms;
  Build({Dev("d1", "shell", "slow")}, {}, o);
  filter_->ids = {"d1", {}};
  ASSERT_TRUE(manager_->ConnectToDevices("u").has_value());
  const std::string warning =
      "It's taking a while to connect to your device(s). Vyt will keep trying, but if you see a failure, please "
      "make sure your device(s) are reachable.";
  std::string text = warnSink_->Text();
  ASSERT_NE(text.find(warning), std::string::npos) << text;
  EXPECT_EQ(text.find(warning), text.rfind(warning)) << "once";
  EXPECT_NE(text.find("[WARNING]"), std::string::npos);
}

TEST_F(ManagerTest, ARunnerRequestWaitsForTheConnectionInProgress) {
  Build({Dev("d1", "shell", "slow")}, {});
  filter_->ids = {"d1", {}};
  auto started = shellCreator_->started.get_future();
  std::thread connect([&] { EXPECT_TRUE(manager_->ConnectToDevices("u").has_value()); });
  started.wait();
  auto runner = manager_->GetShellRunner("u", "");
  connect.join();
  EXPECT_TRUE(runner.has_value()) << runner.error().What();
}

TEST_F(ManagerTest, RunnersByDeviceName) {
  Build({Dev("d1", "serial")}, {Res("r1"), Res("r2"), Res("r3")});
  filter_->ids = {"d1", {"r1", "r2", "r3"}};
  filter_->names = {{"r1", {"alpha"}}, {"r2", {"beta", "gamma"}}, {"r3", {"gamma"}}};
  ASSERT_TRUE(manager_->ConnectToDevices("u").has_value());

  auto byName = manager_->GetShellRunner("u", "gamma");
  EXPECT_TRUE(byName.has_value()) << "the first resource device with the name";

  struct Case {
    const char* name;
    std::function<std::string()> call;
    std::string error;
  };
  auto shell = [&](const char* device) { return [&, device] { return Error(manager_->GetShellRunner("u", device)); }; };
  auto serial = [&](const char* device) {
    return [&, device] { return Error(manager_->GetSerialRunner("u", device)); };
  };
  const Case cases[] = {
      {"a serial device has no shell", shell(""),
       "couldn't get shell access to device: the device under test isn't connected over SSH or Docker"},
      {"a shell resource has no serial port", serial("alpha"),
       "couldn't get serial access to device: the device with name alpha isn't connected over Serial"},
      {"an unknown name", serial("delta"),
       "couldn't get serial access to device: couldn't get connection: couldn't get device: no device or resource "
       "found has name 'delta'"},
      {"the device under test is not found by its name", shell("d1-name"),
       "couldn't get shell access to device: couldn't get connection: couldn't get device: no device or resource "
       "found has name 'd1-name'"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.error) << c.name;
  EXPECT_TRUE(manager_->GetSerialRunner("u", "").has_value());

  filter_->failNamesOf = "r1";
  EXPECT_TRUE(manager_->GetShellRunner("u", "beta").has_value()) << "a failed name lookup does not stop the search";
  EXPECT_EQ(shell("delta")(),
            "couldn't get shell access to device: couldn't get connection: couldn't get device: no device or resource "
            "found has name 'delta'. Additionally, there were errors getting device names: couldn't get names for "
            "resource with id r1: boom");
  EXPECT_NE(logSink_->Text().find("[WARNING]"), std::string::npos);
  EXPECT_NE(logSink_->Text().find("couldn't get names for resource with id r1: boom"), std::string::npos);
}

TEST_F(ManagerTest, ListingAndTheDeviceUnderTest) {
  Build({Dev("d1", "shell")}, {Res("r1"), Res("r2")});
  filter_->ids = {"", {"r2", "r1"}};
  auto list = manager_->ListDevices("u");
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->DeviceUnderTest, nullptr);
  ASSERT_EQ(list->Resources.size(), 2u);
  EXPECT_EQ(list->Resources[0]->ResourceDeviceInfo().Id, "r2");
  const std::string noDUT =
      "no DUT is allocated for this test case. If you are the test suite writer, please make sure that requireDUT is "
      "set to true in the test.json. If this is a debug session run, make sure you specified a pool id and any "
      "global resource ids the test needs.";
  EXPECT_EQ(manager_->GetDUT("u").error().What(), noDUT);
  EXPECT_EQ(Error(manager_->GetShellRunner("u", "")),
            "couldn't get shell access to device: couldn't get connection: couldn't get device: " + noDUT);

  filter_->ids = {"d9", {}};
  EXPECT_EQ(manager_->ListDevices("u").error().What(), "failed to get device: no device exists with id 'd9'");
  filter_->ids = {"d1", {"r9"}};
  EXPECT_EQ(manager_->ListDevices("u").error().What(), "failed to get resources: no resource exists with id 'r9'");
  filter_->failIds = "couldn't get test run: gone";
  EXPECT_EQ(manager_->ListDevices("u").error().What(), "failed to list devices: couldn't get test run: gone");
  EXPECT_EQ(Error(manager_->ConnectToDevices("u")),
            "failed to connect to devices: failed to list devices: failed to list devices: couldn't get test run: "
            "gone");
}

}  // namespace
}  // namespace vytrig::vytserver::device::connectable
