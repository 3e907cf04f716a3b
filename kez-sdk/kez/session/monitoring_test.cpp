#include "kez-sdk/kez/session/monitoring.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kez::session {
namespace {

class MonitoringTest : public ::testing::Test {
 protected:
  void TearDown() override { csm::detail::ResetProcessReporter(); }
  std::vector<std::string> lines_;
  LogLine log_ = [this](const std::string& l) { lines_.push_back(l); };
};

TEST_F(MonitoringTest, EnabledStartsReporterAndSendsToAgent) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);

  SessionSources s;
  s.CSM = {true, "localhost", std::to_string(ntohs(a.sin_port)), "cid"};
  auto rep = EnableMonitoring(s, log_);
  ASSERT_TRUE(rep.has_value()) << rep.error().What();
  ASSERT_NE(*rep, nullptr);
  EXPECT_EQ((*rep)->URL(), "127.0.0.1:" + s.CSM.Port);
  EXPECT_EQ(lines_, std::vector<std::string>{"Enabling CSM"});

  csm::RequestInfo r;
  r.OperationName = "Op";
  csm::SendAPICallMetric(r, std::chrono::system_clock::time_point(std::chrono::milliseconds(5)));
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  char buf[2048];
  ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  std::string got(buf, n > 0 ? static_cast<size_t>(n) : 0);
  EXPECT_EQ(got.rfind("{\"ClientId\":\"cid\",\"Api\":\"Op\",\"Service\":\"\",\"Timestamp\":5,\"Type\":\"ApiCall\"", 0),
            0u)
      << got;
  ::close(fd);
}

TEST_F(MonitoringTest, OffOrUnreadable) {
  SessionSources off;
  auto none = EnableMonitoring(off, log_);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, nullptr);
  EXPECT_TRUE(lines_.empty());

  SessionSources broken;
  broken.CSM.Enabled = true;
  broken.CSMLoadError = base::Error("SharedConfigLoadError: failed to load config file, /x");
  auto r = EnableMonitoring(broken, log_);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, nullptr);
  EXPECT_EQ(lines_, std::vector<std::string>{
                        "ERROR: failed to load CSM configuration, SharedConfigLoadError: failed to load config file, /x"});
  EXPECT_TRUE(EnableMonitoring(broken, nullptr).has_value());  // no logger: nothing written
}

TEST_F(MonitoringTest, StartFailureEndsConstruction) {
  SessionSources s;
  s.CSM = {true, "127.0.0.1", "not-a-port", "cid"};
  auto r = EnableMonitoring(s, log_);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().What().rfind("UDPError: Could not connect", 0), 0u);
}

}  // namespace
}  // namespace kez::session
