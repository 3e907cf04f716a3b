#include "base/exepath/exepath.h"

#include <gtest/gtest.h>

namespace base::exepath {
namespace {

TEST(ExePathTest, Clean) {
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b/../c/./d/", "/a/c/d"}, {"a//b", "a/b"}, {"../x", "../x"}, {"/..", "/"},
      {"", "."},                    {"./", "."},     {"a/../..", ".."}, {"/install/bin/../internal/db", "/install/internal/db"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Clean(in), want) << in;
}

TEST(ExePathTest, AbsoluteFrom) {
  EXPECT_EQ(AbsoluteFrom("/i/bin", "../tests"), "/i/tests");
  EXPECT_EQ(AbsoluteFrom("/i/bin", "/data/tests"), "/data/tests");
  EXPECT_EQ(AbsoluteFrom("/i/bin", ""), "/i/bin");
}

TEST(ExePathTest, ExecutableDirOfThisBinary) {
  EXPECT_TRUE(ExecutableFilePath().ends_with("base_exepath_test"));
  SetExecutablePathForTesting("/opt/vyt/bin/vytrig");
  EXPECT_EQ(ExecutableDir(), "/opt/vyt/bin");
  SetExecutablePathForTesting("");
}

}  // namespace
}  // namespace base::exepath
