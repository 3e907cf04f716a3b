// vytrig run-suite with test cases that take a systems-management parameter
// as their argument: the runner reads it, signed, from a loopback stand-in
// of the service whose address the installation gives the runner's SDK
// configuration, and hands the value to the test case; a parameter the
// service does not have leaves the test case without it and the run ends in
// an execution error. The value never shows in the runner's own logs.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "tests/support/runnerinstall/installation.h"
#include "tests/support/scriptedhttp/scripted_server.h"
#include "tests/support/servicestandins/signature_check.h"

namespace vytrig::testing {
namespace {

namespace fs = std::filesystem;
namespace srv = tests::support::scriptedhttp;
using ::testing::HasSubstr;

constexpr const char* kValue = "v-7f3a91";

// Passes when its argument is the stand-in's value and says so, never
// printing the value; otherwise ends unsuccessfully without a result.
constexpr const char* kCase = R"SH(#!/bin/sh
. ../../lib/vyt.sh
id=$(basename "$PWD")
if [ "$1" = "v-7f3a91" ]; then echo "$id: got the parameter"; vyt_pass "$id"; exit 0; fi
echo "$id: no parameter"
exit 3
)SH";

class ParameterLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.WriteConfig(R"({
  "log": {"location": "../logs"},
  "configFiles": {"root": "../configs", "device": "../configs/device.json"},
  "testPath": "../tests",
  "reportPath": "../results",
  "kezRegion": "r1",
  "auth": {"method": "environment"}
})");
    inst.Write("configs/device.json",
               R"([{"id": "pool", "sku": "board", "devices": [{"id": "d1", "connectivity": {"protocol": "no-op"}}]}])");
    inst.Write(kSuite + "suite.json",
               R"({"id": "Params_1.0.0", "title": "Params", "details": "Parameter lookups", "userDataRequired": false})");
    inst.Write(kSuite + "P/group.json", R"({"id": "P", "title": "Parameters", "details": "x"})");
    fs::create_directories(inst.Root() + "/" + kSuite + "lib");
    fs::copy_file(VYT_EXAMPLE_SUITE "/lib/vyt.sh", inst.Root() + "/" + kSuite + "lib/vyt.sh");
    Case("present", "/demo/x");
    Case("missing", "/demo/missing");

    tavv.SetResponder([](const srv::RecordedRequest& r) -> std::optional<srv::Reply> {
      if (r.Body == R"({"Name":"/demo/x","WithDecryption":true})") {
        return srv::Reply::Status(200, std::string(R"({"Parameter":{"Name":"/demo/x","Type":"SecureString","Value":")") +
                                           kValue + R"(","Version":1}})");
      }
      return srv::Reply::Status(400, R"({"__type":"ParameterNotFound","message":"no such parameter"})");
    });
  }

  void Case(const std::string& id, const std::string& parameter) {
    inst.Write(kSuite + "P/" + id + "/test.json",
               R"({"id": ")" + id + R"(", "title": ")" + id + R"(", "details": "x", "execution": {"timeout": 60000,
        "mac": {"cmd": "./run.sh"}, "linux": {"cmd": "./run.sh", "args": ["{{Kez.Parameter.)" + parameter +
                   R"(}}"]}, "win": {"cmd": "run.bat"}}})");
    const std::string script = inst.Root() + "/" + kSuite + "P/" + id + "/run.sh";
    std::ofstream(script) << kCase;
    ::chmod(script.c_str(), 0755);
  }

  RunResult RunSuite() {
    return inst.Run({"run-suite", "--suite-id", "Params_1.0.0", "--pool-id", "pool"},
                    {"VYT_LOOPBACK_CLOUD_ENDPOINT=" + tavv.URL(), "KEZ_ACCESS_KEY_ID=AKID",
                     "KEZ_SECRET_ACCESS_KEY=SECRET", "KEZ_SESSION_TOKEN="});
  }

  // The text of every file under the run's logs folder.
  std::string Logs() const {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(inst.OnlyRunFolder() + "/logs")) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path());
      all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
  }

  const std::string kSuite = "tests/Params_1.0.0/suite/";
  Installation inst;
  srv::ScriptedServer tavv;
};

TEST_F(ParameterLookupTest, TestCaseGetsTheStoredValueAndAMissingOneEndsInAnExecutionError) {
  auto r = RunSuite();
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("present: got the parameter"));
  EXPECT_THAT(r.out, HasSubstr("missing: no parameter"));

  auto reqs = tavv.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  std::vector<std::string> bodies;
  for (const auto& q : reqs) {
    EXPECT_EQ(q.Method, "POST");
    EXPECT_EQ(q.Target, "/");
    EXPECT_EQ(q.Header("X-Vup-Target"), "ZorvaneTavv.GetParameter");
    auto st = tests::support::servicestandins::VerifySignature(q, {"AKID", "SECRET", "r1", "tavv"});
    EXPECT_TRUE(st) << st.error().What();
    bodies.push_back(q.Body);
  }
  EXPECT_THAT(bodies, ::testing::UnorderedElementsAre(R"({"Name":"/demo/x","WithDecryption":true})",
                                                      R"({"Name":"/demo/missing","WithDecryption":true})"));

  const std::string path = r.SummaryPath("Aggregated JUnit Report");
  ASSERT_FALSE(path.empty()) << r.out;
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(path.c_str())) << path;
  auto cases = doc.select_nodes("//testcase");
  ASSERT_EQ(cases.size(), 2u);
  for (const auto& c : cases) {
    const std::string name = c.node().attribute("name").value();
    EXPECT_EQ(c.node().child("error").empty(), name == "present") << name;
  }
  EXPECT_THAT(r.out, HasSubstr("Tests Passed: \t\t1\nTests Failed: \t\t1\n"));
  EXPECT_THAT(r.out, HasSubstr("Test Name: missing\n            Reason: execution error\n"));

  const std::string logs = Logs();
  EXPECT_THAT(logs, HasSubstr("failed to replace placeholder"));
  EXPECT_THAT(logs, HasSubstr("ParameterNotFound: no such parameter"));
  EXPECT_EQ(logs.find(kValue), std::string::npos) << "the runner never logs a parameter's value";
}

}  // namespace
}  // namespace vytrig::testing
