#include "vytrig/secrets/secrets.h"

#include <gtest/gtest.h>

#include "vytrig/logger/logger.h"

namespace vytrig::secrets {
namespace {

using nlohmann::json;

class SecretsStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    logger::ResetForTesting();
    sink_ = std::make_shared<logger::MemorySink>();
    logger::SetDefaultLogger(sink_);
    ctx_ = vytContext::NewContext();
    ASSERT_TRUE(ctx_->PutValue("userData", json::parse(R"({
      "safe": "{{Kez.Parameter./team/pw}}",
      "plain": "hunter2-plain",
      "twice": "{{Kez.Parameter.a}}{{Kez.Parameter.b}}",
      "mixed": "pre-{{Kez.Parameter.a}}",
      "pin": 4321,
      "nested": {"token": "tok-value"}
    })")).has_value());
  }
  void TearDown() override { logger::ResetForTesting(); }

  std::shared_ptr<logger::MemorySink> sink_;
  std::shared_ptr<vytContext::Context> ctx_;
};

TEST_F(SecretsStorage, OneParameterPlaceholderOrMissingPathIsFine) {
  EXPECT_TRUE(ValidateSecretsStorage({"userData.safe", "userData.absent", "$.userData.safe"}, *ctx_));
  EXPECT_TRUE(ValidateSecretsStorage({}, *ctx_));
  EXPECT_EQ(sink_->Text(), "");
}

TEST_F(SecretsStorage, PlainValuesAreNamedByPathNeverByValue) {
  std::vector<std::string> paths = {"userData.safe", "userData.plain", "userData.twice", "userData.mixed",
                                    "userData.pin", "userData.nested", "userData.absent"};
  EXPECT_FALSE(ValidateSecretsStorage(paths, *ctx_));
  std::string text = sink_->Text();
  const char* lines[] = {
      "VYT has detected secret values stored in plaintext in the user configuration.",
      "The following values are marked as secrets in this test suite: userData.safe,userData.plain,userData.twice,"
      "userData.mixed,userData.pin,userData.nested,userData.absent",
      "Of those secrets, these are stored in plaintext: userData.plain,userData.twice,userData.pin,userData.nested",
      "To properly secure these secrets, please store them as Kez Tavv encrypted parameters and configure your VYT "
      "configuration to fetch them",
      "For more information on secure storage of VYT secrets, please refer to the VYT getting started guide",
  };
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\nin:\n" << text;
    at = found;
  }
  EXPECT_NE(text.find("[WARNING]"), std::string::npos) << text;
  for (const char* secret : {"hunter2-plain", "4321", "tok-value", "/team/pw"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace vytrig::secrets
