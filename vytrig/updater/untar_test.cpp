// Unpacking test-suite archives built in the test: what lands where, what is
// skipped, and the entries and archives that are refused without anything
// written outside the suite's folder.
#include "vytrig/updater/untar.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "tests/support/tarball/tarball.h"

namespace vytrig::updater {
namespace {

namespace fs = std::filesystem;
using tests::support::tarball::Gzip;
using tests::support::tarball::Tarball;

// Every path below `root`, relative, sorted.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    out.push_back(fs::relative(it->path(), root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Fixture {
  base::testing::TempDir tmp;
  std::string dst = tmp / "tests";
  std::string outside = tmp / "outside";
  Fixture() {
    fs::create_directories(dst);
    fs::create_directories(outside);
  }
  base::Status Unpack(const std::string& bytes) { return Untar(dst, tmp.Write("a.tar.gz", bytes), "Zlk_2.0.0"); }
};

TEST(UntarTest, WritesFilesAndFoldersAndSkipsLinks) {
  Fixture f;
  std::string archive = Tarball()
                            .Dir("./")
                            .Dir("Zlk_2.0.0/")
                            .Dir("Zlk_2.0.0/suite/lib/")
                            .File("Zlk_2.0.0/suite/suite.json", "{}")
                            .File("./Zlk_2.0.0/suite/quillon", "#!/bin/sh\n", 0755)
                            .File("Zlk_2.0.0/suite/lib/vyt.sh", std::string(200000, 'x'), 04644)
                            .Symlink("Zlk_2.0.0/suite/link", "lib/vyt.sh")
                            .Hardlink("Zlk_2.0.0/suite/hard", "Zlk_2.0.0/suite/suite.json")
                            .Fifo("Zlk_2.0.0/suite/fifo")
                            .TarGz();
  ASSERT_TRUE(f.Unpack(archive)) << f.Unpack(archive).error().What();
  EXPECT_EQ(Tree(f.dst), (std::vector<std::string>{"Zlk_2.0.0", "Zlk_2.0.0/suite", "Zlk_2.0.0/suite/lib",
                                                   "Zlk_2.0.0/suite/lib/vyt.sh", "Zlk_2.0.0/suite/quillon",
                                                   "Zlk_2.0.0/suite/suite.json"}));
  EXPECT_EQ(base::testing::ReadFile(f.dst + "/Zlk_2.0.0/suite/lib/vyt.sh"), std::string(200000, 'x'));
  struct stat st {};
  ASSERT_EQ(::stat((f.dst + "/Zlk_2.0.0/suite/quillon").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the tool stays executable";
  ASSERT_EQ(::stat((f.dst + "/Zlk_2.0.0/suite/lib/vyt.sh").c_str(), &st), 0);
  EXPECT_FALSE(st.st_mode & S_ISUID) << "only permission bits are kept";

  // Unpacking again replaces file contents and leaves folders alone.
  ASSERT_TRUE(f.Unpack(Tarball().Dir("Zlk_2.0.0/").File("Zlk_2.0.0/suite/suite.json", "[]").TarGz()));
  EXPECT_EQ(base::testing::ReadFile(f.dst + "/Zlk_2.0.0/suite/suite.json"), "[]");
  EXPECT_TRUE(fs::exists(f.dst + "/Zlk_2.0.0/suite/quillon"));
}

TEST(UntarTest, RefusesEntriesOutsideTheSuitesFolder) {
  struct Case {
    const char* name;
    Tarball archive;
    std::string want;
  };
  const Case cases[] = {
      {"absolute", Tarball().File("/tmp/evil", "x"), "archive entry \"/tmp/evil\" has an absolute path"},
      {"climbing out", Tarball().File("../outside/evil", "x"), "archive entry \"../outside/evil\" contains \"..\""},
      {"climbing out from inside",
       Tarball().Dir("Zlk_2.0.0/").File("Zlk_2.0.0/../../outside/evil", "x"),
       "archive entry \"Zlk_2.0.0/../../outside/evil\" contains \"..\""},
      {"\"..\" even where it stays inside", Tarball().Dir("Zlk_2.0.0/").File("Zlk_2.0.0/a/../b", "x"),
       "contains \"..\""},
      {"another suite's folder", Tarball().Dir("Zlk_1.0.0/").File("Zlk_1.0.0/suite.json", "x"),
       "archive entry \"Zlk_1.0.0/\" lies outside the folder \"Zlk_2.0.0\""},
      {"a file beside the suites", Tarball().File("readme", "x"), "lies outside the folder \"Zlk_2.0.0\""},
      {"symbolic link out", Tarball().Dir("Zlk_2.0.0/").Symlink("Zlk_2.0.0/l", "../../outside"),
       "archive entry \"Zlk_2.0.0/l\" links to \"../../outside\" outside the folder \"Zlk_2.0.0\""},
      {"symbolic link to another suite", Tarball().Dir("Zlk_2.0.0/").Symlink("Zlk_2.0.0/l", "../Zlk_1.0.0"),
       "links to \"../Zlk_1.0.0\""},
      {"absolute symbolic link", Tarball().Dir("Zlk_2.0.0/").Symlink("Zlk_2.0.0/l", "/etc"), "links to \"/etc\""},
      {"hard link out", Tarball().Dir("Zlk_2.0.0/").Hardlink("Zlk_2.0.0/h", "Zlk_1.0.0/suite.json"),
       "links to \"Zlk_1.0.0/suite.json\""},
      {"file before its folder", Tarball().File("Zlk_2.0.0/suite/suite.json", "{}"),
       "Zlk_2.0.0: No such file or directory"},
      {"file naming the destination", Tarball().File("./.", "x"), "names the destination itself"},
  };
  for (const auto& c : cases) {
    Fixture f;
    auto st = f.Unpack(c.archive.TarGz());
    ASSERT_FALSE(st) << c.name;
    EXPECT_NE(st.error().What().find(c.want), std::string::npos) << c.name << ": " << st.error().What();
    EXPECT_TRUE(Tree(f.outside).empty()) << c.name;
    EXPECT_FALSE(fs::exists(f.tmp / "evil")) << c.name;
  }
}

TEST(UntarTest, DoesNotFollowALinkAlreadyInTheDestination) {
  Fixture f;
  fs::create_directory_symlink(f.outside, f.dst + "/Zlk_2.0.0");
  auto st = f.Unpack(Tarball().Dir("Zlk_2.0.0/").File("Zlk_2.0.0/evil", "x").TarGz());
  ASSERT_FALSE(st);
  EXPECT_TRUE(Tree(f.outside).empty());
}

TEST(UntarTest, RefusesWhatIsNotAWholeGzippedTar) {
  const std::string whole = Tarball().Dir("Zlk_2.0.0/").File("Zlk_2.0.0/big", std::string(100000, 'y')).TarGz();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain tar", Tarball().Dir("Zlk_2.0.0/").Tar()},
      {"not an archive", "<html>404</html>"},
      {"gzip of something else", Gzip("just text, no tar headers at all")},
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    Fixture f;
    EXPECT_FALSE(f.Unpack(c.bytes)) << c.name;
  }
  Fixture f;
  auto missing = Untar(f.dst, f.tmp / "nowhere.tar.gz", "Zlk_2.0.0");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().What().find("nowhere.tar.gz"), std::string::npos);
}

}  // namespace
}  // namespace vytrig::updater
