#include "base/testing/temp_dir.h"
#include "vytrig/validation/validation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace vytrig::validation {
namespace {

using Check = std::function<base::Status(std::string_view)>;

struct Case {
  const char* name;
  Check check;
  std::string doc;
  std::vector<std::string> want;  // parts of the error text; empty: passes
};

class DefinitionFile : public ::testing::TestWithParam<Case> {};

TEST_P(DefinitionFile, PassesOrFailsWithTheseTexts) {
  const auto& c = GetParam();
  auto r = c.check(c.doc);
  if (c.want.empty()) {
    EXPECT_TRUE(r) << r.error().What();
    return;
  }
  ASSERT_FALSE(r);
  for (const auto& part : c.want) EXPECT_NE(r.error().What().find(part), std::string::npos) << r.error().What();
}

const std::string kConfigHead =
    R"({"configFiles":{"device":"d.json"},"log":{"location":"logs"},"testPath":"../tests","reportPath":"../results",)";
const std::string kLinux = R"({"cmd":"run"})";
const std::string kExecution = R"("execution":{"timeout":1000,"mac":{"cmd":"m"},"linux":{"cmd":"l","args":["a"]},"win":{"cmd":"w"}})";
const std::string kTestHead = R"({"id":"t1","title":"T","details":"D",)";
const std::string kStates = R"("Succeed":{"Type":"Succeed"},"Fail":{"Type":"Fail"})";
const std::string kSsh = R"({"protocol":"ssh","ip":"10.0.0.2","port":22,"auth":{"method":"pki","credentials":{"user":"u","privKeyPath":"/k"}}})";
std::string Pool(const std::string& devices) { return R"([{"id":"p","sku":"s","devices":)" + devices + "}]"; }

INSTANTIATE_TEST_SUITE_P(
    Cases, DefinitionFile,
    ::testing::Values(
        Case{"config_environment", ValidateConfig, kConfigHead + R"("auth":{"method":"environment"}})", {}},
        Case{"config_file_with_profile", ValidateConfig, kConfigHead + R"("auth":{"method":"file","credentials":{"profile":"default"}}})", {}},
        Case{"config_file_without_credentials", ValidateConfig, kConfigHead + R"("auth":{"method":"file"}})",
             {"2 - The document is not compatible with schema. \n see errors : \n- auth: Does not match a valid configuration format\n"}},
        Case{"config_token_method", ValidateConfig, kConfigHead + R"("auth":{"method":"token"}})", {"auth: Does not match a valid configuration format"}},
        Case{"config_missing_test_path", ValidateConfig, R"({"configFiles":{"device":"d"},"log":{"location":"l"},"reportPath":"r","auth":{"method":"environment"}})", {"- (root): testPath is required\n"}},
        Case{"config_empty_region", ValidateConfig, kConfigHead + R"("kezRegion":"","auth":{"method":"environment"}})", {"kezRegion: String length must be greater than or equal to 1"}},
        Case{"config_not_json_is_syntax_error", ValidateConfig, "{\n\"log\": }\n", {"cannot parse json due to a syntax error at line 2, character 7"}},

        Case{"suite_minimal", ValidateSuite, R"({"id":"demo_1.0.0","title":"T","details":"D","userDataRequired":false})", {}},
        Case{"suite_without_user_data_required", ValidateSuite, R"({"id":"demo_1.0.0","title":"T","details":"D"})", {"2 - ", "(root): userDataRequired is required"}},
        Case{"suite_without_title", ValidateSuite, R"({"id":"demo_1.0.0","details":"D","userDataRequired":true})", {"(root): title is required"}},
        Case{"suite_duplicate_secrets", ValidateSuite, R"({"id":"a_1","title":"T","details":"D","userDataRequired":false,"secrets":["$.a","$.a"]})", {"secrets: array items[0,1] must be unique"}},
        Case{"suite_resource_without_package", ValidateSuite, R"({"id":"a_1","title":"T","details":"D","userDataRequired":false,"resources":[{"title":"r","version":"1","package":[]}]})", {"resources.0.package: Array must have at least 1 items"}},
        Case{"suite_syntax_error", ValidateSuite, R"({"id": "a_1",})", {"cannot parse json due to a syntax error at line 1"}},

        Case{"group_minimal", ValidateGroup, R"({"id":"g","title":"T","details":"D"})", {}},
        Case{"group_without_details", ValidateGroup, R"({"id":"g","title":"T"})", {"(root): details is required"}},
        Case{"group_empty_log", ValidateGroup, R"({"id":"g","title":"T","details":"D","log":""})", {"log: String length must be greater than or equal to 1"}},

        Case{"test_minimal", ValidateTestCase, kTestHead + kExecution + "}", {}},
        Case{"test_fractional_timeout_passes_schema", ValidateTestCase, kTestHead + R"("execution":{"timeout":2.5,"mac":{"cmd":"m"},"linux":{"cmd":"l"},"win":{"cmd":"w"}}})", {}},
        Case{"test_without_win", ValidateTestCase, kTestHead + R"("execution":{"timeout":1,"mac":{"cmd":"m"},"linux":{"cmd":"l"}}})", {"execution: win is required"}},
        Case{"test_empty_cmd", ValidateTestCase, kTestHead + R"("execution":{"timeout":1,"mac":{"cmd":""},"linux":{"cmd":"l"},"win":{"cmd":"w"}}})", {"execution.mac.cmd: String length must be greater than or equal to 1"}},
        Case{"test_resource_name_with_colon", ValidateTestCase, kTestHead + kExecution + R"(,"requiredResources":[{"name":"a:b"}]})", {"requiredResources.0.name: Does not match pattern '^[^:]+$'"}},
        Case{"test_require_dut_not_boolean", ValidateTestCase, kTestHead + kExecution + R"(,"requireDUT":"no"})", {"requireDUT: Invalid type. Expected: boolean, given: string"}},

        Case{"state_machine_minimal", ValidateJSONStateMachine, R"({"Comment":"c","StartAt":"Run","States":{"Run":{"Type":"RunTask","Next":"Succeed","TestGroup":"g"},)" + kStates + "}}", {}},
        Case{"state_machine_parallel_branches", ValidateJSONStateMachine, R"({"Comment":"c","StartAt":"P","States":{"P":{"Type":"Parallel","Next":"Succeed","Branches":[{"Comment":"b","StartAt":"Succeed","States":{)" + kStates + "}}]}," + kStates + "}}", {}},
        Case{"state_machine_map_state", ValidateJSONStateMachine, R"({"Comment":"c","StartAt":"M","States":{"M":{"Type":"Map","Next":"Succeed"},)" + kStates + "}}", {"States.M: Does not match a valid configuration format"}},
        Case{"state_machine_end_key", ValidateJSONStateMachine, R"({"Comment":"c","StartAt":"R","States":{"R":{"Type":"Report","Next":"Succeed","End":true},)" + kStates + "}}", {"States.R: Does not match a valid configuration format"}},
        Case{"state_machine_without_fail", ValidateJSONStateMachine, R"({"Comment":"c","StartAt":"Succeed","States":{"Succeed":{"Type":"Succeed"}}})", {"States: Fail is required"}},
        Case{"state_machine_extra_top_key", ValidateJSONStateMachine, R"({"Comment":"c","StartAt":"Succeed","Version":"1","States":{)" + kStates + "}}", {"(root): Additional property Version is not allowed"}},

        Case{"device_one_ssh_device", ValidateDevice, Pool("[{\"id\":\"d\",\"connectivity\":" + kSsh + "}]"), {}},
        Case{"device_two_devices", ValidateDevice, Pool(R"([{"id":"a","connectivity":{"protocol":"no-op"}},{"id":"b","connectivity":{"protocol":"no-op"}}])"), {"0.devices: Array must have at most 1 items"}},
        Case{"device_no_device", ValidateDevice, Pool("[]"), {"0.devices: Array must have at least 1 items"}},
        Case{"device_bad_ip", ValidateDevice, Pool(R"([{"id":"d","connectivity":{"protocol":"ssh","ip":"300.1.1.1","auth":{"method":"pki","credentials":{"user":"u","privKeyPath":"/k"}}}}])"), {"0.devices.0.connectivity: Does not match a valid configuration format"}},
        Case{"device_ipv6", ValidateDevice, Pool(R"([{"id":"d","connectivity":{"protocol":"ssh","ip":"fe80::2","auth":{"method":"password","credentials":{"user":"u","password":""}}}}])"), {}},
        Case{"device_port_out_of_range", ValidateDevice, Pool(R"([{"id":"d","connectivity":{"protocol":"ssh","ip":"10.0.0.1","port":70000,"auth":{"method":"pki","credentials":{"user":"u","privKeyPath":"/k"}}}}])"), {"Does not match a valid configuration format"}},
        Case{"device_docker", ValidateDevice, Pool(R"([{"id":"d","connectivity":{"protocol":"docker","containerId":"c1"}}])"), {}},

        Case{"resource_pool", ValidateGlobalResource, R"([{"id":"r","features":[{"name":"f","jobSlots":2}],"devices":[{"id":"d","connectivity":{"protocol":"uart","serialPort":"/dev/ttyUSB0"}}]}])", {}},
        Case{"resource_no_op_refused", ValidateGlobalResource, R"([{"id":"r","features":[],"devices":[{"id":"d","connectivity":{"protocol":"no-op"}}]}])", {"0.devices.0.connectivity: Does not match a valid configuration format"}},
        Case{"resource_without_features", ValidateGlobalResource, R"([{"id":"r","devices":[]}])", {"0: features is required"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vytrig::validation

namespace vytrig::validation {
namespace {

std::string ReadFixture(const std::string& rel) {
  return base::testing::ReadFile(std::string(VYT_INSTALL_FIXTURE) + "/" + rel);
}

// The shared fixture installation stays valid for the commands that use it.
TEST(FixtureInstallation, ConfigurationFilesPass) {
  auto config = ReadFixture("configs/config.json");
  ASSERT_FALSE(config.empty());
  EXPECT_TRUE(ValidateConfig(config));
  EXPECT_TRUE(ValidateDevice(ReadFixture("configs/device.json")));
}

TEST(ValidateAndParse, HandsBackTheCheckedDocument) {
  auto doc = ValidateAndParse(Kind::Group, R"({"id":"g","title":"T","details":"D"})");
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)["id"], "g");
  auto bad = ValidateAndParse(Kind::Group, R"({"id":"g"})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().What(), ValidateGroup(R"({"id":"g"})").error().What());
}

}  // namespace
}  // namespace vytrig::validation
