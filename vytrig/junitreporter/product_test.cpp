#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/testing/temp_dir.h"
#include "base/xmlwriter/xml_writer.h"
#include "vytrig/junitreporter/reporter.h"

namespace vytrig::junitreporter {
namespace {

namespace fs = std::filesystem;

class Recorder : public types::MetricClient {
 public:
  void CollectMetric(const types::Metric& m) override { metrics.push_back(m); }
  void AddDimension(const std::string& n, const std::string& v) override { dims.emplace_back(n, v); }
  bool IsAPIAccessible() override { return true; }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& m : metrics) out.push_back(m.Name);
    return out;
  }
  std::vector<types::Metric> metrics;
  std::vector<std::pair<std::string, std::string>> dims;
};

std::shared_ptr<Reporter> New(std::shared_ptr<Recorder> rec) {
  ReportInput in;
  in.Suite = {"S", "Title", "1.0", "", false};
  ReporterOptions o;
  o.Logger = std::make_shared<logger::Logger>("t", std::make_shared<logger::MemorySink>(), logger::Level::Debug);
  return NewReporter(in, rec, o);
}

struct Call {
  std::string name, value;
  bool supported, required, tested;
};

TEST(ProductFeatureTest, Sequences) {
  struct Case {
    const char* name;
    std::vector<Call> calls;
    std::string wantValue;
    std::string wantType;
    std::vector<std::string> wantMetrics;
  };
  const Case cases[] = {
      {"new supported value", {{"ota", "1.0", true, true, true}}, "1.0", "required",
       {"product_feature_status", "product_feature_with_value_status"}},
      {"value extended", {{"ota", "1.0", true, true, false}, {"ota", "2.0", true, true, true}}, "1.0,2.0", "required",
       {"product_feature_with_value_status"}},
      {"unsupported then supported without value", {{"f", "", false, false, false}, {"f", "", true, false, false}}, "",
       "optional", {}},
      {"unsupported twice", {{"f", "x", false, false, true}, {"f", "x", false, false, true}}, "not-supported", "optional",
       {"product_feature_status"}},
      {"supported without value", {{"f", "", true, false, true}}, "supported", "optional", {"product_feature_status"}},
      {"not tested sends nothing", {{"f", "v", true, true, false}}, "v", "required", {}},
  };
  for (const auto& c : cases) {
    auto rec = std::make_shared<Recorder>();
    auto r = New(rec);
    for (const auto& call : c.calls) r->AddProductFeature(call.name, call.value, call.supported, call.required, call.tested);
    auto features = r->GetProductFeatures();
    ASSERT_TRUE(features) << c.name;
    ASSERT_EQ(features->Feature.size(), 1u) << c.name;
    EXPECT_EQ(features->Feature[0].Value, c.wantValue) << c.name;
    EXPECT_EQ(features->Feature[0].Type, c.wantType) << c.name;
    EXPECT_EQ(rec->Names(), c.wantMetrics) << c.name;
  }
  auto rec = std::make_shared<Recorder>();
  auto r = New(rec);
  r->AddProductFeature("  \t ", "v", true, true, true);
  EXPECT_FALSE(r->GetProductFeatures());
  EXPECT_TRUE(rec->metrics.empty());

  r->AddProductFeature("ota", "1.0", true, true, true);
  const auto& m = rec->metrics.back();
  EXPECT_EQ(m.Dimensions.dump(),
            R"({"suiteVersion":"1.0","suiteId":"S","featureName":"ota","featureValue":"1.0","isSupported":true,"isRequired":true})");
}

TEST(ProductFeatureTest, SuiteRunStatus) {
  struct Case {
    const char* name;
    std::vector<Call> calls;
    const char* want;  // nullptr: no metric
  };
  const Case cases[] = {
      {"no features", {}, nullptr},
      {"required not supported", {{"a", "", false, true, false}}, "fail"},
      {"required with own value", {{"a", "v", true, true, false}}, "fail"},
      {"required supported and optional unsupported", {{"a", "", true, true, false}, {"b", "", false, false, false}}, "pass"},
  };
  for (const auto& c : cases) {
    auto rec = std::make_shared<Recorder>();
    auto r = New(rec);
    for (const auto& call : c.calls) r->AddProductFeature(call.name, call.value, call.supported, call.required, call.tested);
    // The qualification report sends the status first; its other failures do not matter here.
    (void)r->CreateTullReport(types::Config{"/nonexistent-report-root", {}});
    const types::Metric* status = nullptr;
    for (const auto& m : rec->metrics)
      if (m.Name == "full_suite_run_status") status = &m;
    if (!c.want) {
      EXPECT_EQ(status, nullptr) << c.name;
    } else {
      ASSERT_NE(status, nullptr) << c.name;
      EXPECT_EQ(status->Dimensions["suiteExecutionStatus"], c.want) << c.name;
    }
  }
}

TEST(ProductXmlTest, OptionalElements) {
  Product p;
  p.Name = "Zelkos";
  EXPECT_EQ(base::xmlwriter::Write(ToXml(p)), "<kezproduct>\n\t<name>Zelkos</name>\n\t<version></version>\n</kezproduct>");
  p.Version = "1";
  p.SDK = SDKInfo{"n", "v"};
  p.ProductFeatures = ProductFeatures{{{"a", "", "optional"}}};
  p.Vorl = false;
  p.LatestVytVersion = "9";
  p.DownloadUrl = "u";
  EXPECT_EQ(base::xmlwriter::Write(ToXml(p)),
            "<kezproduct>\n\t<name>Zelkos</name>\n\t<version>1</version>\n\t<sdk>\n\t\t<name>n</name>\n\t\t<version>v</version>\n"
            "\t</sdk>\n\t<features>\n\t\t<feature name=\"a\" value=\"\" type=\"optional\"></feature>\n\t</features>\n"
            "\t<vorl>false</vorl>\n\t<LatestVytVersion>9</LatestVytVersion>\n\t<DownloadUrl>u</DownloadUrl>\n</kezproduct>");
}

TEST(ProductVersionFileTest, FirstFileWithAVersionWins) {
  base::testing::TempDir tmp;
  const std::string& root = tmp.Path();
  struct Run {
    const char* dir;
    const char* file;  // nullptr: no file
  };
  const Run runs[] = {
      {"r1", nullptr},
      {"r2", R"({"version": 7})"},                // wrong kind: unusable
      {"r3", R"({"version": "", "latest_vyt_version": "5.0.0"})"},  // empty version: read on
      {"r4", R"({"version": "2.0"})"},
      {"r5", R"({"version": "3.0", "download_url": "later"})"},
  };
  auto rec = std::make_shared<Recorder>();
  auto r = New(rec);
  for (const auto& run : runs) {
    fs::create_directories(root + "/" + run.dir);
    if (run.file) std::ofstream(root + "/" + run.dir + "/product_version.json") << run.file;
    types::Testrun t;
    t.TestCase = {run.dir, "S", "G", false};
    t.TestArtifactsPath = root + "/" + run.dir;
    types::JUnitTestCaseResult c;
    c.Name = run.dir;
    ASSERT_TRUE(r->AddJUnitTestResult(c, t));
  }
  auto p = r->GetProduct();
  EXPECT_EQ(p.Version, "2.0");
  EXPECT_EQ(p.LatestVytVersion, "5.0.0");
  EXPECT_EQ(p.DownloadUrl, "");
  int statusMetrics = 0;
  for (const auto& m : rec->metrics) statusMetrics += m.Name == "product_status";
  EXPECT_EQ(statusMetrics, 2);  // r3 (empty version) and r4
}

}  // namespace
}  // namespace vytrig::junitreporter
