#include "vytrig/vytserver/device/connectivity/dummy/dummy.h"

#include <gtest/gtest.h>

namespace vytrig::vytserver::device::connectivity::dummy {
namespace {

TEST(DummyTest, ConnectsToAnythingAndReadsNothing) {
  auto creator = NewConnectionCreator();
  for (const char* protocol : {"pc", "no-op"}) {
    vytrig::device::types::Connectivity c;
    c.Protocol = protocol;
    EXPECT_TRUE(creator->Validate(c).has_value());
    auto connection = creator->Connect(c, {"linux"});
    ASSERT_TRUE(connection.has_value());
    EXPECT_EQ((*connection)->AsShellRunner(), nullptr) << protocol;
    auto serial = (*connection)->AsSerialRunner();
    ASSERT_TRUE(serial);
    EXPECT_TRUE(serial->Open(nullptr).has_value());
    for (int i = 0; i < 3; ++i) {
      auto r = serial->Read(nullptr);
      ASSERT_TRUE(r.has_value());
      EXPECT_FALSE(r->Bytes.has_value()) << "null bytes";
      EXPECT_FALSE(r->Eof);
    }
    EXPECT_TRUE(serial->Close(nullptr).has_value());
    EXPECT_TRUE((*connection)->Disconnect().has_value());
  }
}

}  // namespace
}  // namespace vytrig::vytserver::device::connectivity::dummy
