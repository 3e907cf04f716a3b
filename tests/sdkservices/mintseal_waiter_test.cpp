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
  const std::string failed = "ResourceNotReady: failed waiting for successful resource state";
  sdkservices::ExpectWaits(
      server, sleeps,
      {
          {"succeeds after two pauses", {status("InProgress"), status("InProgress"), status("Succeeded")}, "", 2, ""},
          {"a failed job ends at once", {status("Failed")}, failed, 0, ""},
          {"a missing job ends at once with its error as the cause", {coded(404, "ResourceNotFoundException")},
           failed, 0, "ResourceNotFoundException"},
          {"other errors and states keep it waiting",
           {coded(403, "AccessDeniedException"), coded(429, "ThrottlingException"), srv::Reply::Status(200, "{}"),
            status("Succeeded")},
           "", 3, ""},
      },
      20s, [&] { return c.WaitUntilSuccessfulSigningJob(job); },
      [](const srv::RecordedRequest& r) { EXPECT_EQ(r.Target, "/signing-jobs/job-1"); });
  EXPECT_EQ(job->JobId, "job-1");

  sleeps.clear();
  server.SetDefault(status("InProgress"));
  size_t before = server.Requests().size();
  auto err = c.WaitUntilSuccessfulSigningJob(job);
  EXPECT_EQ(sdkservices::CodedText(err), "ResourceNotReady: exceeded wait attempts");
  EXPECT_EQ(server.Requests().size() - before, 25u);
  EXPECT_EQ(sleeps, std::vector<std::chrono::nanoseconds>(24, 20s)) << "480 seconds of pauses in all";

  sleeps.clear();
  before = server.Requests().size();
  err = c.WaitUntilSuccessfulSigningJob(std::make_shared<ms::DescribeSigningJobInput>());
  EXPECT_EQ(sdkservices::CodedText(err), "ResourceNotReady: exceeded wait attempts") << "a failed input check matches nothing";
  EXPECT_EQ(server.Requests().size(), before);
  EXPECT_EQ(sleeps.size(), 24u);

  sleeps.clear();
  before = server.Requests().size();
  err = c.WaitUntilSuccessfulSigningJobWithContext(
      kez::platform::Context::Background(), job,
      {kez::paging::WithWaiterMaxAttempts(2), kez::paging::WithWaiterDelay(kez::paging::ConstantWaiterDelay(1s))});
  EXPECT_EQ(sdkservices::CodedText(err), "ResourceNotReady: exceeded wait attempts");
  EXPECT_EQ(server.Requests().size() - before, 2u);
  EXPECT_EQ(sleeps, std::vector<std::chrono::nanoseconds>{1s}) << "waiter options apply";
}

}  // namespace
