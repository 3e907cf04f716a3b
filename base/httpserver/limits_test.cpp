// The server against clients that hold connections open without asking
// anything, send oversized headers, stall in the middle of a request, or
// whose handlers block.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/httpserver/server.h"
#include "tests/support/loopbackhttp/client.h"

namespace base::httpserver {
namespace {

using tests::support::loopbackhttp::Client;

int Connect(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

Response Pong(const Request&) {
  Response r;
  r.body = "pong";
  return r;
}

// A server in a process of its own whose descriptors are limited to 1024,
// so that a flood of idle connections meets the limit there.
class LimitedServer {
 public:
  LimitedServer() {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pipeFds[0]);
      rlimit lim{1024, 1024};
      ::setrlimit(RLIMIT_NOFILE, &lim);
      ServerOptions o;
      o.IdleTimeout = std::chrono::seconds(60);  // the flood must not simply time out
      Server server(o);
      server.Handle("GET", "/ping", Pong);
      auto port = server.Listen(0);
      std::uint16_t p = port ? *port : 0;
      if (::write(pipeFds[1], &p, sizeof p) != sizeof p) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    if (::read(pipeFds[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
    ::close(pipeFds[0]);
  }
  ~LimitedServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::uint16_t Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

TEST(ServerLimitsTest, AnIdleFloodBeyondTheDescriptorLimitDoesNotStopAnswers) {
  rlimit lim{};
  ::getrlimit(RLIMIT_NOFILE, &lim);
  if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < 2200) GTEST_SKIP() << "needs 2200 descriptors for the clients";
  rlimit raised{std::max<rlim_t>(lim.rlim_cur, 2200), lim.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);

  LimitedServer server;
  ASSERT_NE(server.Port(), 0);
  std::vector<int> idle;
  for (int i = 0; i < 2000; ++i) {
    int fd = Connect(server.Port());
    if (fd < 0) break;
    // Half of them start a request and never finish it.
    if (i % 2 == 0) (void)::write(fd, "GET /ping HTTP/1.1\r\nHost: x\r\n", 29);
    idle.push_back(fd);
  }
  EXPECT_GT(idle.size(), 1500u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  Client client(server.Port());
  auto answer = client.Do("GET", "/ping", "", {}, false);
  ASSERT_TRUE(answer.has_value()) << answer.error().What();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "pong");
  for (int fd : idle) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &lim);
}

TEST(ServerLimitsTest, OversizedHeadersAreAnsweredBeforeClosing) {
  ServerOptions o;
  o.MaxHeaderBytes = 1024;
  Server server(o);
  server.Handle("GET", "/ping", Pong);
  auto port = server.Listen(0);
  ASSERT_TRUE(port.has_value());
  Client client(*port);
  auto answer = client.Do("GET", "/ping", "", {{"X-Big", std::string(4096, 'a')}});
  ASSERT_TRUE(answer.has_value()) << answer.error().What();
  EXPECT_EQ(answer->status, 431);
}

TEST(ServerLimitsTest, AStalledRequestTimesOutAndFreesItsConnection) {
  ServerOptions o;
  o.IdleTimeout = std::chrono::milliseconds(200);
  o.BodyTimeout = std::chrono::milliseconds(200);
  Server server(o);
  server.Handle("POST", "/ping", Pong);
  auto port = server.Listen(0);
  ASSERT_TRUE(port.has_value());
  int stalledHeader = Connect(*port);
  int stalledBody = Connect(*port);
  ASSERT_GE(stalledHeader, 0);
  ASSERT_GE(stalledBody, 0);
  (void)::write(stalledHeader, "POST /ping HTTP/1.1\r\n", 21);
  std::string head = "POST /ping HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nonly part";
  (void)::write(stalledBody, head.data(), head.size());
  // Both are closed by the server: a read sees the end.
  for (int fd : {stalledHeader, stalledBody}) {
    char buf[64];
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    EXPECT_EQ(::read(fd, buf, sizeof buf), 0);
    ::close(fd);
  }
  Client client(*port);
  auto answer = client.Do("POST", "/ping", "x");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 200);
}

// A handler that blocks holds its own request only: the connection's
// neighbours are answered meanwhile.
TEST(ServerLimitsTest, ABlockedHandlerDoesNotHoldOthersUp) {
  Server server;
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  server.Handle("GET", "/block", [&](const Request&) {
    std::unique_lock l(mu);
    cv.wait(l, [&] { return release; });
    return Pong(Request{});
  });
  server.Handle("GET", "/ping", Pong);
  auto port = server.Listen(0);
  ASSERT_TRUE(port.has_value());
  std::vector<std::thread> blocked;
  for (int i = 0; i < 8; ++i) {
    blocked.emplace_back([p = *port] {
      Client c(p);
      (void)c.Do("GET", "/block");
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Client client(*port);
  auto answer = client.Do("GET", "/ping");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->body, "pong");
  {
    std::lock_guard l(mu);
    release = true;
  }
  cv.notify_all();
  for (auto& t : blocked) t.join();
}

}  // namespace
}  // namespace base::httpserver
