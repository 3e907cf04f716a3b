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

}  // namespace
}  // namespace vytrig::service
