#include "vytrig/vytserver/config/server_config.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "vytrig/vytserver/device/connectable/connectable.h"

namespace vytrig::vytserver::config {
namespace {

TEST(ServerConfigTest, SecretIsAFreshRandomV4Uuid) {
  const std::regex v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto s = NewSecret();
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(std::regex_match(*s, v4)) << *s;
    seen.insert(*s);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(ServerConfigTest, DebugModeExactlyWithoutTrackerAndPortStartsAtZero) {
  auto normal = NewServerConfig(nullptr, nullptr, testRunTracker::NewTestRunTracker(nullptr), nullptr, nullptr);
  ASSERT_TRUE(normal.has_value());
  EXPECT_FALSE((*normal)->IsDebugMode());
  EXPECT_EQ((*normal)->ListeningPort(), 0);
  EXPECT_NE((*normal)->ConsoleLogger(), nullptr);
  (*normal)->SetListeningPort(4321);
  EXPECT_EQ((*normal)->ListeningPort(), 4321);

  EXPECT_EQ((*normal)->ConnectableManager(), nullptr);

  auto manager = device::connectable::NewNoDevicesManager();
  auto debug = NewServerConfig(nullptr, nullptr, nullptr, manager, nullptr);
  ASSERT_TRUE(debug.has_value());
  EXPECT_TRUE((*debug)->IsDebugMode());
  EXPECT_EQ((*debug)->ConnectableManager(), manager);
  EXPECT_NE((*debug)->Secret(), (*normal)->Secret());
}

}  // namespace
}  // namespace vytrig::vytserver::config
