#include "vytrig/osdetect/osdetect.h"

#include <gtest/gtest.h>

namespace vytrig::osdetect {
namespace {

TEST(OSDetectorTest, Answers) {
  Detector d;
  EXPECT_EQ(d.GetOS(), "linux");
  EXPECT_EQ(d.GetShortOS(), "linux");
  const std::pair<std::string, bool> cases[] = {{"linux", true}, {"Linux", true}, {"WINDOWS", true}, {"mac", false},
                                                {" linux", false}, {"", false}};
  for (const auto& [os, want] : cases) EXPECT_EQ(d.ValidDutOS(os), want) << os;
}

}  // namespace
}  // namespace vytrig::osdetect
