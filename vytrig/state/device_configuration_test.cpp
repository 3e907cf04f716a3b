// ValidateDeviceConfiguration over the fixture device files: the messages of
// the Zlk checks, the verdict variable, the lower-casing of a valid pool, and
// a state machine that decides on the verdict with a Choice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/state/device_state_fixture.h"
#include "vytrig/state/device_states.h"

namespace vytrig::state {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using testing::FixturePool;
using testing::RunState;
using testing::PoolValues;
using testing::TestData;

constexpr const char* kState = R"({"Type":"ValidateDeviceConfiguration","Next":"Succeed"})";
constexpr const char* kZlkFeatureList = "[Cellular, WIFI, OTA, BLE, TLS, TCP/IP, PKCS11, KeyProvisioning]";

std::string SecureElement(const std::string& file) { return TestData() + "/secure_element/" + file; }

std::vector<std::string> FeatureValues(const device::types::DevicePool& pool) {
  std::vector<std::string> out;
  for (const auto& f : pool.Features) {
    out.push_back(f.Name + "=" + f.Value);
    for (const auto& c : f.Configs) out.push_back(f.Name + "." + c.Name + "=" + c.Value);
  }
  return out;
}

std::vector<std::string> Lowered(std::vector<std::string> values) {
  for (auto& v : values) {
    auto eq = v.find('=');
    for (size_t i = eq + 1; i < v.size(); ++i) v[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(v[i])));
  }
  return values;
}

struct Case {
  const char* name;
  const char* pool;
  std::vector<std::string> messages;  // "<LEVEL> <text>", in any order
};

TEST(ValidateDeviceConfigurationTest, ZlkMessagesAndVerdict) {
  const std::string invalidFeature =
      "ERROR Invalid feature 'Memory' provided. Please remove invalid one and provide following features in "
      "device.json: " +
      std::string(kZlkFeatureList);
  const Case cases[] = {
      {"valid pool in mixed case", "zlk-valid", {}},
      {"eight entries but seven names",
       "zlk-seven-distinct",
       {"ERROR Please provide all following features in device configuration: " + std::string(kZlkFeatureList)}},
      {"a ninth feature", "zlk-memory", {invalidFeature}},
      {"capital Onboard is accepted without the file checks", "zlk-onboard-capital", {}},
      {"PKCS11 both with onboard keys",
       "zlk-both-onboard",
       {"ERROR Invalid configuration [both, onboard] provided. Please provide one of the following combinations for "
        "PKCS11 feature and KeyProvisioning feature: [both, import], [ecc, import], [ecc, onboard]"}},
      {"ecc with onboard keys and good files", "zlk-ecc-onboard", {}},
      {"no key provisioning",
       "zlk-rsa-no",
       {"ERROR Invalid configuration [rsa, no] provided. Please provide one of the following combinations for "
        "PKCS11 feature and KeyProvisioning feature: [both, import], [ecc, import], [ecc, onboard]"}},
      {"a pair the message does not list", "zlk-rsa-import", {}},
      {"secure-element files with bad content",
       "zlk-onboard-bad-files",
       {"ERROR Invalid public key ascii hex file " + SecureElement("key_130.hex") +
            " provided for device board-1 with error: ECDSA public key ascii hex is invalid",
        "ERROR Invalid device certificate file " + SecureElement("cert_none.pem") +
            " provided for device board-1 with error: device certificate is not in PEM format",
        "ERROR Invalid 'preProvisioned' in secureElementConfig provided for device 'board-1'. Please provide one of "
        "the following values in device.json: [yes, no]"}},
      {"onboard keys without files",
       "zlk-onboard-no-files",
       {"ERROR Please provide a value for either [publicKeyAsciiHexFilePath, publicDeviceCertificateFilePath] in "
        "secureElementConfig in device.json if the device only supports onboard key generation"}},
      {"key path naming a folder",
       "zlk-onboard-key-folder",
       {"ERROR Invalid 'publicKeyAsciiHexFilePath' in secureElementConfig provided for device 'board-1'. Please "
        "provide the absolute path of public key file in device.json if the device only supports onboard key "
        "generation."}},
      {"missing key file and a certificate below a plain file",
       "zlk-onboard-paths-gone",
       {"ERROR Invalid 'publicKeyAsciiHexFilePath' in secureElementConfig provided for device 'board-1'. Please "
        "provide the absolute path of public key file in device.json if the device only supports onboard key "
        "generation.",
        "ERROR Invalid 'publicDeviceCertificateFilePath' in secureElementConfig provided for device 'board-1'. Please "
        "provide the absolute path of device certificate file in device.json if the device only supports onboard key "
        "generation."}},
      {"only an end-of-certificate marker", "zlk-onboard-cert-end-only", {}},
      {"Corvel board with WiFi and BLE",
       "zlk-corvel",
       {"ERROR WiFi is not supported by Corvel. Please change Wifi feature value to 'no' in device.json and run Vyt "
        "again",
        "ERROR BLE is not supported by Corvel. Please change BLE feature value to 'no' in device.json and run Vyt "
        "again"}},
      {"OTA without its data-plane config",
       "zlk-ota-no-config",
       {"ERROR Config for feature 'OTA' is missing. Please provide one of the following values for "
        "'OTADataPlaneProtocol' in device.json: [http, mqtt]"}},
      {"first exactly named data-plane config decides",
       "zlk-ota-bad-protocol",
       {"ERROR Invalid value 'Ftp' for feature config 'OTADataPlaneProtocol'. Please provide one of the following "
        "values for 'OTADataPlaneProtocol' in device.json: [http, mqtt]"}},
      {"values outside their rules",
       "zlk-bad-values",
       {"ERROR Invalid value '' for feature 'Cellular'. Please provide one of the following values in device.json: "
        "[yes, no]",
        "ERROR Invalid value 'maybe' for feature 'TLS'. Please provide one of the following values in device.json: "
        "[yes, no]",
        "ERROR Invalid value 'Onchip' for feature 'TCP/IP'. Please provide one of the following values in "
        "device.json: [on-chip, offloaded, no]",
        "ERROR Invalid value 'dsa' for feature 'PKCS11'. Please provide one of the following values in device.json: "
        "[ecc, rsa, both, no]",
        "ERROR Invalid option 'later' for feature 'KeyProvisioning'. Please provide one of the following values in "
        "device.json: [import, onboard, both, no]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pool = FixturePool("zlk_pools.json", c.pool);
    ASSERT_NE(pool, nullptr);
    const auto before = FeatureValues(*pool);
    auto run = RunState(kState, PoolValues(pool, "Zlk"));
    EXPECT_THAT(run.Messages(), UnorderedElementsAreArray(c.messages));
    ASSERT_EQ(run.results.size(), 2u) << "the state goes on to its Next, whatever it found";
    EXPECT_EQ(run.results[0].Error, "");
    EXPECT_EQ(run.results[1].TaskId, "Succeed");
    if (c.messages.empty()) {
      EXPECT_EQ(run.Var(keys::kHasValidationErrors), std::nullopt) << "never set to false";
      EXPECT_EQ(FeatureValues(*pool), Lowered(before));
    } else {
      EXPECT_EQ(run.Var(keys::kHasValidationErrors), true);
      EXPECT_EQ(FeatureValues(*pool), before) << "an invalid pool keeps its values as written";
    }
  }
}

TEST(ValidateDeviceConfigurationTest, ValidPoolIsLowerCasedWhereTestRunsReadIt) {
  auto pool = FixturePool("zlk_pools.json", "zlk-valid");
  ASSERT_NE(pool, nullptr);
  auto run = RunState(kState, PoolValues(pool, "Zlk"));
  ASSERT_THAT(run.Messages(), IsEmpty());
  const auto& ota = pool->Features[2];
  EXPECT_EQ(ota.Name, "OTA");
  EXPECT_EQ(ota.Value, "yes");
  EXPECT_EQ(ota.Version, "V2") << "versions stay as written";
  ASSERT_EQ(ota.Configs.size(), 1u);
  EXPECT_EQ(ota.Configs[0].Name, "OTADataPlaneProtocol") << "config names stay as written";
  EXPECT_EQ(ota.Configs[0].Value, "mqtt");
  EXPECT_EQ(pool->Features[5].Name, "TCP/IP");
  // The context holds the same record, so its queries see the new values.
  auto value = run.ctx->Query("$.pool.features[7].value");
  ASSERT_TRUE(value) << value.error().What();
  EXPECT_EQ(*value, "import");
}

TEST(ValidateDeviceConfigurationTest, OtherSuites) {
  // Qavn2 has no tests: every value and config value is lower-cased, repeated
  // names included.
  auto pool = FixturePool("zlk_pools.json", "zlk-seven-distinct");
  ASSERT_NE(pool, nullptr);
  const auto before = FeatureValues(*pool);
  auto run = RunState(kState, PoolValues(pool, "Qavn2"));
  EXPECT_THAT(run.Messages(), IsEmpty());
  EXPECT_EQ(FeatureValues(*pool), Lowered(before));
  EXPECT_EQ(run.Var(keys::kHasValidationErrors), std::nullopt);

  // Any other suite ends the machine after its message and touches nothing.
  for (const char* id : {"Zelkos", "zlk", ""}) {
    SCOPED_TRACE(id);
    auto untouched = FixturePool("zlk_pools.json", "zlk-valid");
    ASSERT_NE(untouched, nullptr);
    const auto written = FeatureValues(*untouched);
    auto other = RunState(kState, PoolValues(untouched, id));
    EXPECT_THAT(other.Messages(),
                ElementsAre("ERROR Unsupported suite " + std::string(id) +
                            " encountered in ValidateDeviceConfiguration: this state can only be used by Vyt for "
                            "Thornmoss or Vyt for Zelkos."));
    ASSERT_EQ(other.results.size(), 1u);
    EXPECT_TRUE(other.results[0].End);
    EXPECT_EQ(other.results[0].Next, "");
    EXPECT_EQ(other.results[0].Error, "");
    EXPECT_EQ(FeatureValues(*untouched), written);
    EXPECT_EQ(other.Var(keys::kHasValidationErrors), std::nullopt);
  }
}

TEST(ValidateDeviceConfigurationTest, ContextWithoutPoolIsAValidationError) {
  RunValues v = PoolValues(nullptr, "Zlk");
  auto run = RunState(kState, v);
  EXPECT_THAT(run.Messages(), ElementsAre("ERROR the state machine's context holds no pool"));
  EXPECT_EQ(run.Var(keys::kHasValidationErrors), true);
}

TEST(ValidateDeviceConfigurationTest, DefinitionKeys) {
  ValidateDeviceConfigurationBuilder b;
  auto s = b.FromJson(R"({"type":"ValidateDeviceConfiguration","end":true,"next":"Later","Catch":[]})", nullptr);
  ASSERT_TRUE(s) << s.error().What();
  const auto& state = dynamic_cast<const ValidateDeviceConfiguration&>(**s);
  EXPECT_EQ(state.Type, "ValidateDeviceConfiguration");
  EXPECT_TRUE(state.End);
  EXPECT_THAT(state.PossibleNextStates(), ElementsAre("Later"));
  EXPECT_FALSE(b.FromJson(R"({"Type":"ValidateDeviceConfiguration","End":"yes"})", nullptr));
  EXPECT_FALSE(b.FromJson("[", nullptr));
}

// The way a suite uses the state: check the pool, then let a Choice on the
// verdict pick the way on. An unset verdict counts as false.
constexpr const char* kChoiceMachine = R"({
  "Comment": "device check",
  "StartAt": "CheckDevices",
  "States": {
    "CheckDevices": {"Type": "ValidateDeviceConfiguration", "Next": "Decide"},
    "Decide": {"Type": "Choice", "Default": "Run", "FallthroughOnError": true,
               "Choices": [{"Expression": "{{$.hasValidationErrors}} == true", "Next": "Refuse"}]},
    "Refuse": {"Type": "LogMessage", "Level": "error", "Message": "device configuration refused", "Next": "Fail"},
    "Run": {"Type": "LogMessage", "Level": "info", "Message": "device configuration accepted", "Next": "Succeed"},
    "Succeed": {"Type": "Succeed"},
    "Fail": {"Type": "Fail"}
  }
})";

TEST(ValidateDeviceConfigurationTest, ChoiceOnTheVerdict) {
  auto schema = validation::ValidateJSONStateMachine(kChoiceMachine);
  ASSERT_TRUE(schema) << "a machine a suite may carry: " << schema.error().What();
  {
    auto pool = FixturePool("zlk_pools.json", "zlk-valid");
    ASSERT_NE(pool, nullptr);
    auto run = testing::RunMachine(kChoiceMachine, PoolValues(pool, "Zlk"));
    EXPECT_THAT(workflow::testing::Path(run.results), ElementsAre("CheckDevices", "Decide", "Run", "Succeed"));
    // The unset verdict is a failed query, which the Choice notes and passes over.
    EXPECT_THAT(run.Messages(),
                ElementsAre("DEBUG invalid jsonpath query choice state: [{{$.hasValidationErrors}} "
                            "$.hasValidationErrors]",
                            "INFO device configuration accepted"));
  }
  {
    auto pool = FixturePool("zlk_pools.json", "zlk-corvel");
    ASSERT_NE(pool, nullptr);
    auto run = testing::RunMachine(kChoiceMachine, PoolValues(pool, "Zlk"));
    EXPECT_THAT(workflow::testing::Path(run.results), ElementsAre("CheckDevices", "Decide", "Refuse", "Fail"));
    EXPECT_EQ(run.Messages().size(), 3u);
    EXPECT_EQ(run.Messages().back(), "ERROR device configuration refused");
    EXPECT_TRUE(workflow::EndedInFailure(run.results));
  }
}

}  // namespace
}  // namespace vytrig::state
