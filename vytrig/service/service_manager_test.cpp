#include "vytrig/service/service_manager.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "vytrig/logger/logger.h"

namespace vytrig::service {
namespace {

TEST(ServiceManagerTest, DeviceManagerRetriesUntilFileExists) {
  logger::ResetForTesting();
  logger::SetDefaultLogger(std::make_shared<logger::MemorySink>());
  base::testing::TempDir tmp;
  auto conf = std::make_shared<config::Config>();
  conf->ConfigFiles = std::make_shared<config::ConfigurationFiles>();
  conf->ConfigFiles->Root = tmp.Path();
  conf->ConfigFiles->Device = tmp / "device.json";
  ServiceManager services(conf, std::make_shared<metrics::NoOpMetrics>(), nullptr);
  EXPECT_FALSE(services.DeviceManagerInstance());
  tmp.Write("device.json", R"([{"id":"p","sku":"s","devices":[{"id":"d","connectivity":{"protocol":"no-op"}}]}])");
  auto first = services.DeviceManagerInstance();
  ASSERT_TRUE(first) << first.error().What();
  EXPECT_EQ(*first, *services.DeviceManagerInstance());
  EXPECT_EQ((*first)->ListDevicePools(), std::vector<std::string>{"p"});
  logger::ResetForTesting();
}

TEST(ServiceManagerTest, SingletonsAreMadeOnceAndShareTheMetricsClient) {
  auto metrics = std::make_shared<metrics::NoOpMetrics>();
  ServiceManager services(std::make_shared<config::Config>(), metrics, nullptr);
  auto executor = services.ExecutorInstance();
  EXPECT_EQ(executor, services.ExecutorInstance());
  EXPECT_EQ(executor->Metrics(), metrics);
  EXPECT_EQ(services.TaskManagerInstance(), services.TaskManagerInstance());
  EXPECT_EQ(services.TaskRunnerInstance(), services.TaskRunnerInstance());
}

TEST(ServiceManagerTest, RunComponentsKeepWhatTheFirstCallGave) {
  logger::ResetForTesting();
  logger::SetDefaultLogger(std::make_shared<logger::MemorySink>());
  ServiceManager services(std::make_shared<config::Config>(), std::make_shared<metrics::NoOpMetrics>(), nullptr);
  auto first = vytserver::testRunTracker::NewTestRunTracker(logger::Default());
  auto second = vytserver::testRunTracker::NewTestRunTracker(logger::Default());
  auto server = services.ServerInstance(nullptr, first, nullptr, nullptr, nullptr);
  ASSERT_TRUE(server) << server.error().What();
  auto again = services.ServerInstance(nullptr, second, nullptr, nullptr, nullptr);
  ASSERT_TRUE(again);
  EXPECT_EQ(*server, *again);
  auto config = (*server)->Config();
  EXPECT_FALSE(config->IsDebugMode());
  EXPECT_EQ(config->TestRunTracker(), first);
  EXPECT_EQ(config->Secret().size(), 36u);
  EXPECT_EQ(services.EarlyExitManagerInstance(first), services.EarlyExitManagerInstance(second));
  auto scheduler = services.SchedulerInstance(config, first);
  EXPECT_EQ(scheduler, services.SchedulerInstance(config, second));
  logger::ResetForTesting();
}

TEST(ServiceManagerTest, ServerWithoutTrackerIsInDebugMode) {
  ServiceManager services(std::make_shared<config::Config>(), std::make_shared<metrics::NoOpMetrics>(), nullptr);
  auto server = services.ServerInstance(nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(server);
  EXPECT_TRUE((*server)->Config()->IsDebugMode());
}

}  // namespace
}  // namespace vytrig::service
