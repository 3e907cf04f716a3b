#include "vytrig/versionupdate/version_update.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace vytrig::versionupdate {
namespace {

using namespace std::chrono_literals;

// The landed console prompt over a pipe the test types into.
class TypedPrompt {
 public:
  explicit TypedPrompt(const std::string& typed) {
    EXPECT_EQ(::pipe(fds_), 0);
    EXPECT_EQ(::write(fds_[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ::close(fds_[1]);
    prompt = std::make_shared<cliutils::CliUtil>(cliutils::NewLineReader(fds_[0]));
  }
  ~TypedPrompt() { ::close(fds_[0]); }
  std::shared_ptr<cliutils::CliUtil> prompt;

 private:
  int fds_[2] = {-1, -1};
};

// Nobody answers: the prompt reports its time-out at once.
class SilentPrompt : public cliutils::CliPromptUserWithinTimeoutInterface {
 public:
  base::Result<std::string> PromptUserToRespondWithinTimeout(const std::string&, std::chrono::milliseconds timeout,
                                                             int) override {
    asked = timeout;
    return base::Fail(cliutils::kNoResponse,
                      "user has not responded within timeout, considering response as no and continuing with "
                      "execution");
  }
  std::chrono::milliseconds asked{0};
};

class Recorder : public metrics::NoOpMetrics {
 public:
  void CollectMetric(metrics::MetricPtr m) override { collected.push_back(std::move(m)); }
  std::vector<metrics::MetricPtr> collected;
};

TEST(ReadUserInputTest, OnlyYesStopsTheRun) {
  struct Case {
    const char* typed;
    bool want;
  };
  const Case cases[] = {{"Y\n", true}, {"y\n", true}, {"n\n", false}, {"yes\n", false}, {"\n", false}, {"", false}};
  for (const auto& c : cases) {
    TypedPrompt typed(c.typed);
    Versionupdatestruct v{typed.prompt, ""};
    ::testing::internal::CaptureStdout();
    bool got = v.ReadUserInput("Newer version?", "Zelkos", "https://releases", "https://code");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(got, c.want) << c.typed;
    EXPECT_NE(out.find("Newer version?\n"), std::string::npos) << c.typed;
    const std::string download =
        "Please download latest version below and then restart your qualification. \nDownload the latest version "
        "of Kez Qorin Vytrig for Zelkos from https://releases \nDownload the latest code for Zelkos from "
        "https://code \n";
    EXPECT_EQ(out.find(download) != std::string::npos, c.want) << c.typed << "\n" << out;
  }
}

TEST(ReadUserInputTest, NoAnswerWithinThirtySecondsIsNo) {
  auto silent = std::make_shared<SilentPrompt>();
  Versionupdatestruct v{silent, ""};
  EXPECT_FALSE(v.ReadUserInput("Newer version?", "Zelkos", "a", "b"));
  EXPECT_EQ(silent->asked, 30s);
}

TEST(ChooseToUpdateVytTest, FailuresBeforeTheServiceAnswerNoAndSendNothing) {
  base::testing::TempDir tmp;
  std::filesystem::create_directories(tmp / "tests/Other_1.0.0");
  std::filesystem::create_directories(tmp / "zlk/Zlk_1.0.0");
  struct Case {
    const char* name;
    std::string testPath;
    std::string method;
  };
  const Case cases[] = {
      {"no suite family", tmp / "tests", "environment"},
      {"unknown credentials method", tmp / "zlk", "token"},
  };
  for (const auto& c : cases) {
    config::Config conf;
    conf.TestPath = c.testPath;
    conf.AuthInfo = std::make_shared<config::Auth>(config::Auth{c.method, {}});
    Recorder rec;
    Versionupdatestruct v{std::make_shared<SilentPrompt>(), "http://127.0.0.1:9/prod"};
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(v.ChooseToUpdateVyt(conf, rec, "y")) << c.name;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_TRUE(rec.collected.empty()) << c.name;
  }
}

}  // namespace
}  // namespace vytrig::versionupdate
