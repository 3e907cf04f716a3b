// The external-process provider running credential commands that the tests
// write as shell scripts: good answers with and without expiration, every
// kind of bad answer, a failing command with its standard error, one too
// slow (killed with its process group), one whose output never ends, and a
// command that must not see the runner's standard input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "base/testing/process_alive.h"
#include "base/testing/temp_dir.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/credentials/processcreds/provider.h"
#include "tests/sdkcreds/creds_fixture.h"

namespace sdkcreds {
namespace {

namespace pc = kez::credentials::processcreds;

class ProcessProvider : public ::testing::Test {
 protected:
  // An executable script in the temporary folder; answers its path.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = dir.Write(name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // A script printing `document` and counting its runs in a file.
  std::string Printing(const std::string& name, const std::string& document) {
    dir.Write(name + ".json", document);
    return Script(name, "echo run >> '" + dir / (name + ".runs") + "'\ncat '" + dir / (name + ".json") + "'\n");
  }
  int Runs(const std::string& name) {
    std::ifstream in(dir / (name + ".runs"));
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }

  base::testing::TempDir dir;
};

TEST_F(ProcessProvider, AnAnswerWithoutExpirationNeverExpires) {
  auto creds = pc::NewCredentials(
      Printing("good", R"({"Version":1,"AccessKeyId":"PAKID","SecretAccessKey":"psecret","SessionToken":"ptok"})"));
  for (int i = 0; i < 2; ++i) {
    auto [v, err] = creds->Get();
    ASSERT_EQ(err, nullptr) << err->What();
    EXPECT_EQ(v.AccessKeyID, "PAKID");
    EXPECT_EQ(v.SecretAccessKey, "psecret");
    EXPECT_EQ(v.SessionToken, "ptok");
    EXPECT_EQ(v.ProviderName, "ProcessProvider");
  }
  EXPECT_FALSE(creds->IsExpired());
  EXPECT_EQ(Runs("good"), 1);
}

TEST_F(ProcessProvider, ExpirationAndItsWindow) {
  ManualClock clock;
  auto past = pc::NewProvider(Printing(
      "past", R"({"Version":1,"AccessKeyId":"A","SecretAccessKey":"s","Expiration":")" + RFC3339(clock.Now() - 1s) +
                  R"("})"));
  ASSERT_EQ(past->Retrieve().second, nullptr);
  EXPECT_TRUE(past->IsExpired()) << "expired right after retrieval";

  // Fractional seconds and a numeric zone offset are accepted.
  auto soon = pc::NewProvider(
      Printing("soon", R"({"version":1,"accesskeyid":"A","secretaccesskey":"s","expiration":")" +
                           RFC3339(clock.Now() + 10min).substr(0, 19) + R"(.5+00:00"})"),
      {[](pc::ProcessProvider& p) { p.ExpiryWindow = 5min; }});
  auto creds = kez::credentials::NewCredentials(soon);
  ASSERT_EQ(creds->Get().second, nullptr);
  EXPECT_EQ(soon->ExpiresAt(), clock.Now() + 5min + 500ms);
  clock.Advance(5min);
  EXPECT_FALSE(soon->IsExpired());
  clock.Advance(1s);
  EXPECT_TRUE(soon->IsExpired());
  ASSERT_EQ(creds->Get().second, nullptr);
  EXPECT_EQ(Runs("soon"), 2);
}

TEST_F(ProcessProvider, BadAnswers) {
  struct Case {
    const char* name;
    std::string output;
    std::string text;  // the whole error text
  };
  const Case cases[] = {
      {"version 2", R"({"Version":2,"AccessKeyId":"A","SecretAccessKey":"psecret"})",
       "ProcessProviderVersionError: wrong version in process output (not 1)"},
      {"no version", R"({"AccessKeyId":"A","SecretAccessKey":"psecret"})",
       "ProcessProviderVersionError: wrong version in process output (not 1)"},
      {"no key id", R"({"Version":1,"SecretAccessKey":"psecret"})",
       "ProcessProviderRequiredError: missing AccessKeyId in process output"},
      {"no secret", R"({"Version":1,"AccessKeyId":"A","SecretAccessKey":""})",
       "ProcessProviderRequiredError: missing SecretAccessKey in process output"},
      {"version as text", R"({"Version":"1","AccessKeyId":"A","SecretAccessKey":"psecret"})",
       "ProcessProviderParseError: parse failed of credential_process output\ncaused by: json: cannot read "
       "string into field Version of type int64"},
      {"expiration as number", R"({"Version":1,"AccessKeyId":"A","SecretAccessKey":"psecret","Expiration":5})",
       "ProcessProviderParseError: parse failed of credential_process output\ncaused by: json: cannot read "
       "number 5 into field Expiration of type RFC 3339 time"},
      {"not JSON around a secret", R"({"Version":1,"SecretAccessKey":"psecret" "AccessKeyId":"A"})",
       "ProcessProviderParseError: parse failed of credential_process output\ncaused by: malformed JSON at byte 54"},
      {"nothing printed", "", "ProcessProviderParseError: parse failed of credential_process output\ncaused by: the "
                              "JSON document ends early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = pc::NewProvider(Printing("bad", c.output));
    auto [v, err] = p->Retrieve();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->What(), c.text);
    EXPECT_EQ(v.ProviderName, "ProcessProvider");
    EXPECT_FALSE(v.HasKeys());
    EXPECT_TRUE(p->IsExpired());
  }
}

TEST_F(ProcessProvider, AFailingCommandReportsItsExitAndStandardError) {
  auto p = pc::NewProvider(Script(
      "fails", "echo '{\"Version\":1,\"AccessKeyId\":\"A\",\"SecretAccessKey\":\"psecret\"}'\n"
               "echo 'token expired, run login first' >&2\nexit 1\n"));
  auto [v, err] = p->Retrieve();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(),
            "ProcessProviderExecutionError: error in credential_process\ncaused by: exit status 1\n"
            "standard error of the command: token expired, run login first");
  EXPECT_FALSE(v.HasKeys()) << "valid output does not save a failed run";
}

TEST_F(ProcessProvider, ATooSlowCommandIsKilledWithItsGroup) {
  const std::string pidFile = dir / "helper.pid";
  auto p = pc::NewProvider(Script("slow", "sleep 60 &\necho $! > '" + pidFile + "'\nsleep 60\n"),
                           {[](pc::ProcessProvider& p) { p.Timeout = 500ms; }});
  auto [v, err] = p->Retrieve();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(), "ProcessProviderExecutionError: credential process timed out");
  const pid_t helper = std::stoi(base::testing::ReadFile(pidFile));
  for (int i = 0; i < 100 && base::testing::ProcessAlive(helper); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(base::testing::ProcessAlive(helper)) << "the command's whole group is gone";
}

TEST_F(ProcessProvider, OutputIsReadUpToItsBound) {
  const std::string doc = R"({"Version":1,"AccessKeyId":"BIGAKID","SecretAccessKey":"s"})";
  struct Case {
    const char* name;
    std::string body;
    std::string code;  // "" when the credentials are read
  };
  const Case cases[] = {
      // The first 8192 bytes hold the document and blanks.
      {"document then endless blanks", "printf '%s' '" + doc + "'\nwhile :; do printf '                '; done\n", ""},
      {"document longer than the bound",
       "printf '{\"Version\":1,\"Pad\":\"'\nhead -c 9000 /dev/zero | tr '\\0' x\nprintf '\"}'\n",
       "ProcessProviderParseError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = pc::NewProvider(Script("big", c.body), {[](pc::ProcessProvider& p) { p.Timeout = 30s; }});
    auto [v, err] = p->Retrieve();
    if (c.code.empty()) {
      ASSERT_EQ(err, nullptr) << err->What();
      EXPECT_EQ(v.AccessKeyID, "BIGAKID");
    } else {
      ASSERT_NE(err, nullptr);
      EXPECT_EQ(kez::kezerr::CodeOf(err), c.code);
    }
  }
}

TEST_F(ProcessProvider, TheCommandGetsNoStandardInput) {
  // The test's own standard input holds a line the command could read.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::write(pipeFds[1], "typed\n", 6), 6);
  ::close(pipeFds[1]);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(pipeFds[0], STDIN_FILENO);
  ::close(pipeFds[0]);
  dir.Write("doc.json", R"({"Version":1,"AccessKeyId":"A","SecretAccessKey":"s"})");
  auto p = pc::NewProvider(
      Script("stdin", "if read -r line; then echo \"read $line\" >&2; exit 3; fi\ncat '" + dir / "doc.json" + "'\n"));
  auto [v, err] = p->Retrieve();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(v.AccessKeyID, "A");
}

TEST_F(ProcessProvider, CommandTextsGoToTheShell) {
  setenv("VYT_TEST_CREDS_ID", "SHELLAKID", 1);
  auto [v, err] = pc::NewProvider(
                      R"(printf '{"Version":1,"AccessKeyId":"%s","SecretAccessKey":"s"}' "$VYT_TEST_CREDS_ID" | cat)")
                      ->Retrieve();
  unsetenv("VYT_TEST_CREDS_ID");
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(v.AccessKeyID, "SHELLAKID");

  for (const char* empty : {"", "   "}) {
    SCOPED_TRACE(std::string("'") + empty + "'");
    auto p = pc::NewProvider(empty);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(p->Retrieve().second->What(),
                "ProcessProviderExecutionError: failed to prepare command: command must not be empty");
    }
  }
}

}  // namespace
}  // namespace sdkcreds
