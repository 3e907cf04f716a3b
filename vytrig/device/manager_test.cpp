#include "vytrig/device/manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vytrig/logger/logger.h"

namespace vytrig::device {
namespace {

using types::FeaturePtr;
using types::GlobalResourceDevice;
using types::GlobalResourceFeature;
using types::RequiredResource;

GlobalResourceDevice Res(const std::string& id, std::vector<FeaturePtr> features) {
  GlobalResourceDevice d;
  d.Id = id;
  d.Name = "name-" + id;
  d.Features = features;
  for (auto& f : features) d.FeaturesMap[f->Name] = f;
  return d;
}

FeaturePtr Feat(const std::string& name, const std::string& version = "", int64_t slots = 1) {
  return std::make_shared<GlobalResourceFeature>(name, version, slots);
}

RequiredResource Req(const std::string& name, std::vector<std::pair<std::string, std::string>> features) {
  RequiredResource r;
  r.Name = name;
  for (auto& [n, v] : features) r.Features.emplace_back(n, v, 1);
  return r;
}

std::vector<std::string> Ids(const types::MatchedGlobalResourceDevices& m) {
  std::vector<std::string> ids;
  for (auto& d : m.Devices) ids.push_back(d.Id);
  return ids;
}

TEST(MatchTest, Table) {
  auto F = Feat("F"), G = Feat("G"), F2 = Feat("F"), V = Feat("V", "1.0");
  struct Case {
    const char* name;
    std::vector<GlobalResourceDevice> devices;
    std::vector<RequiredResource> required;
    std::vector<std::string> want;  // empty with ok=false: fails
    bool ok = true;
  };
  const Case cases[] = {
      {"backtracks", {Res("A", {F, G}), Res("B", {F2})}, {Req("R1", {{"F", ""}}), Req("R2", {{"G", ""}})}, {"B", "A"}},
      {"two of one kind", {Res("A", {Feat("F")}), Res("B", {Feat("F")})}, {Req("R1", {{"F", ""}}), Req("R2", {{"F", ""}})},
       {"A", "B"}},
      {"not enough devices", {Res("A", {Feat("F")})}, {Req("R1", {{"F", ""}}), Req("R2", {{"F", ""}})}, {}, false},
      {"version must equal", {Res("A", {V})}, {Req("R", {{"V", "1.0.0"}})}, {}, false},
      {"version equal", {Res("A", {V})}, {Req("R", {{"V", "1.0"}})}, {"A"}},
      {"no version fits any", {Res("A", {V})}, {Req("R", {{"V", ""}})}, {"A"}},
      {"empty requirements", {Res("A", {F})}, {}, {}},
  };
  for (const auto& c : cases) {
    auto got = MatchGlobalResources(c.devices, c.required);
    if (!c.ok) {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().What(), "resources cannot satisfy the requirement");
      continue;
    }
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(Ids(*got), c.want) << c.name;
  }
}

TEST(ManagerTest, JobSlotsAreSharedAndCounted) {
  auto F = Feat("F");
  Manager m("device.json", {}, {Res("A", {F}), Res("B", {F})});
  std::vector<RequiredResource> need{Req("R", {{"F", ""}})};
  auto first = m.MatchGlobalResources(need);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Devices[0].Name, "R");
  m.TakeGlobalResources(need, *first);
  // The one slot belongs to the pool, so neither device fits now.
  EXPECT_FALSE(m.MatchGlobalResources(need));
  m.PutGlobalResources(need, *first);
  EXPECT_TRUE(m.MatchGlobalResources(need));
  auto byId = m.GetGlobalResourcesById({"A"});
  ASSERT_TRUE(byId);
  EXPECT_EQ((*byId)[0].Name, "name-A");
  auto missing = m.GetGlobalResourcesById({"A", "Z"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().What(), "there is no global resource with id 'Z'");
}

TEST(ManagerTest, MatchAndTakeNeverOvercommits) {
  auto F = Feat("F", "", 3);
  Manager m("device.json", {}, {Res("A", {F})});
  std::vector<RequiredResource> need{Req("R", {{"F", ""}})};
  std::atomic<int> granted{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] {
      if (m.MatchAndTakeGlobalResources(need)) ++granted;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(granted.load(), 3);
  EXPECT_EQ(F->JobSlots.load(), 0);
}

types::DevicePool Pool(const std::string& id, std::vector<std::string> deviceIds, std::string protocol = "ssh") {
  types::DevicePool p;
  p.Id = id;
  for (auto& d : deviceIds) {
    types::Device dev;
    dev.Id = d;
    dev.Conn.Protocol = protocol;
    p.Devices.push_back(dev);
  }
  return p;
}

TEST(ManagerTest, CanEverMatchLooksAtLoadedCapacityNotFreeSlots) {
  Manager m("", {}, {Res("r1", {Feat("f", "1.0", 2)}), Res("r2", {Feat("g", "", 1)})});
  auto needs = [](const std::string& feature, const std::string& version, int64_t slots) {
    RequiredResource r;
    r.Name = "x";
    r.Features.emplace_back(feature, version, slots);
    return std::vector<RequiredResource>{r};
  };
  ASSERT_TRUE(m.MatchAndTakeGlobalResources(needs("f", "", 2)));
  // Busy now, but possible once the slots come back.
  EXPECT_FALSE(m.MatchGlobalResources(needs("f", "", 1)));
  struct Case {
    const char* name;
    std::vector<RequiredResource> req;
    bool want;
  } cases[] = {
      {"busy but within capacity", needs("f", "", 2), true},
      {"more slots than loaded", needs("f", "", 3), false},
      {"version that exists", needs("f", "1.0", 1), true},
      {"version that does not", needs("f", "2.0", 1), false},
      {"unknown feature", needs("h", "", 1), false},
      {"two requirements on one device", [&] {
         auto r = needs("g", "", 1);
         r.push_back(needs("g", "", 1)[0]);
         return r;
       }(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(m.CanEverMatchGlobalResources(c.req).has_value(), c.want) << c.name;
}

TEST(ManagerTest, PoolHandsOutDevicesOneRunAtATime) {
  Manager m("device.json", {Pool("p", {"d1"})}, {});
  auto d = m.TakeDevice("p", std::chrono::seconds(1));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->PoolId, "p");
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    auto again = m.TakeDevice("p", std::chrono::milliseconds(1));
    got = again.has_value();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got);
  ASSERT_TRUE(m.PutDevice(*d, "p"));
  waiter.join();
  EXPECT_TRUE(got);
}

TEST(ManagerTest, PoolLookupErrors) {
  types::DevicePool mixed = Pool("mixed", {"a"});
  types::Device other;
  other.Id = "b";
  other.Conn.Protocol = "uart";
  mixed.Devices.push_back(other);
  Manager m("device.json", {Pool("empty", {}), mixed}, {});
  const std::pair<std::string, std::string> cases[] = {
      {"nope", "Pool with id 'nope' does not exist. Please check pool id in the command."},
      {"empty", "no devices are configured in the device pool empty. Please configure at least one device"},
      {"mixed", "all devices configured in the device pool mixed should have the same connectivity protocol"},
  };
  for (const auto& [id, want] : cases) {
    auto got = m.GetDevicePool(id);
    ASSERT_FALSE(got) << id;
    EXPECT_EQ(got.error().What(), want);
  }
}

TEST(ManagerTest, SuiteSpecificWarnings) {
  logger::ResetForTesting();
  auto sink = std::make_shared<logger::MemorySink>();
  logger::SetDefaultLogger(sink);
  auto pool = Pool("p", {"d1"});
  pool.Devices[0].SecureElement.SecureElementSerialNumber = "SN1";
  pool.ML.EnvironmentVariables = std::vector<types::EnvironmentVariable>{};
  pool.Hsm.SlotUserPin = "1234";
  pool.Hsm.SlotLabel = "slot";
  Manager m("device.json", {pool}, {});

  ASSERT_TRUE(m.CheckForSuiteSpecificAttributes("Zlk", "p"));
  EXPECT_EQ(sink->Text().find("Qorin Vytrig for Zelkos Test Suite"), std::string::npos);
  EXPECT_NE(sink->Text().find("\"machineLearning\": {\"dlrModelPath\":\"\"}"), std::string::npos) << sink->Text();
  EXPECT_NE(sink->Text().find("\"hsm\": {\"slotLabel\":\"slot\"}"), std::string::npos) << sink->Text();
  EXPECT_EQ(sink->Text().find("1234"), std::string::npos);

  ASSERT_TRUE(m.CheckForSuiteSpecificAttributes("Qavn", "p"));
  EXPECT_NE(sink->Text().find("\"secureElementConfig\": {\"secureElementSerialNumber\":\"SN1\"}"), std::string::npos);
  EXPECT_FALSE(m.CheckForSuiteSpecificAttributes("Zlk", "missing"));
  logger::ResetForTesting();
}

}  // namespace
}  // namespace vytrig::device
