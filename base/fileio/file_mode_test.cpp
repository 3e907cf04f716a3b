#include "base/fileio/file_mode.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace base::fileio {
namespace {

TEST(FileModeTextTest, TypeLettersThenPermissions) {
  struct Case {
    mode_t mode;
    const char* text;
  };
  const Case cases[] = {
      {S_IFREG | 0644, "-rw-r--r--"},  {S_IFDIR | 0755, "drwxr-xr-x"},  {S_IFCHR | 0666, "Dcrw-rw-rw-"},
      {S_IFBLK | 0660, "Drw-rw----"},  {S_IFIFO | 0600, "prw-------"},  {S_IFSOCK | 0777, "Srwxrwxrwx"},
      {S_IFLNK | 0777, "Lrwxrwxrwx"},  {S_IFREG | S_ISUID | S_ISGID | 0755, "ugrwxr-xr-x"},
      {S_IFDIR | S_ISVTX | 0777, "dtrwxrwxrwx"}, {S_IFREG, "----------"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileModeText(c.mode), c.text) << std::oct << c.mode;
}

TEST(FileModeTextTest, AFileOfThisMachine) {
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_EQ(FileModeText(st.st_mode), "Dcrw-rw-rw-");
}

}  // namespace
}  // namespace base::fileio
