// Download and installation of a newer test suite from the loopback
// stand-in, which serves a gzip tar built in the test; every failure leaves
// the tests folder and the temporary folder exactly as they were.
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "base/exepath/exepath.h"
#include "base/testing/file_size_limit.h"
#include "base/testing/file_tree.h"
#include "base/testing/scoped_env.h"
#include "base/testing/temp_dir.h"
#include "tests/support/servicestandins/update_service.h"
#include "tests/support/tarball/tarball.h"
#include "vytrig/updater/updater.h"

namespace vytrig {
namespace {

namespace fs = std::filesystem;
using base::testing::FileTree;
using tests::support::scriptedhttp::Reply;
using tests::support::servicestandins::UpdateService;
using tests::support::tarball::Tarball;

Tarball NewSuite() {
  return Tarball()
      .Dir("Zlk_2.5.0/")
      .Dir("Zlk_2.5.0/suite/")
      .File("Zlk_2.5.0/suite/suite.json", R"({"id":"Zlk_2.5.0"})")
      .File("Zlk_2.5.0/suite/quillon", "#!/bin/sh\necho 1\n", 0755);
}

class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    base::exepath::SetExecutablePathForTesting(tmp / "install/bin/vytrig");
    tmp.Write("install/tests/Zlk_1.0.0/suite/suite.json", R"({"id":"Zlk_1.0.0"})");
    fs::create_directories(tmp / "tmpdir");
    setenv("TMPDIR", (tmp / "tmpdir").c_str(), 1);
  }
  void TearDown() override { base::exepath::SetExecutablePathForTesting(""); }

  std::string Tests() const { return tmp / "install/tests"; }
  std::string Url() const { return service.BaseUri() + "/downloads/Zlk_2.5.0.tar.gz"; }
  base::Status Install(const std::string& url) { return utils.DownloadTestSuite("Zlk_2.5.0", url); }

  static constexpr const char* kTmpDir[] = {"TMPDIR"};
  base::testing::ScopedEnv env{kTmpDir};
  base::testing::TempDir tmp;
  UpdateService service;
  updater::TestSuiteUpdaterUtils utils{updater::NewDefaultHttpClient()};
};

TEST_F(Download, InstallsTheSuiteBesideTheOthers) {
  service.Answer("downloads/Zlk_2.5.0.tar.gz", 200, NewSuite().TarGz());
  auto before = FileTree(Tests());
  auto st = Install(Url());
  ASSERT_TRUE(st) << st.error().What();

  auto after = FileTree(Tests());
  for (const auto& [path, content] : before) EXPECT_EQ(after[path], content) << path;
  EXPECT_EQ(after["Zlk_2.5.0/suite/suite.json"], R"({"id":"Zlk_2.5.0"})");
  EXPECT_EQ(after.size(), before.size() + 4) << "the new suite and nothing else";
  EXPECT_NE(fs::status(Tests() + "/Zlk_2.5.0/suite/quillon").permissions() & fs::perms::owner_exec, fs::perms::none)
      << "the tool stays executable";
  EXPECT_TRUE(FileTree(tmp / "tmpdir").empty()) << "the downloaded archive is deleted";
  ASSERT_EQ(service.Requests().size(), 1u);
  EXPECT_EQ(service.Requests()[0].Target, "/prod/downloads/Zlk_2.5.0.tar.gz");
}

TEST_F(Download, ReplacesAnIncompleteEarlierCopy) {
  tmp.Write("install/tests/Zlk_2.5.0/suite/left-over.txt", "from a copy that never worked");
  service.Answer("downloads/Zlk_2.5.0.tar.gz", 200, NewSuite().TarGz());
  ASSERT_TRUE(Install(Url()));
  EXPECT_FALSE(fs::exists(Tests() + "/Zlk_2.5.0/suite/left-over.txt"));
  EXPECT_TRUE(fs::exists(Tests() + "/Zlk_2.5.0/suite/quillon"));
}

TEST_F(Download, FailuresLeaveTheInstallationAsItWas) {
  const std::string whole = NewSuite().File("Zlk_2.5.0/suite/big.bin", std::string(1 << 20, '\0')).TarGz();
  struct Case {
    const char* name;
    Reply reply;
    std::string url;  // empty: the stand-in's archive
    std::string want;
    bool fullDisk = false;
    size_t requests = 1;
  };
  const Case cases[] = {
      {"download cut short",
       Reply::RawBytes("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(whole.size()) + "\r\n\r\n" +
                       whole.substr(0, whole.size() / 2)),
       "", "latest test suite download failed with error : "},
      {"corrupt archive", Reply::Status(200, "\x1f\x8b\x08 not really gzip"), "", "is not a gzip-compressed tar archive"},
      {"error page instead of the archive", Reply::Status(404, "<html>not found</html>"), "",
       "is not a gzip-compressed tar archive"},
      {"entry climbing out", Reply::Status(200, NewSuite().File("Zlk_2.5.0/../Zlk_1.0.0/suite/suite.json", "x").TarGz()),
       "", "contains \"..\""},
      {"entry in another suite's folder", Reply::Status(200, NewSuite().File("Zlk_1.0.0/extra", "x").TarGz()), "",
       "lies outside the folder \"Zlk_2.5.0\""},
      {"no suite folder in the archive", Reply::Status(200, Tarball().TarGz()), "",
       "the archive holds no folder Zlk_2.5.0"},
      {"full disk", Reply::Status(200, whole), "", "write ", true},
      {"redirect to plain http", Reply::Status(302, "").Header("Location", "/prod/elsewhere"), "",
       "latest test suite download failed with error : "},
      {"no address", Reply::Status(200, whole), "none", "no download URL provided", false, 0},
      {"plain http off the host", Reply::Status(200, whole), "http://downloads.example.invalid/Zlk_2.5.0.tar.gz",
       "the test suite is downloaded over https only, not from \"http://downloads.example.invalid/Zlk_2.5.0.tar.gz\"",
       false, 0},
  };
  const auto before = FileTree(Tests());
  for (const auto& c : cases) {
    UpdateService server;
    server.Answer("downloads/Zlk_2.5.0.tar.gz", c.reply);
    std::string url = c.url.empty() ? server.BaseUri() + "/downloads/Zlk_2.5.0.tar.gz" : c.url == "none" ? "" : c.url;
    std::optional<base::testing::ScopedFileSizeLimit> fullDisk;
    if (c.fullDisk) fullDisk.emplace(256 * 1024);
    base::Status st = Install(url);
    fullDisk.reset();
    ASSERT_FALSE(st) << c.name;
    EXPECT_NE(st.error().What().find(c.want), std::string::npos) << c.name << ": " << st.error().What();
    EXPECT_EQ(FileTree(Tests()), before) << c.name;
    EXPECT_TRUE(FileTree(tmp / "tmpdir").empty()) << c.name;
    EXPECT_EQ(server.Requests().size(), c.requests) << c.name;
  }
}

TEST_F(Download, SuiteNameThatWouldLeaveTheTestsFolderIsRefusedFirst) {
  for (const char* name : {"../Zlk_2.5.0", "Zlk/2.5.0", "..", ""}) {
    auto st = utils.DownloadTestSuite(name, Url());
    ASSERT_FALSE(st) << name;
    EXPECT_NE(st.error().What().find("cannot be installed"), std::string::npos) << st.error().What();
  }
  EXPECT_TRUE(service.Requests().empty());
}

}  // namespace
}  // namespace vytrig
