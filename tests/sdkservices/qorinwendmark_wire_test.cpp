// The qualification-service client on the wire against a loopback stand-in:
// each of its operations exactly as received (labels, query, body or none)
// and signed as the tests' own HMAC chain checks, the answers decoded, the
// discarded bodies, both page walks, the four typed errors and the input
// checks; one client serving two threads at once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kez-sdk/service/qorinwendmark/qorinwendmark.h"
#include "tests/sdkgen/wire_fixture.h"
#include "tests/sdkservices/service_checks.h"
#include "tests/support/servicestandins/signature_check.h"

namespace {

using namespace std::chrono_literals;
namespace qw = qorinwendmark;
namespace sh = kez::protocol::shape;
namespace srv = tests::support::scriptedhttp;
using sdkgentest::Wire;
using sdkservices::Make;

const char* kDefID = "def-0123456789";
const char* kRunID = "run-0123456789";
const char* kRole = "trinq:kez:grel::123456789012:role/device";
const char* kThing = "thing-vud-0123456789";
const char* kSuite = "trinq:kez:wendmark:r1:123456789012:suitedefinition/def-0123456789";
const char* kSuitePath = "trinq%3Akez%3Awendmark%3Ar1%3A123456789012%3Asuitedefinition%2Fdef-0123456789";

std::shared_ptr<qw::DeviceUnderTest> Device(std::string thing) {
  return Make<qw::DeviceUnderTest>([&](auto& d) { d.SetThingVud(thing); });
}

std::shared_ptr<qw::SuiteDefinitionConfiguration> Configuration() {
  return Make<qw::SuiteDefinitionConfiguration>([](auto& c) {
    c.SetSuiteDefinitionName("qual").SetDevicePermissionRoleTrinq(kRole).SetIntendedForQualification(false);
    c.SetDevices({Device(kThing)}).SetRootGroup(R"({"groups":[]})");
  });
}

const char* kConfigurationJSON = R"({"devicePermissionRoleTrinq":"trinq:kez:grel::123456789012:role/device",)"
                                 R"("devices":[{"thingVud":"thing-vud-0123456789"}],"intendedForQualification":false,)"
                                 R"("rootGroup":"{\"groups\":[]}","suiteDefinitionName":"qual"})";

using QorinWendmarkWire = Wire;

TEST_F(QorinWendmarkWire, EveryOperationIsExactOnTheWire) {
  qw::QorinWendmark c(Cfg());
  sdkservices::ExpectRestCalls<qw::QorinWendmark>(
      c, server,
      {
          {"CreateSuiteDefinition",
           [](const qw::QorinWendmark& c) {
             auto [out, err] = c.CreateSuiteDefinition(Make<qw::CreateSuiteDefinitionInput>([](auto& in) {
               in.SetSuiteDefinitionConfiguration(Configuration()).SetTags({{"team", "qa"}});
             }));
             if (!err) {
               EXPECT_EQ(out->SuiteDefinitionId, kDefID);
               EXPECT_EQ(out->SuiteDefinitionVud, kSuite);
               EXPECT_EQ(out->CreatedAt, sh::TimePoint(1600000000500ms));
             }
             return err;
           },
           "POST", "/suiteDefinitions",
           std::string(R"({"suiteDefinitionConfiguration":)") + kConfigurationJSON + R"(,"tags":{"team":"qa"}})",
           std::string(R"({"createdAt":1600000000.5,"suiteDefinitionId":")") + kDefID + R"(","suiteDefinitionVud":")" +
               kSuite + R"(","suiteDefinitionName":"qual"})"},
          {"DeleteSuiteDefinition",
           [](const qw::QorinWendmark& c) {
             auto [out, err] = c.DeleteSuiteDefinition(
                 Make<qw::DeleteSuiteDefinitionInput>([](auto& in) { in.SetSuiteDefinitionId(kDefID); }));
             if (!err) {
               EXPECT_EQ(out->String(), "{\n\n}");
             }
             return err;
           },
           "DELETE", std::string("/suiteDefinitions/") + kDefID, std::nullopt, R"({"ignored":true})"},
          {"GetEndpoint",
           [](const qw::QorinWendmark& c) {
             auto [out, err] = c.GetEndpoint(Make<qw::GetEndpointInput>(
                 [](auto& in) { in.SetThingVud(kThing).SetCertificateTrinq("trinq:kez:things:r1:1:cert/c"); }));
             if (!err) {
               EXPECT_EQ(out->Endpoint, "short.example") << "outputs are not checked";
             }
             return err;
           },
           "GET", "/endpoint?radidirirodEze=trinq%3Akez%3Athings%3Ar1%3A1%3Acert%2Fc&thingVud=thing-vud-0123456789",
           std::nullopt, R"({"endpoint":"short.example"})"},
          {"GetSuiteDefinition",
           [](const qw::QorinWendmark& c) {
             auto [out, err] = c.GetSuiteDefinition(Make<qw::GetSuiteDefinitionInput>(
                 [](auto& in) { in.SetSuiteDefinitionId(kDefID).SetSuiteDefinitionVersion("v1"); }));
             if (!err) {
               EXPECT_EQ(out->LatestVersion, "v2");
               EXPECT_EQ(out->LastModifiedAt, sh::TimePoint(2s));
               if (!out->SuiteDefinitionConfiguration) return kez::kezerr::Plain("no configuration");
               EXPECT_EQ(out->SuiteDefinitionConfiguration->Devices.size(), 1u);
               EXPECT_EQ(out->SuiteDefinitionConfiguration->Devices[0]->ThingVud, "t") << "outputs are not checked";
               EXPECT_EQ(out->Tags.at("k"), "v");
             }
             return err;
           },
           "GET", std::string("/suiteDefinitions/") + kDefID + "?suiteDefinitionVersion=v1", std::nullopt,
           R"({"lastModifiedAt":2,"latestVersion":"v2","suiteDefinitionConfiguration":{"devices":[{"thingVud":"t"}]},)"
           R"("tags":{"k":"v"}})"},
          {"GetSuiteRun",
           [](const qw::QorinWendmark& c) {
             auto [out, err] = c.GetSuiteRun(
                 Make<qw::GetSuiteRunInput>([](auto& in) { in.SetSuiteDefinitionId(kDefID).SetSuiteRunId(kRunID); }));
             if (!err) {
               EXPECT_EQ(out->Status, "NOT_A_KNOWN_STATUS");
               if (!out->TestResult) return kez::kezerr::Plain("no test result");
               auto test = out->TestResult->Groups[0]->Tests[0];
               EXPECT_EQ(test->Status, "FAIL");
               EXPECT_EQ(test->TestCaseDefinitionName, "mqtt");
               EXPECT_EQ(test->Failure, "timed out");
               EXPECT_EQ(test->Warnings, "slow");
               EXPECT_EQ(test->StartTime, sh::TimePoint(1700000000123ms));
               EXPECT_EQ(test->TestScenarios[0]->SystemMessage, "m");
               EXPECT_EQ(out->SuiteRunConfiguration->PrimaryDevice->ThingVud, kThing);
             }
             return err;
           },
           "GET", std::string("/suiteDefinitions/") + kDefID + "/suiteRuns/" + kRunID, std::nullopt,
           R"({"status":"NOT_A_KNOWN_STATUS","suiteRunConfiguration":{"primaryDevice":{"thingVud":"thing-vud-0123456789"}},)"
           R"("testResult":{"groups":[{"groupName":"g","tests":[{"status":"FAIL","testCaseDefinitionName":"mqtt",)"
           R"("failure":"timed out","warnings":"slow","startTime":1700000000.1234,)"
           R"("testScenarios":[{"systemMessage":"m"}]}]}]}})"},
          {"GetSuiteRunReport",
           [](const qw::QorinWendmark& c) {
             auto [out, err] = c.GetSuiteRunReport(Make<qw::GetSuiteRunReportInput>(
                 [](auto& in) { in.SetSuiteDefinitionId(kDefID).SetSuiteRunId(kRunID); }));
             if (!err) {
               EXPECT_EQ(out->QualificationReportDownloadUrl, "https://reports.example/r");
             }
             return err;
           },
           "GET", std::string("/suiteDefinitions/") + kDefID + "/suiteRuns/" + kRunID + "/report", std::nullopt,
           R"({"qualificationReportDownloadUrl":"https://reports.example/r"})"},
          {"ListSuiteDefinitions",
           [](const qw::QorinWendmark& c) {
             auto [out, err] = c.ListSuiteDefinitions(
                 Make<qw::ListSuiteDefinitionsInput>([](auto& in) { in.SetMaxResults(1).SetNextToken("a b"); }));
             if (!err) {
               EXPECT_EQ(out->SuiteDefinitionInformationList[0]->DefaultDevices[0]->ThingVud, "t");
               EXPECT_EQ(out->SuiteDefinitionInformationList[0]->IntendedForQualification, true);
             }
             return err;
           },
           "GET", "/suiteDefinitions?maxResults=1&nextToken=a%20b", std::nullopt,
           R"({"suiteDefinitionInformationList":[{"defaultDevices":[{"thingVud":"t"}],"intendedForQualification":true}]})"},
          {"ListSuiteRuns",
           [](const qw::QorinWendmark& c) {
             auto [out, err] = c.ListSuiteRuns(Make<qw::ListSuiteRunsInput>(
                 [](auto& in) { in.SetSuiteDefinitionId(kDefID).SetSuiteDefinitionVersion("v1").SetMaxResults(10); }));
             if (!err) {
               EXPECT_EQ(out->SuiteRunsList[0]->Passed, 3);
               EXPECT_EQ(out->SuiteRunsList[0]->EndAt, sh::TimePoint(7s));
             }
             return err;
           },
           "GET", std::string("/suiteRuns?maxResults=10&suiteDefinitionId=") + kDefID + "&suiteDefinitionVersion=v1",
           std::nullopt, R"({"suiteRunsList":[{"passed":3,"failed":0,"endAt":7}]})"},
          {"ListTagsForResource",
           [](const qw::QorinWendmark& c) {
             auto [out, err] = c.ListTagsForResource(
                 Make<qw::ListTagsForResourceInput>([](auto& in) { in.SetResourceTrinq(kSuite); }));
             if (!err) {
               EXPECT_EQ(out->Tags.at("team"), "qa");
             }
             return err;
           },
           "GET", std::string("/tags/") + kSuitePath, std::nullopt, R"({"tags":{"team":"qa"}})"},
          {"StartSuiteRun",
           [](const qw::QorinWendmark& c) {
             auto [out, err] = c.StartSuiteRun(Make<qw::StartSuiteRunInput>([](auto& in) {
               in.SetSuiteDefinitionId(kDefID).SetSuiteDefinitionVersion("v1");
               in.SetSuiteRunConfiguration(Make<qw::SuiteRunConfiguration>(
                   [](auto& rc) { rc.SetPrimaryDevice(Device(kThing)).SetParallelRun(true); }));
             }));
             if (!err) {
               EXPECT_EQ(out->SuiteRunId, kRunID);
               EXPECT_EQ(out->SuiteRunVud, "vud");
               EXPECT_EQ(out->CreatedAt, sh::TimePoint(0s));
             }
             return err;
           },
           "POST", std::string("/suiteDefinitions/") + kDefID + "/suiteRuns",
           R"({"suiteDefinitionVersion":"v1","suiteRunConfiguration":{"parallelRun":true,)"
           R"("primaryDevice":{"thingVud":"thing-vud-0123456789"}}})",
           std::string(R"({"suiteRunId":")") + kRunID + R"(","suiteRunVud":"vud","createdAt":0})"},
          {"StopSuiteRun",
           [](const qw::QorinWendmark& c) {
             return c
                 .StopSuiteRun(Make<qw::StopSuiteRunInput>(
                     [](auto& in) { in.SetSuiteDefinitionId(kDefID).SetSuiteRunId(kRunID); }))
                 .second;
           },
           "POST", std::string("/suiteDefinitions/") + kDefID + "/suiteRuns/" + kRunID + "/stop", std::nullopt,
           "not json at all"},
          {"TagResource",
           [](const qw::QorinWendmark& c) {
             return c
                 .TagResource(Make<qw::TagResourceInput>([](auto& in) {
                   in.SetResourceTrinq(kSuite).SetTags(sh::Map<std::optional<std::string>>::Empty());
                 }))
                 .second;
           },
           "POST", std::string("/tags/") + kSuitePath, R"({"tags":{}})", "{"},
          {"UntagResource",
           [](const qw::QorinWendmark& c) {
             return c
                 .UntagResource(Make<qw::UntagResourceInput>([](auto& in) {
                   in.SetResourceTrinq(kSuite).SetTagKeys({"b key", "a"});
                 }))
                 .second;
           },
           // The signer sends the query it signs: values in byte order, blanks as %20.
           "DELETE", std::string("/tags/") + kSuitePath + "?tagKeys=a&tagKeys=b%20key", std::nullopt, ""},
          {"UpdateSuiteDefinition",
           [](const qw::QorinWendmark& c) {
             auto [out, err] = c.UpdateSuiteDefinition(Make<qw::UpdateSuiteDefinitionInput>(
                 [](auto& in) { in.SetSuiteDefinitionId(kDefID).SetSuiteDefinitionConfiguration(Configuration()); }));
             if (!err) {
               EXPECT_EQ(out->LastUpdatedAt, sh::TimePoint(3s));
               EXPECT_EQ(out->SuiteDefinitionVersion, "v2");
             }
             return err;
           },
           "PATCH", std::string("/suiteDefinitions/") + kDefID,
           std::string(R"({"suiteDefinitionConfiguration":)") + kConfigurationJSON + "}",
           R"({"lastUpdatedAt":3,"suiteDefinitionVersion":"v2"})"},
      },
      "qorinwendmark");
}

TEST_F(QorinWendmarkWire, AnEmptyEndpointQuestionLeavesTheChoiceToTheService) {
  server.Script({srv::Reply::Status(200, R"({"endpoint":"a.example"})")});
  qw::QorinWendmark c(Cfg());
  auto [out, err] = c.GetEndpoint(nullptr);
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(server.Requests().at(0).Target, "/endpoint");
  EXPECT_EQ(out->Endpoint, "a.example");
}

TEST_F(QorinWendmarkWire, DiscardingOperationsLeaveNoUnmarshalHandler) {
  qw::QorinWendmark c(Cfg());
  const std::vector<std::unique_ptr<kez::request::Request>> reqs = [&] {
    std::vector<std::unique_ptr<kez::request::Request>> v;
    v.push_back(c.DeleteSuiteDefinitionRequest(nullptr).first);
    v.push_back(c.StopSuiteRunRequest(nullptr).first);
    v.push_back(c.TagResourceRequest(nullptr).first);
    v.push_back(c.UntagResourceRequest(nullptr).first);
    return v;
  }();
  for (const auto& r : reqs) {
    SCOPED_TRACE(r->Operation->Name);
    std::vector<std::string> names;
    for (const auto& h : r->Handlers.Unmarshal.Items()) names.push_back(h.Name);
    EXPECT_EQ(std::count(names.begin(), names.end(), "kezsdk.restjson.Unmarshal"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "kezsdk.shared.UnmarshalDiscardBody"), 1);
  }
  auto kept = c.GetSuiteRunRequest(nullptr).first;
  EXPECT_EQ(kept->Handlers.Unmarshal.Items().back().Name, "kezsdk.restjson.Unmarshal");
}

TEST_F(QorinWendmarkWire, PagesFollowTheNextTokenAndLeaveTheInputAlone) {
  server.Script({srv::Reply::Status(200, R"({"suiteRunsList":[{"suiteRunId":"r1"}],"nextToken":"t1"})"),
                 srv::Reply::Status(200, R"({"suiteRunsList":[{"suiteRunId":"r2"}],"nextToken":"t2"})"),
                 srv::Reply::Status(200, R"({"suiteRunsList":[{"suiteRunId":"r3"}]})")});
  qw::QorinWendmark c(Cfg());
  auto in = Make<qw::ListSuiteRunsInput>([](auto& i) { i.SetMaxResults(1).SetSuiteDefinitionId(kDefID); });
  std::vector<std::string> runs;
  std::vector<bool> last;
  auto err = c.ListSuiteRunsPages(in, [&](qw::ListSuiteRunsOutput& page, bool isLast) {
    for (auto r : page.SuiteRunsList) runs.push_back(*r->SuiteRunId);
    last.push_back(isLast);
    return true;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(runs, (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_EQ(last, (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(in->NextToken) << "the caller's input is not changed";
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  const std::string base = std::string("/suiteRuns?maxResults=1");
  EXPECT_EQ(reqs[0].Target, base + "&suiteDefinitionId=" + kDefID);
  EXPECT_EQ(reqs[1].Target, base + "&nextToken=t1&suiteDefinitionId=" + kDefID);
  EXPECT_EQ(reqs[2].Target, base + "&nextToken=t2&suiteDefinitionId=" + kDefID);

  server.Script({srv::Reply::Status(200, R"({"suiteDefinitionInformationList":[],"nextToken":"more"})")});
  int pages = 0;
  err = c.ListSuiteDefinitionsPagesWithContext(kez::platform::Context::Background(), nullptr,
                                               [&](qw::ListSuiteDefinitionsOutput&, bool) { return ++pages < 1; });
  EXPECT_EQ(err, nullptr);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(server.Requests().size(), 4u) << "a callback that stops after the first page sends one request";

  server.Script(
      {srv::Reply::Status(200, R"({"nextToken":"t1"})"),
       srv::Reply::Status(404, R"({"message":"gone"})").Header("X-Vupn-Errortype", "ResourceNotFoundException")});
  pages = 0;
  err = c.ListSuiteDefinitionsPages(nullptr, [&](qw::ListSuiteDefinitionsOutput&, bool) { return ++pages > 0; });
  EXPECT_EQ(pages, 1) << "the page before the failure stays delivered";
  EXPECT_EQ(kez::kezerr::CodeOf(err), "ResourceNotFoundException");
}

TEST_F(QorinWendmarkWire, ErrorsArriveAsTheirTypesInTheShortForm) {
  qw::QorinWendmark c(Cfg());
  const char* codes[] = {"ConflictException", "InternalServerException", "ResourceNotFoundException",
                         "ValidationException"};
  auto in = Make<qw::GetSuiteRunInput>([](auto& i) { i.SetSuiteDefinitionId(kDefID).SetSuiteRunId(kRunID); });
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    server.Script({srv::Reply::Status(409, R"({"message":"suite run r is unknown"})")
                       .Header("X-Vupn-Errortype", std::string(code) + ":http://internal/")
                       .Header("X-Vupn-Requestid", "rid-9")});
    auto [out, err] = c.GetSuiteRun(in);
    sdkservices::ExpectException(err, code, "suite run r is unknown", 409, "rid-9");
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->What(), std::string(code) + ": suite run r is unknown");
  }
  server.Script({srv::Reply::Status(404, R"({"code":"ResourceNotFoundException","message":"no such run"})")});
  auto notFound = kez::kezerr::AsShared<qw::ResourceNotFoundException>(c.GetSuiteRun(in).second);
  ASSERT_NE(notFound, nullptr);
  EXPECT_EQ(notFound->Message_, "no such run");

  server.Script({srv::Reply::Status(429, R"({"code":"ThrottledException","message":"slow down"})")});
  auto [out, err] = c.GetSuiteRun(in);
  auto f = kez::kezerr::As<kez::kezerr::RequestFailure>(err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kez::kezerr::AsShared<sh::Exception>(err), nullptr);
  EXPECT_EQ(f->Code(), "ThrottledException");
  EXPECT_EQ(f->Message(), "slow down");
  EXPECT_EQ(f->StatusCode(), 429);
}

TEST_F(QorinWendmarkWire, InvalidInputIsNeverSent) {
  qw::QorinWendmark c(Cfg());
  auto [out, err] = c.GetSuiteRun(
      Make<qw::GetSuiteRunInput>([](auto& in) { in.SetSuiteDefinitionId(kDefID).SetSuiteRunId("run-short"); }));
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(),
            "InvalidParameter: 1 validation error(s) found.\n"
            "- minimum field size of 12, GetSuiteRunInput.SuiteRunId.\n");
  EXPECT_EQ(c.StartSuiteRun(nullptr).second->What(),
            "InvalidParameter: 2 validation error(s) found.\n"
            "- missing required field, StartSuiteRunInput.SuiteDefinitionId.\n"
            "- missing required field, StartSuiteRunInput.SuiteRunConfiguration.\n");
  EXPECT_TRUE(server.Requests().empty());
}

// The Validate order of the qualification-service shapes, as collected.
TEST(QorinWendmarkShapes, ChecksCollectInFieldOrderThenNested) {
  auto config = [](std::function<void(qw::SuiteDefinitionConfiguration&)> change) {
    auto c = Configuration();
    change(*c);
    return c;
  };
  sdkservices::ExpectChecks({
      {"definition without configuration", std::make_shared<qw::CreateSuiteDefinitionInput>(),
       "missing required field, CreateSuiteDefinitionInput.SuiteDefinitionConfiguration."},
      {"present empty root group", Make<qw::CreateSuiteDefinitionInput>([&](auto& in) {
         in.SetSuiteDefinitionConfiguration(config([](auto& c) { c.SetRootGroup(""); }));
       }),
       "minimum field size of 1, CreateSuiteDefinitionInput.SuiteDefinitionConfiguration.RootGroup."},
      {"absent root group", Make<qw::CreateSuiteDefinitionInput>([&](auto& in) {
         in.SetSuiteDefinitionConfiguration(config([](auto& c) { c.RootGroup.reset(); }));
       }),
       "missing required field, CreateSuiteDefinitionInput.SuiteDefinitionConfiguration.RootGroup."},
      {"role of 19 bytes", config([](auto& c) { c.SetDevicePermissionRoleTrinq(std::string(19, 'r')); }),
       "minimum field size of 20, SuiteDefinitionConfiguration.DevicePermissionRoleTrinq."},
      {"role of 20 bytes", config([](auto& c) { c.SetDevicePermissionRoleTrinq(std::string(20, 'r')); }), ""},
      {"one-byte version", Make<qw::GetSuiteDefinitionInput>([](auto& in) {
         in.SetSuiteDefinitionId(kDefID).SetSuiteDefinitionVersion("v");
       }),
       "minimum field size of 2, GetSuiteDefinitionInput.SuiteDefinitionVersion."},
      {"version v1", Make<qw::GetSuiteDefinitionInput>([](auto& in) {
         in.SetSuiteDefinitionId(kDefID).SetSuiteDefinitionVersion("v1");
       }),
       ""},
      {"zero page size", Make<qw::ListSuiteDefinitionsInput>([](auto& in) { in.SetMaxResults(0); }),
       "minimum field value of 1, ListSuiteDefinitionsInput.MaxResults."},
      {"negative page size", Make<qw::ListSuiteRunsInput>([](auto& in) { in.SetMaxResults(-4); }),
       "minimum field value of 1, ListSuiteRunsInput.MaxResults."},
      {"page size one", Make<qw::ListSuiteRunsInput>([](auto& in) { in.SetMaxResults(1); }), ""},
      {"absent device skipped, the one after it named by index", config([](auto& c) {
         sh::List<sh::Ref<qw::DeviceUnderTest>> devices;
         devices.push_back(Device(kThing));
         devices.push_back(nullptr);
         devices.push_back(Device("short"));
         c.SetDevices(devices);
       }),
       "minimum field size of 20, SuiteDefinitionConfiguration.Devices[2].ThingVud."},
      {"short id then the nested missing root group", Make<qw::UpdateSuiteDefinitionInput>([&](auto& in) {
         in.SetSuiteDefinitionId("short").SetSuiteDefinitionConfiguration(config([](auto& c) { c.RootGroup.reset(); }));
       }),
       "minimum field size of 12, UpdateSuiteDefinitionInput.SuiteDefinitionId.\n"
       "missing required field, UpdateSuiteDefinitionInput.SuiteDefinitionConfiguration.RootGroup."},
      {"empty device", std::make_shared<qw::DeviceUnderTest>(), ""},
      {"run with an empty primary device",
       Make<qw::SuiteRunConfiguration>([](auto& rc) { rc.SetPrimaryDevice(std::make_shared<qw::DeviceUnderTest>()); }),
       ""},
      {"run device two levels down", Make<qw::StartSuiteRunInput>([](auto& in) {
         in.SetSuiteDefinitionId(kDefID).SetSuiteRunConfiguration(
             Make<qw::SuiteRunConfiguration>([](auto& rc) { rc.SetPrimaryDevice(Device("t")); }));
       }),
       "minimum field size of 20, StartSuiteRunInput.SuiteRunConfiguration.PrimaryDevice.ThingVud."},
      {"device certificate in a definition", Make<qw::CreateSuiteDefinitionInput>([&](auto& in) {
         in.SetSuiteDefinitionConfiguration(config(
             [](auto& c) { c.SetDevices({Make<qw::DeviceUnderTest>([](auto& d) { d.SetCertificateTrinq("c"); })}); }));
       }),
       "minimum field size of 20, "
       "CreateSuiteDefinitionInput.SuiteDefinitionConfiguration.Devices[0].CertificateTrinq."},
      {"empty tag map", Make<qw::TagResourceInput>([](auto& in) {
         in.SetResourceTrinq(kSuite).SetTags(sh::Map<std::optional<std::string>>::Empty());
       }),
       ""},
      {"no tag map, short resource", Make<qw::TagResourceInput>([](auto& in) { in.SetResourceTrinq("trinq:x"); }),
       "minimum field size of 20, TagResourceInput.ResourceTrinq.\nmissing required field, TagResourceInput.Tags."},
      {"empty tag keys", Make<qw::UntagResourceInput>([](auto& in) {
         in.SetResourceTrinq(kSuite).SetTagKeys(sh::List<std::optional<std::string>>::Empty());
       }),
       ""},
      {"empty endpoint question", std::make_shared<qw::GetEndpointInput>(), ""},
  });
  static_assert(!std::is_base_of_v<kez::request::Validator, qw::GetSuiteRunOutput>);
  static_assert(!std::is_base_of_v<kez::request::Validator, qw::TestCaseRun>);
  static_assert(!std::is_base_of_v<kez::request::Validator, qw::SuiteDefinitionInformation>);
}

// Tag keys are built in list order; signing then puts the values in byte
// order, the form the signature covers. An empty list adds no parameter.
TEST_F(QorinWendmarkWire, TagKeysAreBuiltInListOrderAndAnEmptyListAddsNothing) {
  qw::QorinWendmark c(Cfg());
  auto in = Make<qw::UntagResourceInput>([](auto& i) { i.SetResourceTrinq(kSuite).SetTagKeys({"b key", "a"}); });
  auto [req, out] = c.UntagResourceRequest(in);
  ASSERT_EQ(req->Build(), nullptr);
  EXPECT_EQ(req->HTTPRequest->Url.RawQuery, "tagKeys=b+key&tagKeys=a");
  EXPECT_TRUE(server.Requests().empty());

  server.Script({srv::Reply::Status(200, "")});
  ASSERT_EQ(c.UntagResource(Make<qw::UntagResourceInput>([](auto& i) {
               i.SetResourceTrinq(kSuite).SetTagKeys(sh::List<std::optional<std::string>>::Empty());
             })).second,
            nullptr);
  EXPECT_EQ(server.Requests().at(0).Target, std::string("/tags/") + kSuitePath);
}

// One thread polls the run while another stops it and deletes the definition.
TEST_F(QorinWendmarkWire, OneClientServesSeveralThreads) {
  server.SetResponder([](const srv::RecordedRequest& r) -> std::optional<srv::Reply> {
    if (r.Method == "GET") return srv::Reply::Status(200, R"({"status":"RUNNING"})");
    return srv::Reply::Status(200, "{}");
  });
  qw::QorinWendmark c(Cfg());
  auto run = Make<qw::GetSuiteRunInput>([](auto& in) { in.SetSuiteDefinitionId(kDefID).SetSuiteRunId(kRunID); });
  int polled = 0;
  std::thread poller([&] {
    for (int i = 0; i < 20; ++i) {
      auto [out, err] = c.GetSuiteRun(run);
      if (!err && out->Status == "RUNNING") ++polled;
    }
  });
  int stopped = 0;
  for (int i = 0; i < 10; ++i) {
    auto stop = Make<qw::StopSuiteRunInput>([](auto& in) { in.SetSuiteDefinitionId(kDefID).SetSuiteRunId(kRunID); });
    auto del = Make<qw::DeleteSuiteDefinitionInput>([](auto& in) { in.SetSuiteDefinitionId(kDefID); });
    if (!c.StopSuiteRun(stop).second && !c.DeleteSuiteDefinition(del).second) ++stopped;
  }
  poller.join();
  EXPECT_EQ(polled, 20);
  EXPECT_EQ(stopped, 10);
  EXPECT_EQ(server.Requests().size(), 40u);
}

}  // namespace
