// The code-signing client's signing-job waiter against a loopback stand-in,
// driven with a recording sleeper: its acceptors in order, the pauses, the
// attempt limit, a failing input check and the waiter options.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/kez/paging/waiter.h"
#include "kez-sdk/service/mintseal/mintseal.h"
#include "tests/sdkgen/wire_fixture.h"
#include "tests/sdkservices/service_checks.h"

namespace {

using namespace std::chrono_literals;
namespace ms = mintseal;
namespace srv = tests::support::scriptedhttp;
using sdkgentest::Wire;
using sdkservices::Make;

TEST_F(Wire, MintsealSigningJobWaiter) {
  ms::Mintseal c(Cfg());
  auto job = Make<ms::DescribeSigningJobInput>([](auto& in) { in.SetJobId("job-1"); });
  auto status = [](const std::string& s) { return srv::Reply::Status(200, R"({"status":")" + s + R"("})"); };
  auto coded = [](int st, const std::string& code) {
    return srv::Reply::Status(st, R"({"code":")" + code + R"(","message":"m"})");
  };
  auto message = [](const kez::kezerr::Err& e) {
    auto coded = kez::kezerr::As<kez::kezerr::Error>(e);
    return coded ? coded->Code() + ": " + coded->Message() : std::string("no error");
  };
  struct Case {
    std::string name;
    std::vector<srv::Reply> replies;
    std::string want;  // "" for success
    size_t sleeps;
    std::string cause;  // code of the failure's cause, "" for none
  };
  const Case cases[] = {
      {"succeeds after two pauses", {status("InProgress"), status("InProgress"), status("Succeeded")}, "", 2, ""},
      {"a failed job ends at once",
       {status("Failed")},
       "ResourceNotReady: failed waiting for successful resource state",
       0,
       ""},
      {"a missing job ends at once with its error as the cause",
       {coded(404, "ResourceNotFoundException")},
       "ResourceNotReady: failed waiting for successful resource state",
       0,
       "ResourceNotFoundException"},
      {"other errors and states keep it waiting",
       {coded(403, "AccessDeniedException"), coded(429, "ThrottlingException"), srv::Reply::Status(200, "{}"),
        status("Succeeded")},
       "",
       3,
       ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    sleeps.clear();
    const size_t before = server.Requests().size();
    server.Script(tc.replies);
    auto err = c.WaitUntilSuccessfulSigningJob(job);
    EXPECT_EQ(err ? message(err) : "", tc.want);
    EXPECT_EQ(sleeps, std::vector<std::chrono::nanoseconds>(tc.sleeps, 20s));
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size() - before, tc.replies.size());
    for (size_t i = before; i < reqs.size(); ++i) {
      EXPECT_EQ(reqs[i].Target, "/signing-jobs/job-1");
      EXPECT_NE(reqs[i].Header("User-Agent").find(" Waiter"), std::string::npos) << reqs[i].Header("User-Agent");
    }
    if (err) {
      auto cause = kez::kezerr::As<kez::kezerr::Error>(err)->OrigErr();
      EXPECT_EQ(kez::kezerr::CodeOf(cause), tc.cause);
    }
  }
  EXPECT_EQ(job->JobId, "job-1");

  sleeps.clear();
  server.SetDefault(status("InProgress"));
  size_t before = server.Requests().size();
  auto err = c.WaitUntilSuccessfulSigningJob(job);
  EXPECT_EQ(message(err), "ResourceNotReady: exceeded wait attempts");
  EXPECT_EQ(server.Requests().size() - before, 25u);
  EXPECT_EQ(sleeps, std::vector<std::chrono::nanoseconds>(24, 20s)) << "480 seconds of pauses in all";

  sleeps.clear();
  before = server.Requests().size();
  err = c.WaitUntilSuccessfulSigningJob(std::make_shared<ms::DescribeSigningJobInput>());
  EXPECT_EQ(message(err), "ResourceNotReady: exceeded wait attempts") << "a failed input check matches nothing";
  EXPECT_EQ(server.Requests().size(), before);
  EXPECT_EQ(sleeps.size(), 24u);

  sleeps.clear();
  before = server.Requests().size();
  err = c.WaitUntilSuccessfulSigningJobWithContext(
      kez::platform::Context::Background(), job,
      {kez::paging::WithWaiterMaxAttempts(2), kez::paging::WithWaiterDelay(kez::paging::ConstantWaiterDelay(1s))});
  EXPECT_EQ(message(err), "ResourceNotReady: exceeded wait attempts");
  EXPECT_EQ(server.Requests().size() - before, 2u);
  EXPECT_EQ(sleeps, std::vector<std::chrono::nanoseconds>{1s}) << "waiter options apply";
}

}  // namespace
