// Websocket routes against a real websocket client: admission, the
// handshake, messages both ways, closing from either side, concurrent
// senders, a stalled peer, Stop, and the connection bound.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/httpserver/server.h"
#include "tests/support/loopbackhttp/client.h"
#include "tests/support/loopbackhttp/websocket_client.h"

namespace base::httpserver {
namespace {

using tests::support::loopbackhttp::Client;
using tests::support::loopbackhttp::WebSocketClient;

// What the server side of a test saw, for the test thread to wait on.
struct Seen {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> events;
  std::shared_ptr<WebSocket> held;

  void Add(std::string e) {
    std::lock_guard lock(mu);
    events.push_back(std::move(e));
    cv.notify_all();
  }
  // Waits until an event equal to e has been added.
  bool WaitFor(const std::string& e) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] {
      for (const auto& x : events) {
        if (x == e) return true;
      }
      return false;
    });
  }
};

std::unique_ptr<WebSocketClient> MustDial(std::uint16_t port, const std::string& target = "/ws",
                                          const Headers& headers = {}) {
  auto d = WebSocketClient::Dial(port, target, headers);
  EXPECT_TRUE(d.has_value()) << (d ? "" : d.error().What());
  if (!d) return nullptr;
  EXPECT_TRUE(d->client) << d->refusal.status << " " << d->refusal.body;
  return std::move(d->client);
}

class WebSocketTest : public ::testing::Test {
 protected:
  // An echo route that greets first and reports how its session ended.
  void SetUp() override {
    WebSocketRoute route;
    route.Admit = [](const Request& r) -> std::optional<Response> {
      if (r.Header("Origin") == "http://elsewhere.example") return Response{403, {}, "not from here\n"};
      return std::nullopt;
    };
    route.Open = [this](const Request& r, std::shared_ptr<WebSocket> ws) {
      (void)ws->SendText("hello " + std::string(r.Header("X-Name")));
      while (true) {
        auto m = ws->Read();
        if (!m) {
          auto code = ws->PeerCloseCode();
          seen_.Add(code ? "closed " + std::to_string(*code) : "failed");
          return;
        }
        if (*m == "close") {
          ws->Close();
          continue;
        }
        (void)ws->SendText("echo " + *m);
      }
    };
    server_.HandleWebSocket("/ws", route);
    server_.Handle("GET", "/plain", [](const Request&) { return Response{200, {}, "plain"}; });
  }
  std::uint16_t Start() {
    auto port = server_.Listen(0);
    EXPECT_TRUE(port.has_value());
    return port.value_or(0);
  }
  Seen seen_;
  Server server_;
};

TEST_F(WebSocketTest, EchoesMessagesAfterItsGreetingBesidePlainRoutes) {
  auto port = Start();
  auto c = MustDial(port, "/ws?x=1", {{"X-Name", "you"}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Read().value_or("?"), "hello you");
  for (const std::string& text : {std::string("one"), std::string(), std::string(5000, 'x')}) {
    ASSERT_TRUE(c->Send(text).has_value());
    auto m = c->Read();
    ASSERT_TRUE(m.has_value());
    EXPECT_TRUE(*m == "echo " + text) << m->size();
  }
  Client http(port);
  auto plain = http.Do("GET", "/plain");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->body, "plain");
}

TEST_F(WebSocketTest, RefusalsAnswerOverHttpAndOpenNothing) {
  auto port = Start();
  auto refused = WebSocketClient::Dial(port, "/ws", {{"Origin", "http://elsewhere.example"}});
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->client);
  EXPECT_EQ(refused->refusal.status, 403);
  EXPECT_EQ(refused->refusal.body, "not from here\n");

  Client http(port);
  auto notUpgrade = http.Do("GET", "/ws");
  ASSERT_TRUE(notUpgrade.has_value());
  EXPECT_EQ(notUpgrade->status, 400);

  // Not a route for websockets: the ordinary table answers.
  auto elsewhere = WebSocketClient::Dial(port, "/plain");
  ASSERT_TRUE(elsewhere.has_value());
  EXPECT_FALSE(elsewhere->client);
  EXPECT_EQ(elsewhere->refusal.status, 200);
  std::lock_guard lock(seen_.mu);
  EXPECT_TRUE(seen_.events.empty());
}

TEST_F(WebSocketTest, ClosingFromEitherSideEndsBothEnds) {
  auto port = Start();
  {
    auto c = MustDial(port);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->Read().has_value());
    ASSERT_TRUE(c->Close(1001).has_value());
    EXPECT_TRUE(seen_.WaitFor("closed 1001"));
  }
  {
    auto c = MustDial(port);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->Read().has_value());
    ASSERT_TRUE(c->Send("close").has_value());
    auto r = c->Read();
    EXPECT_FALSE(r.has_value());
    EXPECT_EQ(c->CloseCode(), std::optional<std::uint16_t>(1000));
  }
  {
    auto c = MustDial(port);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->Read().has_value());
    c->Drop();
    EXPECT_TRUE(seen_.WaitFor("failed"));
  }
}

TEST(WebSocketSessions, ConcurrentSendersDeliverWholeMessagesAndDroppingTheLastHoldCloses) {
  Seen seen;  // outlives the server, whose handlers write to it until it stops
  Server server;
  WebSocketRoute route;
  route.Open = [&](const Request&, std::shared_ptr<WebSocket> ws) {
    std::lock_guard lock(seen.mu);
    seen.held = std::move(ws);
    seen.cv.notify_all();
  };
  server.HandleWebSocket("/ws", route);
  auto port = server.Listen(0).value_or(0);
  auto c = MustDial(port);
  ASSERT_TRUE(c);
  std::shared_ptr<WebSocket> ws;
  {
    std::unique_lock lock(seen.mu);
    ASSERT_TRUE(seen.cv.wait_for(lock, std::chrono::seconds(30), [&] { return seen.held != nullptr; }));
    ws = std::move(seen.held);
  }
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(ws->SendText(std::to_string(t) + ":" + std::to_string(i) + ":" + std::string(1000, 'p')));
      }
    });
  }
  std::set<std::string> got;
  for (int i = 0; i < kThreads * kEach; ++i) {
    auto m = c->Read();
    ASSERT_TRUE(m.has_value()) << m.error().What();
    EXPECT_EQ(m->size() > 1000 ? m->substr(m->size() - 1000) : "", std::string(1000, 'p'));
    got.insert(m->substr(0, m->rfind(':')));
  }
  for (auto& s : senders) s.join();
  EXPECT_EQ(got.size(), static_cast<size_t>(kThreads * kEach));

  ws.reset();  // the last hold
  auto end = c->Read();
  EXPECT_FALSE(end.has_value());
  EXPECT_EQ(c->CloseCode(), std::optional<std::uint16_t>(1000));
}

TEST(WebSocketSessions, APeerThatStopsReadingFailsTheSenderAfterTheWriteTimeout) {
  Server server;
  std::promise<Status> outcome;
  WebSocketRoute route;
  route.Options.WriteTimeout = std::chrono::milliseconds(200);
  route.Open = [&](const Request&, std::shared_ptr<WebSocket> ws) {
    std::string big(1 << 20, 'b');
    for (int i = 0; i < 1024; ++i) {
      if (auto s = ws->SendText(big); !s) {
        outcome.set_value(s);
        return;
      }
    }
    outcome.set_value({});
  };
  server.HandleWebSocket("/ws", route);
  auto port = server.Listen(0).value_or(0);
  auto c = MustDial(port);  // and never read
  ASSERT_TRUE(c);
  auto s = outcome.get_future().get();
  EXPECT_FALSE(s.has_value()) << "a gigabyte cannot fit in the socket buffers";
}

TEST(WebSocketSessions, StopEndsABlockedReaderAndLaterCallsFailAtOnce) {
  Server server;
  Seen seen;
  WebSocketRoute route;
  route.Open = [&](const Request&, std::shared_ptr<WebSocket> ws) {
    {
      std::lock_guard lock(seen.mu);
      seen.held = ws;
    }
    seen.Add("open");
    auto r = ws->Read();
    seen.Add(r ? "message" : "ended");
  };
  server.HandleWebSocket("/ws", route);
  auto port = server.Listen(0).value_or(0);
  auto c = MustDial(port);
  ASSERT_TRUE(c);
  ASSERT_TRUE(seen.WaitFor("open"));
  server.Stop();
  EXPECT_TRUE(seen.WaitFor("ended"));
  std::lock_guard lock(seen.mu);
  EXPECT_FALSE(seen.held->SendText("late").has_value());
  EXPECT_FALSE(seen.held->Read().has_value());
}

TEST(WebSocketSessions, WebSocketsCountAgainstTheBoundAndAreNeverEvictedForRoom) {
  ServerOptions o;
  o.MaxConnections = 2;
  Seen seen;  // outlives the server, whose handlers write to it until it stops
  Server server(o);
  WebSocketRoute route;
  route.Open = [&](const Request&, std::shared_ptr<WebSocket> ws) {
    seen.Add("open");
    while (ws->Read()) {
    }
    seen.Add("ended");
  };
  server.HandleWebSocket("/ws", route);
  server.Handle("GET", "/plain", [](const Request&) { return Response{200, {}, "plain"}; });
  auto port = server.Listen(0).value_or(0);
  auto a = MustDial(port);
  auto b = MustDial(port);
  ASSERT_TRUE(a && b);
  // Both are sessions the server must keep: a third connection finds no
  // idle one to close and is turned away.
  Client http(port);
  EXPECT_FALSE(http.Do("GET", "/plain").has_value());
  EXPECT_EQ(server.OpenConnections(), 2u);
  ASSERT_TRUE(a->Send("still here").has_value());

  ASSERT_TRUE(b->Close(1000).has_value());
  ASSERT_TRUE(seen.WaitFor("ended"));
  // Room again once the closed one's connection is released, which follows
  // the end of its handler.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (server.OpenConnections() > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(server.OpenConnections(), 1u);
  Client retry(port);
  auto answered = retry.Do("GET", "/plain");
  ASSERT_TRUE(answered.has_value()) << answered.error().What();
  EXPECT_EQ(answered->body, "plain");
}

}  // namespace
}  // namespace base::httpserver
