// The test-suite auto-update as a user meets it: vytrig run-suite on a
// throw-away installation whose Zlk suite brings the real quillon, against
// the loopback update service, which names a newer suite and serves it as a
// gzip tar built here.
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/testing/file_size_limit.h"
#include "base/testing/file_tree.h"
#include "base/testing/temp_dir.h"
#include "tests/support/runnerinstall/installation.h"
#include "tests/support/servicestandins/signature_check.h"
#include "tests/support/tarball/tarball.h"

namespace vytrig::testing {
namespace {

namespace fs = std::filesystem;
using base::testing::FileTree;
using nlohmann::json;
using tests::support::scriptedhttp::Reply;
using tests::support::tarball::Tarball;
using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<std::string> kKeys = {"KEZ_ACCESS_KEY_ID=AKIDTEST", "KEZ_SECRET_ACCESS_KEY=test-secret"};

// The one test case of a suite: says which suite ran and passes.
std::string CaseScript() {
  return "#!/bin/sh\n. ../../lib/vyt.sh\necho \"ran suite $1\"\nvyt_pass check\n";
}
std::string SuiteJson(const std::string& version) {
  return R"({"id": "Zlk_)" + version + R"(", "title": "Zlk", "details": "x", "userDataRequired": true})";
}
constexpr const char* kOrchestrator = "Order:\n  - [A]\n";
constexpr const char* kUserDataSchema =
    R"({"type": "object", "required": ["zelkosVersion"], "properties": {"zelkosVersion": {"type": "string"}}})";
constexpr const char* kGroup = R"({"id": "A", "title": "Group A", "details": "x"})";
std::string TestJson(const std::string& version) {
  return R"({"id": "check", "title": "Check", "details": "x", "execution": {"timeout": 60000,
    "mac": {"cmd": "./run.sh"}, "linux": {"cmd": "./run.sh", "args": [")" + version +
         R"("]}, "win": {"cmd": "run.bat"}}})";
}

// The templates of the running suite and of the newer one: the newer adds
// a key to each file.
json Templates(bool newer) {
  json t;
  t["Config"] = json({{"log", {{"location", ""}}}, {"configFiles", {{"root", ""}, {"device", ""}}}, {"testPath", ""},
                      {"reportPath", ""}, {"auth", {{"method", "file"}, {"credentials", {{"profile", "default"}}}}}})
                    .dump();
  t["Device"] = R"([{"id":"","sku":"","devices":[{"id":"","connectivity":{"protocol":""}}]}])";
  t["Resource"] = R"([{"id":"","features":[{"name":""}],"devices":[]}])";
  t["UserData"] = R"({"zelkosVersion":""})";
  if (newer) {
    auto config = json::parse(t["Config"].get<std::string>());
    config["kezRegion"] = "us-west-2";
    t["Config"] = config.dump();
    t["Device"] = R"([{"id":"","sku":"","name":"board name","devices":[{"id":"","connectivity":{"protocol":""}}]}])";
    t["Resource"] = R"([{"id":"","features":[{"name":"","version":"1.0"}],"devices":[]}])";
    t["UserData"] = R"({"zelkosVersion":"","sdkConfiguration":{"name":"none","version":"0"}})";
  }
  return t;
}

// An installation with the suite Zlk_1.0.0, its quillon and the user's
// four configuration files.
class ZlkInstallation {
 public:
  ZlkInstallation() {
    inst.Write("configs/device.json", R"([{"id":"pool","sku":"board","devices":[{"id":"d1","connectivity":{"protocol":"no-op"}}]}])");
    inst.Write("configs/resource.json", R"([{"id":"rp","features":[{"name":"F"}],"devices":[]}])");
    inst.Write("configs/userdata.json", R"({"zelkosVersion":"202406.00"})");
    const std::string suite = "tests/Zlk_1.0.0/suite/";
    inst.Write(suite + "suite.json", SuiteJson("1.0.0"));
    inst.Write(suite + "test_orchestrator.yaml", kOrchestrator);
    inst.Write(suite + "userdata_schema.json", kUserDataSchema);
    inst.Write(suite + "A/group.json", kGroup);
    inst.Write(suite + "A/check/test.json", TestJson("1.0.0"));
    inst.Write(suite + "A/check/run.sh", CaseScript());
    inst.Write(suite + "lib/vyt.sh", base::testing::ReadFile(VYT_EXAMPLE_SUITE "/lib/vyt.sh"));
    inst.Write(suite + "quillon", base::testing::ReadFile(QUILLON_BIN));
    ::chmod((inst.Root() + "/" + suite + "A/check/run.sh").c_str(), 0755);
    ::chmod((inst.Root() + "/" + suite + "quillon").c_str(), 0755);
  }

  // The service's answer: the newer suite 1.1.0 at the stand-in.
  std::string Answer(bool supported = true, bool critical = false) const {
    json a = {{"Success", true},
              {"LatestTestSuite",
               {{"Version", "1.1.0"}, {"DownloadUri", inst.UpdateService().BaseUri() + "/downloads/Zlk_1.1.0.tar.gz"},
                {"ConfigFiles", Templates(true)}}},
              {"CurrentTestSuite",
               {{"Version", "1.0.0"}, {"Supported", supported}, {"HasCriticalIssue", critical},
                {"ConfigFiles", Templates(false)}}}};
    return a.dump();
  }
  static std::string NewSuite(const std::string& extra = "") {
    Tarball t;
    t.Dir("Zlk_1.1.0/").Dir("Zlk_1.1.0/suite/").Dir("Zlk_1.1.0/suite/A/").Dir("Zlk_1.1.0/suite/A/check/");
    t.Dir("Zlk_1.1.0/suite/lib/");
    t.File("Zlk_1.1.0/suite/suite.json", SuiteJson("1.1.0"));
    t.File("Zlk_1.1.0/suite/test_orchestrator.yaml", kOrchestrator);
    t.File("Zlk_1.1.0/suite/userdata_schema.json", kUserDataSchema);
    t.File("Zlk_1.1.0/suite/A/group.json", kGroup);
    t.File("Zlk_1.1.0/suite/A/check/test.json", TestJson("1.1.0"));
    t.File("Zlk_1.1.0/suite/A/check/run.sh", CaseScript(), 0755);
    t.File("Zlk_1.1.0/suite/lib/vyt.sh", base::testing::ReadFile(VYT_EXAMPLE_SUITE "/lib/vyt.sh"));
    t.File("Zlk_1.1.0/suite/quillon", base::testing::ReadFile(QUILLON_BIN), 0755);
    if (!extra.empty()) t.File("Zlk_1.1.0/suite/" + extra, std::string(4 << 20, '\0'));
    return t.TarGz();
  }
  void Serve(const std::string& answer, Reply archive) const {
    inst.UpdateService().Answer("testsuite", 200, answer);
    inst.UpdateService().Answer("downloads/Zlk_1.1.0.tar.gz", std::move(archive));
  }
  RunResult RunSuite(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args{"run-suite", "--pool-id", "pool", "--userdata", "userdata.json"};
    args.insert(args.end(), extra.begin(), extra.end());
    return inst.Run(args, kKeys);
  }
  size_t Requests(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& r : inst.UpdateService().Requests()) n += r.Target.starts_with(prefix);
    return n;
  }
  json Config(const std::string& name) const {
    return json::parse(base::testing::ReadFile(inst.Root() + "/configs/" + name));
  }
  // What the installation holds where the update may write.
  std::map<std::string, std::string> Snapshot() const {
    auto tests = FileTree(inst.Root() + "/tests");
    auto configs = FileTree(inst.Root() + "/configs");
    std::map<std::string, std::string> out;
    for (auto& [k, v] : tests) out["tests/" + k] = v;
    for (auto& [k, v] : configs) out["configs/" + k] = v;
    return out;
  }

  Installation inst;
};

TEST(SuiteUpdateTest, AcceptedUpdateInstallsMigratesAndTheNextRunUsesIt) {
  ZlkInstallation z;
  z.Serve(z.Answer(), Reply::Status(200, ZlkInstallation::NewSuite()));
  auto r = z.RunSuite({"--suite-id", "Zlk_1.0.0", "-u", "y"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Using product version \"202406.00\""));
  EXPECT_THAT(r.out, HasSubstr("Updated test suite version \"Zlk_1.1.0\" is avaible"));
  EXPECT_THAT(r.out, HasSubstr("Using the forced response \"y\" set via CLI input"));
  EXPECT_THAT(r.out, HasSubstr("Using test suite \"Zlk_1.1.0\" for execution"));
  EXPECT_THAT(r.out, HasSubstr("ran suite 1.1.0"));
  EXPECT_THAT(r.out, Not(HasSubstr("ran suite 1.0.0")));

  // The query was signed and named this runner, product and suite.
  auto requests = z.inst.UpdateService().Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].Target.substr(0, requests[0].Target.find('?')), "/prod/latestvyt");
  bool queried = false;
  for (const auto& q : requests) {
    if (!q.Target.starts_with("/prod/testsuite?")) continue;
    queried = true;
    EXPECT_THAT(q.Target, HasSubstr("ProductVersion=202406.00"));
    EXPECT_THAT(q.Target, HasSubstr("TestSuiteType=Zlk&TestSuiteVersion=1.0.0"));
    EXPECT_TRUE(tests::support::servicestandins::VerifySignature(
        q, {"AKIDTEST", "test-secret", "us-east-1", "qorin-vytrig"}));
  }
  EXPECT_TRUE(queried);

  // Installed beside the old suite, the tool still executable.
  EXPECT_TRUE(fs::exists(z.inst.Root() + "/tests/Zlk_1.0.0/suite/suite.json"));
  EXPECT_NE(fs::status(z.inst.Root() + "/tests/Zlk_1.1.0/suite/quillon").permissions() & fs::perms::owner_exec,
            fs::perms::none);

  // The four files carry the user's values into the new templates.
  EXPECT_EQ(z.Config("config.json")["kezRegion"], "us-west-2");
  EXPECT_EQ(z.Config("config.json")["auth"], json({{"method", "environment"}}));
  EXPECT_EQ(z.Config("config.json")["reportPath"], "../results");
  EXPECT_EQ(z.Config("device.json"),
            json::parse(R"([{"id":"pool","sku":"board","name":"board name",
                             "devices":[{"id":"d1","connectivity":{"protocol":"no-op"}}]}])"));
  EXPECT_EQ(z.Config("resource.json"),
            json::parse(R"([{"id":"rp","features":[{"name":"F","version":"1.0"}],"devices":[]}])"));
  EXPECT_EQ(z.Config("userdata.json"),
            json::parse(R"({"zelkosVersion":"202406.00","sdkConfiguration":{"name":"none","version":"0"}})"));
  std::vector<std::string> backups;
  for (auto& e : fs::directory_iterator(z.inst.Root() + "/configs/config_backup")) backups.push_back(e.path().filename());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(backups[0].starts_with("Zlk_1.0.0_")) << backups[0];
  EXPECT_EQ(base::testing::ReadFile(z.inst.Root() + "/configs/config_backup/" + backups[0] + "/userdata.json"),
            R"({"zelkosVersion":"202406.00"})");

  // The next run picks the newest suite; nothing more to download or migrate.
  const size_t downloads = z.Requests("/prod/downloads/");
  EXPECT_EQ(downloads, 1u);
  auto next = z.RunSuite();
  ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
  EXPECT_THAT(next.out, HasSubstr("ran suite 1.1.0"));
  EXPECT_THAT(next.out, Not(HasSubstr("is avaible")));
  EXPECT_EQ(z.Requests("/prod/downloads/"), downloads);
  backups.clear();
  for (auto& e : fs::directory_iterator(z.inst.Root() + "/configs/config_backup")) backups.push_back(e.path().filename());
  EXPECT_EQ(backups.size(), 1u);

  auto status = z.inst.MetricsService().Named("test_suite_update_status");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0]["dimensions"]["isSuiteUpdated"], true);
  EXPECT_EQ(status[0]["dimensions"]["productVersion"], "202406.00");
  EXPECT_EQ(status[0]["dimensions"]["suiteLatestVersion"], "Zlk_1.1.0");
  EXPECT_EQ(status[1]["dimensions"]["isSuiteUpdated"], false);
}

TEST(SuiteUpdateTest, DeclinedUpdateRunsTheCurrentSuite) {
  ZlkInstallation z;
  z.Serve(z.Answer(false), Reply::Status(200, ZlkInstallation::NewSuite()));
  auto r = z.RunSuite({"--suite-id", "Zlk_1.0.0", "-u", "n"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("ran suite 1.0.0"));
  EXPECT_THAT(r.out, HasSubstr("qualification report will not be generated"));
  EXPECT_THAT(r.out, Not(HasSubstr("Path to Kez Qorin Vytrig Report")));
  EXPECT_EQ(z.Requests("/prod/downloads/"), 0u);
  EXPECT_FALSE(fs::exists(z.inst.Root() + "/tests/Zlk_1.1.0"));
  EXPECT_FALSE(fs::exists(z.inst.Root() + "/configs/config_backup"));
}

TEST(SuiteUpdateTest, DecliningASuiteWithCriticalIssuesStops) {
  ZlkInstallation z;
  z.Serve(z.Answer(true, true), Reply::Status(200, ZlkInstallation::NewSuite()));
  auto before = z.Snapshot();
  auto r = z.RunSuite({"--suite-id", "Zlk_1.0.0", "-u", "n"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("has critical issues, please upgrade to continue execution"));
  EXPECT_THAT(r.out, HasSubstr("we do not recommend executing the selected test suite as it has critical issues."));
  EXPECT_THAT(r.out, Not(HasSubstr("ran suite")));
  EXPECT_EQ(z.Snapshot(), before);
}

TEST(SuiteUpdateTest, FailedInstallationsLeaveTheInstallationExactlyAsItWas) {
  const std::string whole = ZlkInstallation::NewSuite("big.bin");
  struct Case {
    const char* name;
    Reply archive;
    rlim_t fileSizeLimit = RLIM_INFINITY;
  };
  const Case cases[] = {
      {"download cut short", Reply::RawBytes("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(whole.size()) +
                                             "\r\n\r\n" + whole.substr(0, whole.size() / 2))},
      {"corrupt archive", Reply::Status(200, whole.substr(0, 100) + std::string(5000, 'x'))},
      {"full disk", Reply::Status(200, whole), 1 << 20},
  };
  for (const auto& c : cases) {
    ZlkInstallation z;
    z.Serve(z.Answer(), c.archive);
    auto before = z.Snapshot();
    RunResult r;
    {
      // The limit passes on to the runner.
      base::testing::ScopedFileSizeLimit disk(c.fileSizeLimit);
      r = z.RunSuite({"--suite-id", "Zlk_1.0.0", "-u", "y"});
    }
    EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Would you like to retry (y/n)?")) << c.name;
    EXPECT_THAT(r.out, Not(HasSubstr("ran suite"))) << c.name;
    EXPECT_EQ(z.Requests("/prod/downloads/"), 2u) << c.name << ": the answer given in advance also answers the retry";
    EXPECT_EQ(z.Snapshot(), before) << c.name;
    for (const auto& [path, content] : FileTree(z.inst.TmpDir())) {
      EXPECT_FALSE(path.starts_with("vytrig-test-suite-")) << c.name << ": the download is deleted";
    }
  }
}

TEST(SuiteUpdateTest, RefusedQueriesLetTheCurrentSuiteRun) {
  struct Case {
    const char* name;
    int status;
  };
  for (const Case& c : {Case{"unknown suite", 404}, Case{"account policy", 403}}) {
    ZlkInstallation z;
    z.inst.UpdateService().Answer("testsuite", c.status, R"({"Message":"no"})");
    auto r = z.RunSuite({"--suite-id", "Zlk_1.0.0"});
    ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Unable to auto-update, connection failed. Resuming execution ...")) << c.name;
    EXPECT_THAT(r.out, HasSubstr("ran suite 1.0.0")) << c.name;
    EXPECT_EQ(z.Requests("/prod/testsuite?"), 1u) << c.name;
  }
}

TEST(SuiteUpdateTest, SuiteWithoutQuillonAsksNothing) {
  ZlkInstallation z;
  fs::remove(z.inst.Root() + "/tests/Zlk_1.0.0/suite/quillon");
  z.Serve(z.Answer(), Reply::Status(200, ZlkInstallation::NewSuite()));
  auto r = z.RunSuite({"--suite-id", "Zlk_1.0.0", "-u", "y"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("ran suite 1.0.0"));
  EXPECT_THAT(r.out, Not(HasSubstr("Failed to get version")));
  EXPECT_EQ(z.Requests("/prod/testsuite?"), 0u);
}

}  // namespace
}  // namespace vytrig::testing
