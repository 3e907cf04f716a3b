#include "vytrig/junitreporter/tull_report.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "base/testing/temp_dir.h"
#include "build_settings.h"
#include "vytrig/junitreporter/reporter.h"
#include "vytrig/vytutils/folder_checksum.h"

namespace vytrig::junitreporter {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kTestdata = fs::path(VYT_TEST_SOURCE_DIR) / "testdata";

using base::testing::ReadFile;

// Written apart from the signer: decrypts the signature with the test key
// and compares it with the SHA-256 of the text with the signature emptied.
bool VerifySignature(const std::string& report, const std::string& keyHex) {
  const std::string open = "<signature>", close = "</signature>";
  auto a = report.find(open), b = report.find(close);
  if (a == std::string::npos || b == std::string::npos || b < a) return false;
  const std::string sigHex = report.substr(a + open.size(), b - a - open.size());
  const std::string emptied = report.substr(0, a + open.size()) + report.substr(b);
  if (sigHex.size() != 128) return false;
  auto unhex = [](const std::string& h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
  };
  const std::string sig = unhex(sigHex), key = unhex(keyHex);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(sig.data()));
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  unsigned char plain[64];
  int n1 = 0, n2 = 0;
  EVP_DecryptUpdate(ctx, plain, &n1, reinterpret_cast<const unsigned char*>(sig.data()) + 16, 48);
  EVP_DecryptFinal_ex(ctx, plain + n1, &n2);
  EVP_CIPHER_CTX_free(ctx);
  if (n1 + n2 != 48) return false;
  for (int i = 32; i < 48; ++i)
    if (plain[i] != 16) return false;
  unsigned char digest[32];
  unsigned int len = 0;
  EVP_Digest(emptied.data(), emptied.size(), digest, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(plain), 32) == std::string(reinterpret_cast<char*>(digest), 32);
}

class MetricsSink : public types::MetricClient {
 public:
  void CollectMetric(const types::Metric& m) override { metrics.push_back(m); }
  void AddDimension(const std::string&, const std::string&) override {}
  bool IsAPIAccessible() override { return true; }
  std::vector<types::Metric> metrics;
};

class TullReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.Path();
    sink_ = std::make_shared<logger::MemorySink>();
    opts_.Logger = std::make_shared<logger::Logger>("test", sink_, logger::Level::Debug, logger::Format::Clean);
    opts_.StandardLog = [this](const std::string& line) { stdLog_ += line + "\n"; };
  }
  ReportInput Input(const std::string& suiteId, const std::string& title = "Product") {
    ReportInput in;
    in.ExecutionId = "exec-9";
    in.ExecTimestamp = "20260101T000000";
    in.Suite = {suiteId, title, "1.4.0", (kTestdata / "suite").string(), false};
    in.ReportPath = root_;
    in.DevicePool = types::DevicePool{"pool-a", "SKU-1", {{"ota", "yes", "1.0", ""}}, {{"d1", "uart", "Linux"}}};
    in.QualificationRun = true;
    return in;
  }
  std::string Write(const ReportInput& in, std::shared_ptr<types::MetricClient> metrics = nullptr) {
    auto r = NewReporter(in, std::move(metrics), opts_);
    types::Testrun run;
    run.TestCase = {"t1", in.Suite.Id, "G", false};
    run.TestArtifactsPath = root_ + "/none";
    run.StartTime = types::Clock::now();
    EXPECT_TRUE(r->AddJUnitTestResult(types::JUnitTestCaseResult{.TestId = {}, .ClassName = "c", .Name = "t1",
                                                                  .FailureMessage = {}, .Skipped = {}, .Error = {},
                                                                  .SystemOut = {}, .SystemErr = {}, .Time = 0},
                                      run));
    EXPECT_TRUE(r->CreateJunitSuiteResultXml());  // makes the report folder, as at the end of a run
    auto s = r->CreateTullReport(types::Config{root_, {"3", "1", "0"}});
    lastError_ = s ? "" : s.error().What();
    if (!s) return "";
    return ReadFile(root_ + "/20260101T000000/kezqorinvytrig_report.xml");
  }

  base::testing::TempDir tmp_;
  std::string root_;
  std::shared_ptr<logger::MemorySink> sink_;
  ReporterOptions opts_;
  std::string stdLog_;
  std::string lastError_;
};

TEST_F(TullReportTest, SignedReportVerifiesAndAnyChangeBreaksIt) {
  auto metrics = std::make_shared<MetricsSink>();
  const std::string report = Write(Input("Qavn2"), metrics);
  ASSERT_FALSE(report.empty()) << lastError_;
  EXPECT_TRUE(VerifySignature(report, build_settings::kReportIntegrityKey));
  for (size_t at : {size_t{0}, report.find("<testsuites"), report.size() - 1}) {
    std::string changed = report;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_FALSE(VerifySignature(changed, build_settings::kReportIntegrityKey)) << "byte " << at;
  }
  // A fresh vector every time: the same content signs differently.
  const std::string again = Write(Input("Qavn2"));
  EXPECT_NE(again.substr(again.find("<signature>"), 140), report.substr(report.find("<signature>"), 140));

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(report.c_str()));
  auto root = doc.child("tullreport");
  EXPECT_EQ(std::string(root.first_child().name()), "kezqorinvytrigversion");
  EXPECT_EQ(std::string(root.child_value("kezqorinvytrigversion")), "3.1.0");
  EXPECT_EQ(std::string(root.child_value("testsuiteversion")), "1.4.0");
  EXPECT_EQ(std::string(root.child_value("keyname")), build_settings::kReportIntegrityKeyId);
  EXPECT_EQ(std::string(root.child("session").child_value("testsession")), "exec-9");
  auto q = root.child("qualificationsuite");
  EXPECT_EQ(std::string(q.child_value("checksumkeyname")), "Qavn2_linux_1.4.0");
  EXPECT_EQ(std::string(q.child_value("checksum")), vytutils::CalculateFolderChecksum((kTestdata / "suite").string())->Checksum);
  auto dev = root.child("device");
  EXPECT_EQ(std::string(dev.child_value("sku")), "SKU-1");
  EXPECT_EQ(std::string(dev.child_value("name")), "pool-a");
  EXPECT_EQ(std::string(dev.child_value("executionMethod")), "uart");
  auto f = dev.child("features").first_child();
  EXPECT_EQ(std::string(f.attribute("version").value()), "1.0");
  EXPECT_FALSE(f.attribute("firmwareversion"));
  EXPECT_EQ(std::string(f.next_sibling().attribute("name").value()), "platform.operatingSystem");
  EXPECT_EQ(std::string(f.next_sibling().attribute("value").value()), "Linux");
  EXPECT_EQ(std::string(root.child("devenvironment").child("os").attribute("name").value()), "linux");
  EXPECT_FALSE(root.child("devenvironment").child("buildtool"));
  EXPECT_EQ(root.child("report").child("testsuites").attribute("tests").as_int(), 1);
  EXPECT_FALSE(root.child("kezproduct").child("vorl"));

  int checksumMetrics = 0;
  for (const auto& m : metrics->metrics)
    if (m.Name == "testsuite_checksum_generation") {
      ++checksumMetrics;
      EXPECT_EQ(m.Dimensions["isSuccess"], true);
    }
  EXPECT_EQ(checksumMetrics, 1);
}

TEST_F(TullReportTest, ChecksumFailureIsRecordedAndTheReportStillWritten) {
  auto in = Input("Qavn2");
  in.Suite.AbsPath = root_ + "/no-such-suite";
  auto metrics = std::make_shared<MetricsSink>();
  const std::string report = Write(in, metrics);
  ASSERT_FALSE(report.empty()) << lastError_;
  EXPECT_NE(report.find("<checksum>TestSuite Checksum could not be calculated</checksum>"), std::string::npos);
  EXPECT_NE(sink_->Text().find("Encountered error generating the Testsuite checksum."), std::string::npos);
  ASSERT_FALSE(metrics->metrics.empty());
  EXPECT_EQ(metrics->metrics.back().Dimensions["isSuccess"], false);
}

TEST_F(TullReportTest, ZlkDevelopmentEnvironmentAndSdk) {
  struct Case {
    const char* name;
    nlohmann::json userData;
    std::string wantError;  // empty: written
    std::string wantSdk;    // the "sdk" element when written
  };
  const nlohmann::json tools = {{"buildTool", {{"name", "make"}, {"version", "4.3"}}},
                                {"flashTool", {{"name", "openocd"}, {"version", "0.12"}}}};
  auto with = [&](nlohmann::json extra) {
    nlohmann::json j = tools;
    j.update(extra);
    return j;
  };
  const Case cases[] = {
      {"no build tool", {{"flashTool", {{"name", "f"}, {"version", "1"}}}},
       "unable to generate Tull report due to an error determining the development environment", ""},
      {"tool version not text", with({{"buildTool", {{"name", "make"}, {"version", 4}}}}),
       "unable to generate Tull report due to an error determining the development environment", ""},
      {"no sdk configuration", tools, "", "<sdk>\n\t\t\t<name>N/A</name>\n\t\t\t<version>N/A</version>\n\t\t</sdk>"},
      {"sdk name without version", with({{"sdkConfiguration", {{"name", "zsdk"}}}}), "",
       "<sdk>\n\t\t\t<name>zsdk</name>\n\t\t\t<version></version>\n\t\t</sdk>"},
      {"numeric sdk version", with({{"sdkConfiguration", {{"name", "zsdk"}, {"version", 202210}}}}), "",
       "<sdk>\n\t\t\t<name>zsdk</name>\n\t\t\t<version>202210</version>\n\t\t</sdk>"},
      {"sdk version an object", with({{"sdkConfiguration", {{"name", "zsdk"}, {"version", {{"a", 1}}}}}}),
       "can't coerce object to a string", ""},
  };
  for (const auto& c : cases) {
    auto in = Input("Zlk");
    in.Userdata = c.userData;
    const std::string report = Write(in);
    if (!c.wantError.empty()) {
      EXPECT_EQ(lastError_, c.wantError) << c.name;
      EXPECT_FALSE(fs::exists(root_ + "/20260101T000000/kezqorinvytrig_report.xml")) << c.name;
      continue;
    }
    ASSERT_FALSE(report.empty()) << c.name << ": " << lastError_;
    EXPECT_NE(report.find(c.wantSdk), std::string::npos) << c.name << "\n" << report;
    EXPECT_NE(report.find("<buildtool name=\"make\" version=\"4.3\"></buildtool>"), std::string::npos) << c.name;
    EXPECT_NE(report.find("<flashtool name=\"openocd\" version=\"0.12\"></flashtool>"), std::string::npos) << c.name;
    EXPECT_EQ(report.find("<qualificationsuite>"), std::string::npos) << c.name;
    fs::remove(root_ + "/20260101T000000/kezqorinvytrig_report.xml");
  }
}

TEST_F(TullReportTest, VorlFlag) {
  const std::string src = root_ + "/src";
  fs::create_directories(src);
  std::ofstream(src + "/Manifest.YML") << "x";
  struct Case {
    const char* name;
    std::string title, suiteVersion, productVersion, sourcePath;
    std::string want;  // "true", "false" or "" for no element
  };
  const Case cases[] = {
      {"early suite with manifest", "Zelkos", "1.5.0", "", src, "true"},
      {"early suite, source without manifest", "Zelkos", "1.5.0", "", root_, "false"},
      {"early suite, source missing", "Zelkos", "1.5.0", "", root_ + "/gone", "false"},
      {"later suite, product marked", "Zelkos", "1.99.0", "202210.00-Vorl", src, "true"},
      {"later suite, product not marked", "Zelkos", "1.99.0", "202210.00", src, "false"},
      {"minor 100 sorts below 99", "Zelkos", "1.100.0", "", src, "true"},
      {"other product", "Other", "1.5.0", "", src, ""},
  };
  for (const auto& c : cases) {
    TullReportData d;
    d.Suite = {"Qavn", c.title, c.suiteVersion, "", false};
    d.Product.Name = c.title;
    d.Product.Version = c.productVersion;
    d.UserData = {{"sourcePath", c.sourcePath}};
    d.OSName = "linux";
    auto r = NewTullReport(d, "id", TullLogs{opts_.Logger, opts_.StandardLog});
    ASSERT_TRUE(r) << c.name;
    if (c.want.empty()) {
      EXPECT_FALSE(r->Product.Vorl) << c.name;
    } else {
      ASSERT_TRUE(r->Product.Vorl) << c.name;
      EXPECT_EQ(*r->Product.Vorl ? "true" : "false", c.want) << c.name;
    }
  }
  EXPECT_NE(stdLog_.find("Unable to determine whether or not this is an Vorl qualification: "), std::string::npos);
}

TEST(TullHelpersTest, PaddingAndEncryption) {
  EXPECT_EQ(*PKCS7Padding(std::string(16, 'a'), 16), std::string(16, 'a') + std::string(16, '\x10'));
  EXPECT_EQ(*PKCS7Padding("abc", 8), std::string("abc") + std::string(5, '\x05'));
  EXPECT_EQ(PKCS7Padding("", 16).error().What(), "invalid PKCS7 data (empty or not padded)");
  EXPECT_EQ(PKCS7Padding("a", 0).error().What(), "invalid blocksize");

  EXPECT_EQ(CBCEncrypter("x", "zz").error().What(), "couldn't decode key to hex ");
  EXPECT_EQ(CBCEncrypter("x", "0011").error().What(), "key length should be 32 byte (256 bit)");
  auto sealed = CBCEncrypter(std::string(32, 'd'), build_settings::kReportIntegrityKey);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->size(), 64u);
}

TEST(TullHelpersTest, DeviceWithoutDevices) {
  auto sink = std::make_shared<logger::MemorySink>();
  auto log = std::make_shared<logger::Logger>("t", sink, logger::Level::Debug, logger::Format::Clean);
  auto d = CreateDevice(types::DevicePool{"p9", "s", {}, {}}, log);
  EXPECT_EQ(d.ExecutionMethod, "");
  EXPECT_TRUE(d.Features.empty());
  EXPECT_NE(sink->Text().find("No device configured in device pool p9"), std::string::npos);
}

TEST(TullHelpersTest, Rfc3339LocalTime) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  auto restore = [&] {
    if (old)
      setenv("TZ", saved.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  };
  const types::TimePoint t = types::TimePoint{} + std::chrono::seconds(1767225600);
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(FormatRfc3339Local(t), "2026-01-01T00:00:00Z");
  EXPECT_EQ(FormatRfc3339Local(t + 120ms), "2026-01-01T00:00:00.12Z");
  EXPECT_EQ(FormatRfc3339Local(t + std::chrono::nanoseconds(1)), "2026-01-01T00:00:00.000000001Z");
  setenv("TZ", "EST5", 1);
  tzset();
  EXPECT_EQ(FormatRfc3339Local(t), "2025-12-31T19:00:00-05:00");
  restore();
}

}  // namespace
}  // namespace vytrig::junitreporter
