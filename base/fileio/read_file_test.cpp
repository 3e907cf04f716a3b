#include "base/fileio/read_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace base::fileio {
namespace {

TEST(ReadFileTest, ContentAndErrors) {
  testing::TempDir tmp;
  std::string big(200000, 'x');
  auto path = tmp.Write("f.bin", big);
  EXPECT_EQ(*ReadFile(path), big);
  std::filesystem::create_directories(tmp / "dir");
  ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", tmp / "zero");
  struct Case {
    const char* name;
    std::string path;
    size_t max;
    std::string want;
  };
  const Case cases[] = {
      {"missing", tmp / "nope", SIZE_MAX, "open " + tmp / "nope" + ": No such file or directory"},
      {"folder", tmp / "dir", SIZE_MAX, "read " + tmp / "dir" + ": Is a directory"},
      {"too large", path, 1000, path + " is larger than 1000 bytes"},
      // Neither may block the reader or fill its memory.
      {"fifo", tmp / "fifo", SIZE_MAX, tmp / "fifo" + " is not a regular file"},
      {"link to a device", tmp / "zero", SIZE_MAX, tmp / "zero" + " is not a regular file"},
  };
  for (const auto& c : cases) {
    auto got = ReadFile(c.path, c.max);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().What(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace base::fileio
