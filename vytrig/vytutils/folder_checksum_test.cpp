#include "base/testing/temp_dir.h"
#include "vytrig/vytutils/folder_checksum.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vytrig::vytutils {
namespace {

namespace fs = std::filesystem;

class FolderChecksumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.Path();
  }
  // A test may take every permission from the folder; it is given back so
  // the folder can be removed.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_, fs::perms::all, ec);
  }
  void Write(const std::string& rel, const std::string& content) {
    fs::path p = fs::path(root_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  base::testing::TempDir tmp_;
  std::string root_;
};

// The checksum the standard tools give for the same listing, built from
// find, sort and sha384sum alone.
std::string ShellChecksum(const std::string& dir) {
  std::string cmd = "cd '" + dir +
                    "' && find . ! -type d -print | LC_ALL=C sort | while IFS= read -r f; do "
                    "printf '%s: %s\\n' \"${f#.}\" \"$(sha384sum < \"$f\" | cut -d' ' -f1)\"; done | "
                    "sha384sum | cut -d' ' -f1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return "";
  char buf[256] = {};
  std::string out;
  while (fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(FolderChecksumTest, MatchesStandardToolsOverTheSameListing) {
  Write("a.txt", "");
  Write("sub/b.txt", "abc");
  Write("sub/deeper/c.bin", std::string("\0\1\2", 3));
  Write("B-upper.txt", "sorted before lower case");
  auto got = CalculateFolderChecksum(root_);
  ASSERT_TRUE(got) << got.error().What();
  const std::string want = ShellChecksum(root_);
  ASSERT_EQ(want.size(), 96u);
  EXPECT_EQ(got->Checksum, want);
}

TEST_F(FolderChecksumTest, ListingForm) {
  Write("a.txt", "");
  Write("sub/b.txt", "abc");
  const std::string emptySha =
      "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b";
  const std::string abcSha =
      "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7";
  auto plain = CalculateFolderChecksum(root_);
  ASSERT_TRUE(plain) << plain.error().What();
  EXPECT_EQ(plain->FileList, "/a.txt: " + emptySha + "\n/sub/b.txt: " + abcSha + "\n");

  auto slash = CalculateFolderChecksum(root_ + "/");
  ASSERT_TRUE(slash) << slash.error().What();
  EXPECT_EQ(slash->FileList, "a.txt: " + emptySha + "\nsub/b.txt: " + abcSha + "\n");
  EXPECT_NE(slash->Checksum, plain->Checksum);
  EXPECT_EQ(slash->Checksum, *StringSha384(slash->FileList));
}

TEST_F(FolderChecksumTest, BackslashInNameIsWrittenAsSlash) {
  Write("x\\y.txt", "1");
  auto got = CalculateFolderChecksum(root_);
  ASSERT_TRUE(got) << got.error().What();
  EXPECT_TRUE(got->FileList.starts_with("/x/y.txt: ")) << got->FileList;
}

TEST_F(FolderChecksumTest, Failures) {
  // A tree of empty folders has an empty listing, which is refused.
  fs::create_directories(fs::path(root_) / "e1" / "e2");
  std::string list = "unset";
  auto empty = CalculateFolderChecksum(root_, &list);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().What(), "String can not be nil or Empty");
  EXPECT_EQ(list, "");

  auto missing = CalculateFolderChecksum(root_ + "/nope");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().What().find("No such file or directory"), std::string::npos);

  // A link to a folder is collected as a file; reading it fails.
  Write("real/f.txt", "x");
  fs::create_directory_symlink(fs::path(root_) / "real", fs::path(root_) / "link");
  auto linked = CalculateFolderChecksum(root_);
  ASSERT_FALSE(linked);
  EXPECT_NE(linked.error().What().find("link"), std::string::npos) << linked.error().What();
}

TEST_F(FolderChecksumTest, UnreadableFileFails) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Write("secret.txt", "x");
  fs::permissions(fs::path(root_) / "secret.txt", fs::perms::none);
  auto got = CalculateFolderChecksum(root_);
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().What().find("Permission denied"), std::string::npos) << got.error().What();
}

TEST(StringSha384Test, RefusesEmptyText) {
  EXPECT_EQ(StringSha384("").error().What(), "String can not be nil or Empty");
  EXPECT_EQ(*StringSha384("abc"),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7");
}

}  // namespace
}  // namespace vytrig::vytutils
