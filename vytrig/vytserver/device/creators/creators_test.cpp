#include "vytrig/vytserver/device/creators/creators.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace vytrig::vytserver::device::creators {
namespace {

namespace records = vytrig::device::types;

records::Device Dev(const std::string& id, const std::string& protocol) {
  records::Device d;
  d.Id = id;
  d.Conn.Protocol = protocol;
  d.Conn.SerialPort = "/dev/ttyUSB0";
  d.Conn.ContainerId = "box";
  return d;
}

TEST(CreatorsTest, EveryProtocolOfTheDeviceFileHasACreator) {
  auto table = ConnectionCreators();
  std::vector<std::string> names;
  for (const auto& [name, creator] : table) {
    names.push_back(name);
    EXPECT_NE(creator, nullptr) << name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"docker", "no-op", "pc", "ssh", "uart"}));
  EXPECT_EQ(table["pc"], table["no-op"]) << "one dummy creator";

  auto store = NewConnectableStore({Dev("serial", "uart"), Dev("box", "docker"), Dev("sim", "pc"), Dev("x", "no-op")},
                                   {}, nullptr);
  ASSERT_TRUE(store.has_value()) << store.error().What();
  EXPECT_TRUE((*store)->GetMatchingDevice("sim").has_value());
}

TEST(CreatorsTest, SshDevicesAreValidatedWhenTheStoreIsBuilt) {
  base::testing::TempDir dir;
  records::GlobalResourceDevice r;
  r.Id = "helper";
  r.Conn.Protocol = "ssh";
  r.Conn.Ip = "127.0.0.1";
  r.Conn.AuthInfo = records::Auth{"pki", {"vyt", "", dir / "missing_key"}};
  auto missing = NewConnectableStore({}, {r}, nullptr);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().What(),
            "failed to validate device connectivity for resource with id helper: failed to parse ssh info: failed to "
            "read private key file: open " +
                dir / "missing_key" + ": No such file or directory");

  r.Conn.AuthInfo->Creds.PrivKeyPath = dir.Write("key", "any bytes: the key is parsed when connecting");
  auto store = NewConnectableStore({}, {r}, nullptr);
  ASSERT_TRUE(store.has_value()) << store.error().What();

  auto bad = NewConnectableStore({Dev("d", "telnet")}, {}, nullptr);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().What(), "unknown connectivity protocol 'telnet' for device with id d");
}

}  // namespace
}  // namespace vytrig::vytserver::device::creators
