#include "base/httpserver/server.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/loopbackhttp/client.h"

namespace base::httpserver {
namespace {

using tests::support::loopbackhttp::Client;

Response Text(std::string body, int status = 200) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Handle("GET", "/hello", [](const Request& r) { return Text("hello " + std::string(r.Header("X-Name"))); });
    server_.Handle("POST", "/echo", [](const Request& r) { return Text(r.method + " " + r.target + " " + r.body); });
    server_.Handle(kAnyMethod, "/any", [](const Request& r) { return Text("any " + r.method); });
    server_.Handle("GET", "/boom", [](const Request&) -> Response { throw std::runtime_error("kaput"); });
  }
  std::uint16_t Start() {
    auto port = server_.Listen(0);
    EXPECT_TRUE(port.has_value()) << port.error().What();
    return port.value_or(0);
  }
  Server server_;
};

TEST_F(ServerTest, ListensOnAnOsPickedPortAndRefusesASecondListen) {
  EXPECT_FALSE(server_.IsListening());
  EXPECT_EQ(server_.Port(), 0);
  std::uint16_t port = Start();
  EXPECT_NE(port, 0);
  EXPECT_EQ(server_.Port(), port);
  auto again = server_.Listen(0);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(server_.Port(), port);
}

TEST_F(ServerTest, ListenOnATakenPortFails) {
  std::uint16_t port = Start();
  Server other;
  auto r = other.Listen(port);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().What().find("127.0.0.1:" + std::to_string(port)), std::string::npos) << r.error().What();
  EXPECT_FALSE(other.IsListening());
}

TEST_F(ServerTest, RoutesMatchMethodAndPathExactly) {
  Client client(Start());
  struct Case {
    const char* name;
    const char* method;
    const char* target;
    int status;
    const char* body;
  };
  const Case cases[] = {
      {"exact GET", "GET", "/hello", 200, "hello "},
      {"query is not part of the path", "POST", "/echo?x=1", 200, "POST /echo?x=1 payload"},
      {"wrong method", "PUT", "/echo", 404, "404 page not found\n"},
      {"trailing slash", "GET", "/hello/", 404, "404 page not found\n"},
      {"prefix only", "GET", "/hell", 404, "404 page not found\n"},
      {"any method: PUT", "PUT", "/any", 200, "any PUT"},
      {"any method: OPTIONS", "OPTIONS", "/any", 200, "any OPTIONS"},
  };
  for (const auto& c : cases) {
    auto r = client.Do(c.method, c.target, "payload");
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().What();
    EXPECT_EQ(r->status, c.status) << c.name;
    EXPECT_EQ(r->body, c.body) << c.name;
  }
}

TEST_F(ServerTest, HandlerSeesHeadersAndFallbackTakesUnmatched) {
  server_.SetFallback([](const Request& r) { return Text("fallback " + r.target, 299); });
  Client client(Start());
  auto hello = client.Do("GET", "/hello", "", {{"x-name", "ada"}});
  ASSERT_TRUE(hello.has_value());
  EXPECT_EQ(hello->body, "hello ada");
  auto other = client.Do("DELETE", "/nowhere?q");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->status, 299);
  EXPECT_EQ(other->body, "fallback /nowhere?q");
}

TEST_F(ServerTest, ThrowingHandlerGives500AndTheConnectionKeepsServing) {
  Client client(Start());
  auto boom = client.Do("GET", "/boom");
  ASSERT_TRUE(boom.has_value());
  EXPECT_EQ(boom->status, 500);
  auto next = client.Do("GET", "/hello");
  ASSERT_TRUE(next.has_value()) << next.error().What();
  EXPECT_EQ(next->status, 200);
}

TEST_F(ServerTest, KeepAliveServesManyRequestsOnOneConnection) {
  Client client(Start());
  for (int i = 0; i < 50; ++i) {
    auto r = client.Post("/echo", std::to_string(i));
    ASSERT_TRUE(r.has_value()) << r.error().What();
    EXPECT_EQ(r->body, "POST /echo " + std::to_string(i));
  }
  EXPECT_EQ(server_.OpenConnections(), 1u);
}

TEST_F(ServerTest, ClosedConnectionsAreReaped) {
  std::uint16_t port = Start();
  for (int i = 0; i < 40; ++i) {
    Client client(port);
    auto r = client.Do("GET", "/hello", "", {}, /*keepAlive=*/false);
    ASSERT_TRUE(r.has_value()) << r.error().What();
  }
  for (int i = 0; i < 200 && server_.OpenConnections() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(server_.OpenConnections(), 0u);
}

TEST_F(ServerTest, ExpectContinueIsAnsweredAndOversizedBodiesRefused) {
  ServerOptions limits;
  limits.MaxBodyBytes = 1024;
  Server small(limits);
  small.Handle("POST", "/echo", [](const Request& r) { return Text(std::to_string(r.body.size())); });
  auto port = small.Listen(0);
  ASSERT_TRUE(port.has_value());
  Client client(*port);
  auto ok = client.Do("POST", "/echo", std::string(1000, 'a'), {{"Expect", "100-continue"}});
  ASSERT_TRUE(ok.has_value()) << ok.error().What();
  EXPECT_EQ(ok->body, "1000");
  auto big = client.Do("POST", "/echo", std::string(5000, 'a'));
  ASSERT_TRUE(big.has_value()) << big.error().What();
  EXPECT_EQ(big->status, 413);
}

TEST_F(ServerTest, ObserverRecordsEveryExchange) {
  std::mutex mu;
  std::vector<std::pair<std::string, int>> seen;
  ServerOptions options;
  options.Observer = [&](const Request& req, const Response& res) {
    std::lock_guard lock(mu);
    seen.emplace_back(req.method + " " + req.target + " " + req.body, res.status);
  };
  Server recording(options);
  recording.SetFallback([](const Request&) { return Text("", 204); });
  auto port = recording.Listen(0);
  ASSERT_TRUE(port.has_value());
  Client client(*port);
  ASSERT_TRUE(client.Do("PUT", "/a?b", "x").has_value());
  ASSERT_TRUE(client.Do("GET", "/c").has_value());
  std::lock_guard lock(mu);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<std::string, int>{"PUT /a?b x", 204}));
  EXPECT_EQ(seen[1], (std::pair<std::string, int>{"GET /c ", 204}));
}

TEST_F(ServerTest, CloseListenerKeepsOpenConnectionsAndRelistenServesTheSameRoutes) {
  std::uint16_t port = Start();
  Client kept(port);
  ASSERT_TRUE(kept.Do("GET", "/hello").has_value());
  ASSERT_TRUE(server_.CloseListener().has_value());
  EXPECT_TRUE(server_.CloseListener().has_value());  // nothing to close: success
  EXPECT_EQ(server_.Port(), 0);
  Client fresh(port);
  EXPECT_FALSE(fresh.Do("GET", "/hello").has_value());
  auto still = kept.Do("GET", "/hello");
  ASSERT_TRUE(still.has_value()) << still.error().What();
  EXPECT_EQ(still->status, 200);

  std::uint16_t second = Start();
  Client again(second);
  auto r = again.Do("GET", "/hello");
  ASSERT_TRUE(r.has_value()) << r.error().What();
  EXPECT_EQ(r->status, 200);
}

TEST_F(ServerTest, StopClosesIdleAndHalfReadConnectionsAndJoins) {
  std::uint16_t port = Start();
  Client idle(port);
  ASSERT_TRUE(idle.Do("GET", "/hello").has_value());
  // A peer that sent only part of a request blocks its thread in a read.
  int raw = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const char partial[] = "POST /echo HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc";
  ASSERT_GT(::write(raw, partial, sizeof partial - 1), 0);
  for (int i = 0; i < 200 && server_.OpenConnections() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(server_.OpenConnections(), 2u);
  server_.Stop();
  EXPECT_FALSE(server_.IsListening());
  EXPECT_EQ(server_.OpenConnections(), 0u);
  char buf[16];
  EXPECT_EQ(::read(raw, buf, sizeof buf), 0);  // the server closed it
  ::close(raw);
  EXPECT_FALSE(idle.Do("GET", "/hello").has_value());
}

TEST_F(ServerTest, FailedWritesAreReported) {
  std::mutex mu;
  std::condition_variable cv;
  bool peerGone = false;
  std::vector<std::string> failures;
  ServerOptions options;
  options.OnWriteError = [&](const Request& r, const std::string& why) {
    std::lock_guard lock(mu);
    failures.push_back(r.target + ": " + why);
    cv.notify_all();
  };
  Server server(options);
  server.Handle("GET", "/big", [&](const Request&) {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return peerGone; });
    return Text(std::string(16 * 1024 * 1024, 'x'));
  });
  auto port = server.Listen(0);
  ASSERT_TRUE(port.has_value());
  int raw = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(*port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const char req[] = "GET /big HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_GT(::write(raw, req, sizeof req - 1), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  linger reset{1, 0};  // close with a reset, so the answer cannot be delivered
  ::setsockopt(raw, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(raw);
  {
    std::unique_lock lock(mu);
    peerGone = true;
    cv.notify_all();
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return !failures.empty(); }));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("/big: ", 0), 0u) << failures[0];
  }
}

// The first IPv4 address of this host that is not loopback, if any.
std::optional<std::string> NonLoopbackAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
    if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    found = text;
  }
  ::freeifaddrs(list);
  return found;
}

TEST_F(ServerTest, AnswersOnLoopbackOnly) {
  std::uint16_t port = Start();
  auto other = NonLoopbackAddress();
  if (!other) GTEST_SKIP() << "host has no non-loopback IPv4 address";
  Client outside(port, *other);
  EXPECT_FALSE(outside.Do("GET", "/hello").has_value());
  Client inside(port);
  EXPECT_TRUE(inside.Do("GET", "/hello").has_value());
}

}  // namespace
}  // namespace base::httpserver
