#include "vytrig/device/types/types.h"

#include <gtest/gtest.h>

namespace vytrig::device::types {
namespace {

const char* kPools = R"([{
  "id": "pool", "sku": "sku-1", "kernelConfigLocation": "", "thornmossLocation": "/t",
  "connectivityProtocol": "ssh",
  "hsm": {"p11Provider": "/p11.so", "slotLabel": "s", "slotUserPin": "1234", "privateKeyLabel": "k",
          "openSSLEngine": ""},
  "machineLearning": {"quvarModelPath": "/m", "environmentVariables": [{"key": "A", "value": "b"}],
                      "deviceResources": []},
  "features": [{"name": "OTA", "value": "Yes", "firmwareversion": "1", "configs": [{"name": "c", "value": "v"}]},
               {"name": "x"}],
  "devices": [{
    "id": "d1", "name": "one", "pairedResource": "r",
    "connectivity": {"protocol": "ssh", "ip": "127.0.0.2", "port": 22, "containerId": "", "serialPort": "/dev/pts/1",
                     "baudRate": 115200, "stopBits": 1, "DataBitsSize": 8, "parity": 2, "publicKeyPath": "/k.pub",
                     "auth": {"method": "pki", "credentials": {"user": "u", "privKeyPath": "/k"}},
                     "proxyChain": [{"protocol": "ssh", "ip": "127.0.0.3", "port": 2222}]},
    "identifiers": [{"name": "serial", "value": "42"}, {"name": "empty"}],
    "secureElementConfig": {"publicKeyAsciiHexFilePath": "/h", "preProvisioned": "no"},
    "operatingSystem": "linux"
  }, {"id": "d2", "connectivity": {"protocol": "uart"}}]
}])";

TEST(DeviceTypesJson, PoolsReadAndWrittenBack) {
  auto pools = ParseDevicePools(nlohmann::json::parse(kPools));
  ASSERT_TRUE(pools) << pools.error().What();
  ASSERT_EQ(pools->size(), 1u);
  const auto& p = (*pools)[0];
  EXPECT_EQ(p.ML.DlrModelPath, "/m") << "read from the schema's key";
  EXPECT_EQ(p.Devices[0].Conn.Parity, 2);
  EXPECT_EQ(p.Devices[0].Conn.ProxyChain.at(0).Port, 2222);
  EXPECT_EQ(ToJson(p).dump(),
            R"({"id":"pool","sku":"sku-1","thornmossLocation":"/t","connectivityProtocol":"ssh",)"
            R"("hsm":{"p11Provider":"/p11.so","slotLabel":"s","slotUserPin":"1234","privateKeyLabel":"k"},)"
            R"("machineLearning":{"dlrModelPath":"/m","environmentVariables":[{"key":"A","value":"b"}]},)"
            R"("devices":[{"id":"d1","name":"one","pairedResource":"r","connectivity":{"protocol":"ssh",)"
            R"("ip":"127.0.0.2","port":22,"containerId":"","containerUser":"","auth":{"method":"pki",)"
            R"("credentials":{"user":"u","privKeyPath":"/k"}},"serialPort":"/dev/pts/1","baudRate":115200,"stopBits":1,)"
            R"("DataBitsSize":8,"parity":2,"publicKeyPath":"/k.pub","proxyChain":[{"protocol":"ssh","ip":"127.0.0.3",)"
            R"("port":2222,"containerId":"","containerUser":""}]},"identifiers":[{"name":"serial","value":"42"},)"
            R"({"name":"empty"}],"secureElementConfig":{"publicKeyAsciiHexFilePath":"/h","preProvisioned":"no"},)"
            R"("operatingSystem":"linux"},{"id":"d2","connectivity":{"protocol":"uart","ip":"","port":0,)"
            R"("containerId":"","containerUser":""},"secureElementConfig":{}}],"features":[{"name":"OTA","value":"Yes",)"
            R"("firmwareversion":"1","configs":[{"name":"c","value":"v"}]},{"name":"x"}]})");
  EXPECT_EQ(ToJson(p.Hsm, false).dump(), R"({"p11Provider":"/p11.so","slotLabel":"s","privateKeyLabel":"k"})")
      << "the pin left out";
  DevicePool back = ParseDevicePools(nlohmann::json::array({nlohmann::json(ToJson(p))})).value().at(0);
  EXPECT_EQ(ToJson(back), ToJson(p)) << "what is written reads back the same";
}

const char* kResources =
    R"([{"id": "rp", "features": [{"name": "ble", "version": "4.2", "jobSlots": 2}, {"name": "wifi"}],
  "devices": [{"id": "r1", "name": "res", "connectivity": {"protocol": "ssh", "ip": "127.0.0.4", "port": 22}}]}])";

TEST(DeviceTypesJson, ResourcePoolsReadAndWrittenBack) {
  auto pools = ParseGlobalResourcePools(nlohmann::json::parse(kResources));
  ASSERT_TRUE(pools) << pools.error().What();
  const auto& p = (*pools)[0];
  EXPECT_EQ(p.Features[0]->JobSlots.load(), 2);
  EXPECT_EQ(ToJson(*p.Features[0]).dump() + ToJson(*p.Features[1]).dump(),
            R"({"name":"ble","version":"4.2","jobSlots":2}{"name":"wifi"})");
  MatchedGlobalResourceDevices m{p.Devices};
  EXPECT_EQ(ToJson(m).dump(),
            R"({"devices":[{"id":"r1","name":"res","connectivity":{"protocol":"ssh","ip":"127.0.0.4","port":22,)"
            R"("containerId":"","containerUser":""}}]})");
  EXPECT_EQ(ToJson(MatchedGlobalResourceDevices{}).dump(), "{}");
}

TEST(DeviceTypesJson, ErrorsNameTheValue) {
  struct Case {
    bool resources;
    std::string doc, want;
  };
  const Case cases[] = {
      {false, R"({"a":1})", "json: cannot read object into a list of device pools"},
      {false, R"([1])", "json: cannot read number into a device pool"},
      {false, R"([{"devices":[{"connectivity":{"port":1.5}}]}])",
       "json: cannot read number 1.5 into field devices.0.connectivity.port of type int64"},
      {false, R"([{"devices":[{"connectivity":{"parity":256}}]}])",
       "json: cannot read number 256 into field devices.0.connectivity.parity of type uint8"},
      {false, R"([{"devices":[{"connectivity":{"proxyChain":[{"port":"x"}]}}]}])",
       "json: cannot read string into field devices.0.connectivity.proxyChain.0.port of type int64"},
      {false, R"([{"machineLearning":{"environmentVariables":[{"key":3}]}}])",
       "json: cannot read number 3 into field machineLearning.environmentVariables.0.key of type string"},
      {false, R"([{"features":[{"configs":[{"name":3}]}]}])",
       "json: cannot read number 3 into field features.0.configs.0.name of type string"},
      {true, R"(3)", "json: cannot read number into a list of resource pools"},
      {true, R"([[]])", "json: cannot read array into a resource pool"},
      {true, R"([{"features":[{"jobSlots":2.5}]}])",
       "json: cannot read number 2.5 into field features.0.jobSlots of type int64"},
  };
  for (const auto& c : cases) {
    auto doc = nlohmann::json::parse(c.doc);
    std::string got;
    if (c.resources) {
      auto r = ParseGlobalResourcePools(doc);
      got = r ? "decoded" : r.error().What();
    } else {
      auto r = ParseDevicePools(doc);
      got = r ? "decoded" : r.error().What();
    }
    EXPECT_EQ(got, c.want) << c.doc;
  }
}

}  // namespace
}  // namespace vytrig::device::types
