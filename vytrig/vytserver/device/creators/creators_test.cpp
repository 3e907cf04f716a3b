#include "vytrig/vytserver/device/creators/creators.h"

#include <gtest/gtest.h>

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

TEST(CreatorsTest, SshDevicesAreRefusedWithTheReason) {
  records::GlobalResourceDevice r;
  r.Id = "helper";
  r.Conn.Protocol = "ssh";
  auto store = NewConnectableStore({}, {r}, nullptr);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().What(),
            "failed to validate device connectivity for resource with id helper: SSH connections are not available "
            "in this build of Vyt");
  auto bad = NewConnectableStore({Dev("d", "telnet")}, {}, nullptr);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().What(), "unknown connectivity protocol 'telnet' for device with id d");
}

}  // namespace
}  // namespace vytrig::vytserver::device::creators
