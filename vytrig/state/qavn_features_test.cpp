// The edge-runtime (Qavn) checks of ValidateDeviceConfiguration over the
// fixture device file: messages, verdict, the closing hint and the emptied
// "hsm" record.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/state/device_features.h"
#include "vytrig/state/device_state_fixture.h"

namespace vytrig::state {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;
using testing::FixturePool;
using testing::RunState;
using testing::PoolValues;

constexpr const char* kState = R"({"Type":"ValidateDeviceConfiguration","Next":"Succeed"})";

// Values of the fixture file that no message may show.
constexpr const char* kSecrets[] = {"s3cret-pass", "8642-user-pin", "/usr/local/cuda", "/dev/nvidia0"};

const std::string kLink = kThornmossDeviceConfigurationLink;
const std::string kHint = "ERROR  For more information about setting configuration, please read: " + kLink;
const std::string kDockerHint =
    "ERROR  Right now if the device under test(DUT) is a docker container, features [container, docker, hsi] are not "
    "supported and for feature [mlFennixContainerizationMode] only when its value is [process] supported. For more "
    "information about setting configuration, please read: " +
    kLink;
const std::string kFeatureSet =
    "ERROR Please provide all of the following features in device configuration: [container, docker, "
    "streamManagement, hsi, ml]\n Refer to " +
    kLink + " for more help";
const std::string kHsiIgnored = "INFO Feature value for 'hsi' is [no]. Ignoring 'hsm' config values";
const std::string kMlConfig =
    "ERROR If you are trying to qualify for ML make sure 'machineLearning' is properly configured. Refer to " +
    std::string(kThornmossMachineLearningLink) + " for more help";
const std::string kGpuKeys =
    "ERROR If mlFennixContainerizationMode feature is set to 'container' or 'both', you need to configure the "
    "following keys: [PATH, LD_LIBRARY_PATH]";

struct Case {
  const char* name;
  const char* pool;
  std::vector<std::string> messages;  // any order, except the closing hint, which comes last
  std::string hint;                   // empty: none
};

TEST(QavnFeaturesTest, MessagesAndVerdict) {
  const Case cases[] = {
      {"five test features with os and arch", "qavn-valid", {}, ""},
      {"a sixth feature of another name", "qavn-extra-feature", {kFeatureSet}, ""},
      {"a test feature missing", "qavn-missing-test-feature", {kFeatureSet}, ""},
      {"container device under test declaring container support",
       "qavn-docker-container-yes",
       {"ERROR Invalid value 'yes' for feature 'container'. Please provide the following values in device.json: [no]",
        kHsiIgnored},
       kDockerHint},
      {"hsi no with a full hsm",
       "qavn-hsi-no",
       {"INFO Feature value for 'hsi' is [No]. Ignoring 'hsm' config values"},
       ""},
      {"hsi yes without an OpenSSL engine",
       "qavn-hsi-yes-no-engine",
       {"ERROR If you are trying to qualify for HSI make sure 'hsm' is properly configured. Refer to " + kLink +
        " for more help"},
       kHint},
      {"framework in mixed case", "qavn-ml-mixed-case", {kHsiIgnored}, ""},
      {"quvar in capitals asks for no model", "qavn-ml-quvar-capitals", {kHsiIgnored}, ""},
      {"quvar without a model path",
       "qavn-ml-quvar-no-model",
       {kHsiIgnored, "ERROR quvarModelPath is required to use the quvar framework", kMlConfig},
       kHint},
      {"quvar with the model path the schema names", "qavn-ml-quvar-model", {kHsiIgnored}, ""},
      {"GPU in containers with PATH only and no device resources",
       "qavn-ml-gpu",
       {kHsiIgnored, kGpuKeys,
        "ERROR GPU devices must specify the device resrouces to be accessed by Fennix functions", kMlConfig},
       kHint},
      {"GPU in containers without environment variables",
       "qavn-ml-gpu-no-env",
       {kHsiIgnored,
        "WARN If you are testing Fennix functions that run with containerization on GPU devices, you may need to add "
        "envrionment variables for the GPU library",
        kGpuKeys, kMlConfig},
       kHint},
      {"GPU in containers fully configured", "qavn-ml-gpu-complete", {kHsiIgnored}, ""},
      {"framework without a processor",
       "qavn-ml-no-processor",
       {kHsiIgnored,
        "ERROR Feature 'processor' is required for ml feature tests. Please provide one of the following values in "
        "device.json: [cpu, gpu]"},
       kHint},
      {"unknown processor and mode",
       "qavn-ml-bad-processor-mode",
       {kHsiIgnored,
        "ERROR Invalid value 'threads' for feature 'mlFennixContainerizationMode'. Please provide one of the "
        "following values in device.json: [container, process, both]",
        "ERROR Invalid value 'tpu' for feature 'processor'. Please provide one of the following values in "
        "device.json: [cpu, gpu]"},
       kHint},
      {"framework without a containerization mode",
       "qavn-ml-no-mode",
       {kHsiIgnored,
        "ERROR Feature 'mlFennixContainerizationMode' is required for ml feature tests. Please provide one of the "
        "following values in device.json: [container, process, both]"},
       kHint},
      {"stream management maybe",
       "qavn-stream-maybe",
       {"ERROR Invalid value 'maybe' for feature 'streamManagement'. Please provide one of the following values in "
        "device.json: [yes, no]"},
       kHint},
      {"unknown framework over SSH",
       "qavn-ml-unknown",
       {kHsiIgnored,
        "ERROR Invalid value 'pytorch' for feature 'ml'. Please provide one or a combination of the following values "
        "in device.json: [mxnet, tensorflow, quvar] or [no]"},
       kHint},
      {"container device under test running functions in containers",
       "qavn-docker-ml",
       {kHsiIgnored,
        "ERROR Invalid value 'container' for feature 'mlFennixContainerizationMode'. Please provide the following "
        "values in device.json: [process]"},
       kDockerHint},
      {"container device under test with hsi and an unknown framework",
       "qavn-docker-ml-unknown",
       {"ERROR Invalid value 'yes' for feature 'hsi'. Please provide the following values in device.json: [no]",
        "ERROR Invalid value 'pytorch' for feature 'ml'. Please provide the following values in device.json: [mxnet, "
        "tensorflow, quvar] or [no]"},
       kDockerHint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pool = FixturePool("qavn_pools.json", c.pool);
    ASSERT_NE(pool, nullptr);
    auto run = RunState(kState, PoolValues(pool, "Qavn"));
    auto messages = run.Messages();
    if (!c.hint.empty()) {
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.back(), c.hint);
      messages.pop_back();
    }
    EXPECT_THAT(messages, UnorderedElementsAreArray(c.messages));
    for (const auto& m : run.Messages()) {
      for (const char* secret : kSecrets) EXPECT_THAT(m, Not(HasSubstr(secret)));
    }
    const bool valid = c.hint.empty() && std::none_of(c.messages.begin(), c.messages.end(),
                                                       [](const std::string& m) { return m.starts_with("ERROR"); });
    EXPECT_EQ(run.Var(keys::kHasValidationErrors), valid ? std::nullopt : std::optional<bool>(true));
    ASSERT_EQ(run.results.size(), 2u);
    EXPECT_EQ(run.results[1].TaskId, "Succeed");
  }
}

TEST(QavnFeaturesTest, ValidPoolIsLowerCased) {
  auto pool = FixturePool("qavn_pools.json", "qavn-valid");
  ASSERT_NE(pool, nullptr);
  auto run = RunState(kState, PoolValues(pool, "Qavn"));
  ASSERT_THAT(run.Messages(), IsEmpty());
  std::vector<std::string> values;
  for (const auto& f : pool->Features) values.push_back(f.Name + "=" + f.Value);
  EXPECT_THAT(values, ElementsAre("ml=no", "hsi=yes", "docker=yes", "container=yes", "streamManagement=no", "os=linux",
                                  "arch=x86_64"));
  EXPECT_EQ(pool->Hsm.SlotUserPin, "8642-user-pin") << "hsi yes keeps the hsm settings";
}

TEST(QavnFeaturesTest, HsiNoEmptiesTheSharedHsmRecord) {
  auto pool = FixturePool("qavn_pools.json", "qavn-hsi-no");
  ASSERT_NE(pool, nullptr);
  ASSERT_FALSE(pool->Hsm.P11Provider.empty());
  auto run = RunState(kState, PoolValues(pool, "Qavn"));
  const auto& h = pool->Hsm;
  EXPECT_TRUE(h.P11Provider.empty() && h.SlotLabel.empty() && h.SlotUserPin.empty() && h.PrivateKeyLabel.empty() &&
              h.OpenSSLEngine.empty());
  // The context's pool is the same record, so later readers see no HSM.
  EXPECT_EQ(run.ctx->Get(keys::kPool).As<device::types::DevicePool>(), pool);
  auto hsm = run.ctx->Query("$.pool.hsm");
  ASSERT_TRUE(hsm) << hsm.error().What();
  EXPECT_EQ(*hsm, nlohmann::json::object());
  auto hsi = run.ctx->Query("$.pool.features[1].value");
  ASSERT_TRUE(hsi) << hsi.error().What();
  EXPECT_EQ(*hsi, "no") << "a valid pool is lower-cased after the checks";
}

}  // namespace
}  // namespace vytrig::state
