// The product-version query with real tools (small scripts) in a suite
// folder of a throw-away installation.
#include "vytrig/updater/testSuiteAutoUpdate/product_version.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "vytrig/logger/logger.h"

namespace vytrig::testSuiteAutoUpdate {
namespace {

struct Install {
  base::testing::TempDir tmp;
  std::string root;
  config::Config conf;

  explicit Install(const std::string& rootName = "install") : root(tmp / rootName) {
    conf.VytRootPath = root;
    conf.ConfigFiles = std::make_shared<config::ConfigurationFiles>(
        config::ConfigurationFiles{root + "/configs", root + "/configs/device.json"});
  }
  // A tool in the suite's folder that runs `body`.
  void Tool(const std::string& suite, const std::string& name, const std::string& body) {
    std::string path = tmp.Write(root.substr(tmp.Path().size() + 1) + "/tests/" + suite + "/suite/" + name,
                                 "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
  }
  base::Result<std::string> Query(const std::string& id, const std::string& version = "1.0.0") {
    return ProductVersion().GetProductVersion(id, version, "pool-1", "userdata.json", conf);
  }
};

TEST(ProductVersionTest, ChoosesTheToolByNameOrderAndTheHostsName) {
  struct Case {
    const char* name;
    std::vector<std::string> tools;
    std::string root = "install";
    std::string want;
  };
  const Case cases[] = {
      {"linux before mac", {"quillon_linux", "quillon_mac"}, "install", "quillon_linux"},
      {"linux after the plain one", {"quillon", "quillon_linux"}, "install", "quillon_linux"},
      {"the whole path counts", {"quillon_a", "quillon_b", "quillon_c"}, "linux-install", "quillon_c"},
      {"a single tool runs whatever its name", {"quillonWin.exe"}, "install", "quillonWin.exe"},
  };
  for (const auto& c : cases) {
    Install inst(c.root);
    for (const auto& t : c.tools) inst.Tool("Zlk_1.0.0", t, "echo " + t);
    auto got = inst.Query("Zlk");
    ASSERT_TRUE(got) << c.name << ": " << got.error().What();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(ProductVersionTest, ArgumentsFollowTheSuiteKind) {
  Install inst;
  const std::string cfg = inst.root + "/configs/";
  struct Case {
    std::string id, want;
  };
  const Case cases[] = {
      {"Zlk", "2|-userdata-configfile|" + cfg + "userdata.json"},
      {"Qavn", "4|-device-configfile|" + cfg + "device.json|-pool-id|pool-1"},
      {"MyQavn2", "4|-userdata-configfile|" + cfg + "userdata.json|-device-configfile|" + cfg + "device.json"},
  };
  for (const auto& c : cases) {
    inst.Tool(c.id + "_1.0.0", "quillon", "printf '  %s' \"$#\"; for a; do printf '|%s' \"$a\"; done; echo '  '");
    auto got = inst.Query(c.id);
    ASSERT_TRUE(got) << c.id << ": " << got.error().What();
    EXPECT_EQ(*got, c.want) << c.id;
  }
}

TEST(ProductVersionTest, Failures) {
  auto sink = std::make_shared<logger::MemorySink>();
  logger::ResetForTesting();
  logger::SetDefaultLogger(sink)->SetLevel(logger::Level::Debug);
  struct Case {
    const char* name;
    std::string id, tool, body;
    std::string want;
  };
  const Case cases[] = {
      {"no tool", "Zlk", "", "", kProductNotSupported},
      {"a folder is no tool", "Zlk", "quillon_dir/x", "echo 1", kProductNotSupported},
      {"suite of no kind", "Other", "quillon", "echo 1", kProductNotSupported},
      {"tool fails", "Zlk", "quillon", "echo no zelkosVersion in the file; exit 3", "ended with exit status 3"},
      {"tool prints only blanks", "Zlk", "quillon", "echo '  '", "parsing product version retuned empty string"},
  };
  for (const auto& c : cases) {
    Install inst;
    std::filesystem::create_directories(inst.root + "/tests/" + c.id + "_1.0.0/suite");
    if (!c.tool.empty()) inst.Tool(c.id + "_1.0.0", c.tool, c.body);
    auto got = inst.Query(c.id);
    ASSERT_FALSE(got) << c.name;
    EXPECT_NE(got.error().What().find(c.want), std::string::npos) << c.name << ": " << got.error().What();
  }
  EXPECT_NE(sink->Text().find("Message from parsing product version: no zelkosVersion in the file"), std::string::npos)
      << sink->Text();
  logger::ResetForTesting();
}

}  // namespace
}  // namespace vytrig::testSuiteAutoUpdate
