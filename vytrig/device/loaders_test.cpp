#include "vytrig/device/loaders.h"

#include <gtest/gtest.h>

#include "base/jsonio/json_writer.h"
#include "base/testing/temp_dir.h"
#include "vytrig/logger/logger.h"

namespace vytrig::device {
namespace {

constexpr const char* kSshPool = R"([{
  "id": "pool1", "sku": "board", "connectivityProtocol": "uart",
  "devices": [{"id": "d1", "connectivity": {"protocol": "ssh", "ip": "127.0.0.1",
               "auth": {"method": "password", "credentials": {"user": "u", "password": "p"}}}}]
}])";

class FixedOS : public osdetect::Detector {
 public:
  explicit FixedOS(std::string os) : os_(std::move(os)) {}
  std::string GetOS() const override { return os_; }

 private:
  std::string os_;
};

class LoadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger::ResetForTesting();
    sink = std::make_shared<logger::MemorySink>();
    logger::SetDefaultLogger(sink);
  }
  void TearDown() override { logger::ResetForTesting(); }
  base::testing::TempDir tmp;
  std::shared_ptr<logger::MemorySink> sink;
  FixedOS linux_{"linux"};
};

TEST_F(LoadersTest, DevicePoolDefaultsAndProtocol) {
  auto pools = LoadDevicePoolsConfig(tmp.Write("device.json", kSshPool), linux_);
  ASSERT_TRUE(pools) << pools.error().What();
  ASSERT_EQ(pools->size(), 1u);
  const auto& p = (*pools)[0];
  EXPECT_EQ(p.ConnectivityProtocol, "ssh");
  EXPECT_EQ(p.Devices[0].Conn.Port, 22);
  // Empty records are still written; empty keys are left out.
  auto written = base::jsonio::Write(types::ToJson(p));
  EXPECT_NE(written.find(R"("hsm":{},"machineLearning":{"dlrModelPath":""})"), std::string::npos) << written;
  EXPECT_NE(written.find(R"("ip":"127.0.0.1","port":22,"containerId":"","containerUser":"")"), std::string::npos);
  EXPECT_NE(written.find(R"("secureElementConfig":{})"), std::string::npos);
}

TEST_F(LoadersTest, DeviceFileFailures) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: missing; "": folder
    std::string wantError;
    std::string wantLog;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "No such file", "Unable to read device pool configuration"},
      {"folder", std::string(), "is not a file", "Unable to read device pool configuration"},
      {"two devices",
       std::string(R"([{"id":"p","sku":"s","devices":[{"id":"a","connectivity":{"protocol":"no-op"}},)"
                   R"({"id":"b","connectivity":{"protocol":"no-op"}}]}])"),
       "", "Multiple devices is currently disabled in this version"},
      {"host name as ip",
       std::string(R"([{"id":"p","sku":"s","devices":[{"id":"a","connectivity":{"protocol":"ssh","ip":"myhost",)"
                   R"("auth":{"method":"pki","credentials":{"user":"u","privKeyPath":"k"}}}}]}])"),
       "", "Failed to validate device pool configuration"},
      {"pc on linux",
       std::string(R"([{"id":"p","sku":"s","devices":[{"id":"dev9","connectivity":{"protocol":"pc",)"
                   R"("ethernetInterface":"eth0"}}]}])"),
       "dev9 is using pc protocol which is not supported by linux", "dev9 is using pc protocol"},
  };
  for (const auto& c : cases) {
    base::testing::TempDir dir;
    std::string path = dir / "device.json";
    if (c.content && c.content->empty()) {
      std::filesystem::create_directories(path);
    } else if (c.content) {
      dir.Write("device.json", *c.content);
    }
    auto got = LoadDevicePoolsConfig(path, linux_);
    ASSERT_FALSE(got) << c.name;
    EXPECT_NE(got.error().What().find(c.wantError), std::string::npos) << c.name << ": " << got.error().What();
    EXPECT_NE(sink->Text().find(c.wantLog), std::string::npos) << c.name << ": " << sink->Text();
  }
}

TEST_F(LoadersTest, ResourceFile) {
  EXPECT_TRUE(LoadGlobalResourcesConfig(tmp / "absent.json")->empty());
  EXPECT_EQ(sink->Text(), "");
  std::filesystem::create_directories(tmp / "dir.json");
  auto dir = LoadGlobalResourcesConfig(tmp / "dir.json");
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().What(), tmp / "dir.json is not a file");

  auto path = tmp.Write("resource.json", R"([
    {"id": "rp1", "features": [{"name": "F"}, {"name": "G", "version": "1.0", "jobSlots": 2}],
     "devices": [{"id": "r1", "connectivity": {"protocol": "docker", "containerId": "c1"}},
                 {"id": "r2", "connectivity": {"protocol": "uart", "serialPort": "/dev/ttyUSB0"}}]},
    {"id": "rp2", "features": [], "devices": []}
  ])");
  auto got = LoadGlobalResourcesConfig(path);
  ASSERT_TRUE(got) << got.error().What();
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].Conn.Port, 22);
  EXPECT_EQ((*got)[0].FeaturesMap.at("F")->JobSlots.load(), 1);
  EXPECT_EQ((*got)[0].FeaturesMap.at("G")->JobSlots.load(), 2);
  // The pool's feature records are shared by its devices.
  (*got)[0].FeaturesMap.at("F")->JobSlots -= 1;
  EXPECT_EQ((*got)[1].FeaturesMap.at("F")->JobSlots.load(), 0);

  auto fraction = tmp.Write("frac.json", R"([{"id":"p","features":[{"name":"F","jobSlots":2.5}],"devices":[]}])");
  auto bad = LoadGlobalResourcesConfig(fraction);
  ASSERT_FALSE(bad);
  EXPECT_NE(sink->Text().find("Failed to parse global resources configuration"), std::string::npos);
}

}  // namespace
}  // namespace vytrig::device
