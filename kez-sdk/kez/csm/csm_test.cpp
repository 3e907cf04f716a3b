#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kez-sdk/kez/csm/metric.h"
#include "kez-sdk/kez/csm/reporter.h"

namespace kez::csm {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// A monitoring agent stand-in: a UDP socket on 127.0.0.1 that hands back
// each datagram it receives.
class UdpListener {
 public:
  UdpListener() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~UdpListener() { ::close(fd_); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  // The next datagram, or "<timeout>".
  std::string Receive(int timeoutMs = 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return "<timeout>";
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    return n < 0 ? "<error>" : std::string(buf, static_cast<size_t>(n));
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

const system_clock::time_point kNow = system_clock::time_point(milliseconds(1700000000123));

RequestInfo Request() {
  RequestInfo r;
  r.OperationName = "ListThings";
  r.ServiceID = "Things";
  r.UserAgent = "kez-sdk/1.0";
  r.Region = "rg-west-1";
  r.RequestID = "req-1";
  r.MaxRetries = 3;
  r.Created = kNow - milliseconds(250);
  r.AttemptStart = kNow - milliseconds(40);
  r.StatusCode = 200;
  r.AccessKey = [] { return std::optional<std::string>("AKID"); };
  return r;
}

class CsmTest : public ::testing::Test {
 protected:
  void TearDown() override { detail::ResetProcessReporter(); }
};

TEST(CsmAddress, Defaults) {
  EXPECT_EQ(AddressWithDefaults("", ""), "127.0.0.1:31000");
  EXPECT_EQ(AddressWithDefaults("LOCALHOST", "1"), "127.0.0.1:1");
  EXPECT_EQ(AddressWithDefaults("::1", "9000"), "[::1]:9000");
  EXPECT_EQ(AddressWithDefaults("agent", ""), "agent:31000");
}

TEST(CsmMetric, JsonKeepsFieldOrderAndEscapes) {
  Metric m;
  m.ClientID = "a<b>&c";
  m.Timestamp = 1700000000123;
  m.Type = "ApiCall";
  m.Region = "";
  m.MaxRetriesExceeded = 0;
  m.UserAgent = std::string("bad\xFFutf8");
  EXPECT_EQ(m.ToJSON(),
            "{\"ClientId\":\"a\\u003cb\\u003e\\u0026c\",\"Timestamp\":1700000000123,\"Type\":\"ApiCall\","
            "\"UserAgent\":\"bad\xEF\xBF\xBDutf8\",\"Region\":\"\",\"MaxRetriesExceeded\":0}");
  EXPECT_EQ(Metric{}.ToJSON(), "{}");
}

TEST(CsmMetric, TruncateFields) {
  Metric m;
  m.ClientID = std::string(300, 'c');
  m.UserAgent = std::string(256, 'u');
  m.KezException = std::string(200, 'e');
  m.FinalSDKExceptionMessage = std::string(600, 'm');
  m.TruncateFields();
  EXPECT_EQ(m.ClientID->size(), 255u);
  EXPECT_EQ(m.UserAgent->size(), 256u);
  EXPECT_EQ(m.KezException->size(), 128u);
  EXPECT_EQ(m.FinalSDKExceptionMessage->size(), 512u);
}

TEST(CsmMetric, ExceptionKinds) {
  for (const char* code : {"RequestError", "SerializationError", "RequestCanceled"})
    EXPECT_EQ(GetMetricException(code, "t").kind, MetricException::Kind::SDK) << code;
  EXPECT_EQ(GetMetricException("ThrottlingException", "t").kind, MetricException::Kind::Kez);
}

TEST(CsmQueue, DropsWhenFullOrPaused) {
  MetricChan ch(MetricsChannelSize);
  for (size_t i = 0; i < MetricsChannelSize; ++i) ASSERT_TRUE(ch.Push(Metric{}));
  EXPECT_FALSE(ch.Push(Metric{}));  // the 101st waiting record
  EXPECT_EQ(ch.Size(), MetricsChannelSize);
  MetricChan paused(4);
  paused.SetPaused(true);
  EXPECT_FALSE(paused.Push(Metric{}));
  paused.SetPaused(false);
  EXPECT_TRUE(paused.Push(Metric{}));
}

TEST_F(CsmTest, SendsDatagramsByteExact) {
  UdpListener agent;
  auto rep = Reporter::Start("app-1", agent.Address());
  ASSERT_TRUE(rep.has_value()) << rep.error().What();

  RequestInfo ok = Request();
  SendAPICallAttemptMetric(ok, kNow);
  EXPECT_EQ(agent.Receive(),
            "{\"ClientId\":\"app-1\",\"Api\":\"ListThings\",\"Service\":\"Things\",\"Timestamp\":1700000000123,"
            "\"Type\":\"ApiCallAttempt\",\"Version\":1,\"UserAgent\":\"kez-sdk/1.0\",\"AttemptLatency\":40,"
            "\"Region\":\"rg-west-1\",\"AccessKey\":\"AKID\",\"HttpStatusCode\":200,\"XVupnRequestId\":\"req-1\"}");
  SendAPICallMetric(ok, kNow);
  EXPECT_EQ(agent.Receive(),
            "{\"ClientId\":\"app-1\",\"Api\":\"ListThings\",\"Service\":\"Things\",\"Timestamp\":1700000000123,"
            "\"Type\":\"ApiCall\",\"AttemptCount\":1,\"Latency\":250,\"UserAgent\":\"kez-sdk/1.0\","
            "\"Region\":\"rg-west-1\",\"XVupnRequestId\":\"req-1\",\"FinalHttpStatusCode\":200,"
            "\"MaxRetriesExceeded\":0}");

  // Canceled in the send phase: no response, no region value, no credentials.
  RequestInfo canceled = Request();
  canceled.StatusCode.reset();
  canceled.Region.reset();
  canceled.RequestID = "";
  canceled.AccessKey = [] { return std::optional<std::string>(); };
  canceled.CodedError = {{"RequestCanceled", "RequestCanceled: request context canceled\ncaused by: deadline"}};
  SendAPICallAttemptMetric(canceled, kNow);
  EXPECT_EQ(agent.Receive(),
            "{\"ClientId\":\"app-1\",\"Api\":\"ListThings\",\"Service\":\"Things\",\"Timestamp\":1700000000123,"
            "\"Type\":\"ApiCallAttempt\",\"Version\":1,\"UserAgent\":\"kez-sdk/1.0\",\"AttemptLatency\":40,"
            "\"AccessKey\":\"\",\"XVupnRequestId\":\"\",\"SdkException\":\"RequestCanceled\","
            "\"SdkExceptionMessage\":\"RequestCanceled: request context canceled\\ncaused by: deadline\"}");
  SendAPICallMetric(canceled, kNow);
  EXPECT_EQ(agent.Receive(),
            "{\"ClientId\":\"app-1\",\"Api\":\"ListThings\",\"Service\":\"Things\",\"Timestamp\":1700000000123,"
            "\"Type\":\"ApiCall\",\"AttemptCount\":1,\"Latency\":250,\"UserAgent\":\"kez-sdk/1.0\","
            "\"XVupnRequestId\":\"\",\"FinalSdkException\":\"RequestCanceled\","
            "\"FinalSdkExceptionMessage\":\"RequestCanceled: request context canceled\\ncaused by: deadline\","
            "\"MaxRetriesExceeded\":0}");
}

TEST_F(CsmTest, ServiceErrorsAndRetries) {
  UdpListener agent;
  ASSERT_TRUE(Reporter::Start("app", agent.Address()).has_value());
  RequestInfo r = Request();
  r.StatusCode = 400;
  r.CodedError = {{"ValidationException", "ValidationException: bad"}};
  SendAPICallAttemptMetric(r, kNow);
  std::string attempt = agent.Receive();
  EXPECT_NE(attempt.find("\"HttpStatusCode\":400,\"XVupnRequestId\":\"req-1\",\"KezException\":\"ValidationException\","
                         "\"KezExceptionMessage\":\"ValidationException: bad\"}"),
            std::string::npos)
      << attempt;

  RequestInfo retried = Request();
  retried.RetryCount = 2;
  for (int i = 0; i < 3; ++i) SendAPICallAttemptMetric(retried, kNow);
  SendAPICallMetric(retried, kNow);
  for (int i = 0; i < 3; ++i) EXPECT_NE(agent.Receive().find("\"Type\":\"ApiCallAttempt\""), std::string::npos);
  std::string call = agent.Receive();
  EXPECT_NE(call.find("\"AttemptCount\":3,"), std::string::npos) << call;
  EXPECT_NE(call.find("\"MaxRetriesExceeded\":0}"), std::string::npos) << call;

  retried.RetryCount = 3;
  SendAPICallMetric(retried, kNow);
  EXPECT_NE(agent.Receive().find("\"MaxRetriesExceeded\":1}"), std::string::npos);
}

TEST_F(CsmTest, StartIsProcessWide) {
  UdpListener agent;
  auto first = Reporter::Start("app", agent.Address());
  ASSERT_TRUE(first.has_value());
  auto again = Reporter::Start("app", agent.Address());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(first->get(), again->get());

  auto otherID = Reporter::Start("other", agent.Address());
  ASSERT_FALSE(otherID.has_value());
  EXPECT_EQ(otherID.error().What(), "inconsistent client IDs. \"app\" was expected, but received \"other\"");
  auto otherURL = Reporter::Start("app", "127.0.0.1:1");
  ASSERT_FALSE(otherURL.has_value());
  EXPECT_EQ(otherURL.error().What(),
            "inconsistent URLs. \"" + agent.Address() + "\" was expected, but received \"127.0.0.1:1\"");
  EXPECT_EQ(Reporter::Current().get(), first->get());  // left untouched
}

TEST_F(CsmTest, DialFailureClearsReporter) {
  auto r = Reporter::Start("app", "127.0.0.1:no-such-service");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().What().rfind("UDPError: Could not connect\ncaused by: dial udp 127.0.0.1:no-such-service", 0),
            0u)
      << r.error().What();
  EXPECT_EQ(Reporter::Current(), nullptr);
  SendAPICallMetric(Request(), kNow);  // no reporter: nothing happens
}

TEST_F(CsmTest, ClosedReporterDropsRecords) {
  UdpListener agent;
  auto rep = Reporter::Start("app", agent.Address());
  ASSERT_TRUE(rep.has_value());
  (*rep)->Close();
  EXPECT_TRUE((*rep)->Metrics().Paused());
  SendAPICallMetric(Request(), kNow);
  EXPECT_EQ((*rep)->Metrics().Size(), 0u);
  EXPECT_EQ(agent.Receive(200), "<timeout>");
}

}  // namespace
}  // namespace kez::csm
