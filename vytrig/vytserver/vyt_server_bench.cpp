// Round trip of one getContextValue request over a loopback keep-alive
// connection, with the 50th and 99th percentile latency as counters, beside
// the floor of any such exchange: the same bytes echoed by a plain socket
// loop (its p50 is what the callback server's is measured against).
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopbackhttp/client.h"
#include "vytrig/vytserver/testsupport/fakes.h"
#include "vytrig/vytserver/vyt_server.h"

namespace {

namespace vs = vytrig::vytserver;
using nlohmann::json;

void BM_GetContextValueRoundTrip(benchmark::State& state) {
  auto log = std::make_shared<vytrig::logger::Logger>("bench", std::make_shared<vytrig::logger::MemorySink>(),
                                                      vytrig::logger::Level::Warning);
  auto tracker = vs::testRunTracker::NewTestRunTracker(log);
  auto context = std::make_shared<vs::testsupport::MemoryContext>(
      json{{"device", {{"id", "dev1"}, {"connectivity", {{"protocol", "ssh"}, {"ip", "127.0.0.1"}}}}},
           {"testData", {{"testArtifactsPath", "/tmp/a"}, {"sourcePath", "/tmp/s"}}}});
  vs::runtypes::TestCaseInfo info;
  info.Id = "case";
  info.GroupId = "grp";
  info.UniqueId = "grp_case";
  (void)tracker->StoreTestRun("grp_case", std::make_shared<vs::testsupport::FakeTestRun>(info, "/tmp", context));
  auto config = vs::config::NewServerConfig(log, log, tracker, nullptr, nullptr);
  auto server = vs::NewVytServer(*config, std::make_shared<vs::testsupport::MemoryResults>());
  if (!server->StartListening(0)) {
    state.SkipWithError("cannot listen");
    return;
  }
  tests::support::loopbackhttp::Client client(static_cast<std::uint16_t>((*config)->ListeningPort()));
  const std::string body =
      json{{"secret", (*config)->Secret()}, {"uniqueId", "grp_case"}, {"jsonPath", "$.device.connectivity.ip"}}.dump();

  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto r = client.Post("/getContextValue/v1", body);
    auto t1 = std::chrono::steady_clock::now();
    if (!r || r->status != 200) {
      state.SkipWithError("request failed");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto pct = [&](double p) { return micros[static_cast<std::size_t>(p * static_cast<double>(micros.size() - 1))]; };
  state.counters["p50_us"] = pct(0.50);
  state.counters["p99_us"] = pct(0.99);
}
BENCHMARK(BM_GetContextValueRoundTrip)->MinTime(2.0)->UseRealTime();

// A blocking echo of a request's bytes and an answer's bytes over a
// loopback connection, served by a thread of its own.
class RawEcho {
 public:
  static constexpr std::size_t kRequest = 160, kAnswer = 230;  // about what getContextValue sends and gets

  RawEcho() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    server_ = std::thread([this] { Serve(); });
    client_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ok_ = ::connect(client_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawEcho() {
    ::close(client_);
    if (server_.joinable()) server_.join();
    ::close(listener_);
  }
  bool Ok() const { return ok_; }

  bool RoundTrip() {
    if (::send(client_, request_.data(), request_.size(), MSG_NOSIGNAL) < 0) return false;
    return ReadAll(client_, buf_, kAnswer);
  }

 private:
  static bool ReadAll(int fd, char* buf, std::size_t want) {
    std::size_t got = 0;
    while (got < want) {
      ssize_t n = ::recv(fd, buf + got, want - got, 0);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }
  void Serve() {
    int fd = ::accept(listener_, nullptr, nullptr);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buf[kRequest];
    std::string answer(kAnswer, 'a');
    while (ReadAll(fd, buf, kRequest)) {
      if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) break;
    }
    ::close(fd);
  }

  int listener_ = -1, client_ = -1;
  bool ok_ = false;
  std::thread server_;
  std::string request_ = std::string(kRequest, 'r');
  char buf_[kAnswer];
};

// The callback server's round trip beside the raw echo, one of each per
// iteration so that both meet the same machine load; "ratio" is the first
// p50 over the second (goal: at most 2).
void BM_GetContextValueAgainstRawEcho(benchmark::State& state) {
  auto log = std::make_shared<vytrig::logger::Logger>("bench", std::make_shared<vytrig::logger::MemorySink>(),
                                                      vytrig::logger::Level::Warning);
  auto tracker = vs::testRunTracker::NewTestRunTracker(log);
  auto context = std::make_shared<vs::testsupport::MemoryContext>(
      json{{"device", {{"id", "dev1"}, {"connectivity", {{"protocol", "ssh"}, {"ip", "127.0.0.1"}}}}}});
  vs::runtypes::TestCaseInfo info;
  info.Id = "case";
  info.GroupId = "grp";
  info.UniqueId = "grp_case";
  (void)tracker->StoreTestRun("grp_case", std::make_shared<vs::testsupport::FakeTestRun>(info, "/tmp", context));
  auto config = vs::config::NewServerConfig(log, log, tracker, nullptr, nullptr);
  auto server = vs::NewVytServer(*config, std::make_shared<vs::testsupport::MemoryResults>());
  RawEcho echo;
  if (!server->StartListening(0) || !echo.Ok()) {
    state.SkipWithError("cannot listen");
    return;
  }
  tests::support::loopbackhttp::Client client(static_cast<std::uint16_t>((*config)->ListeningPort()));
  const std::string body =
      json{{"secret", (*config)->Secret()}, {"uniqueId", "grp_case"}, {"jsonPath", "$.device.connectivity.ip"}}.dump();
  std::vector<double> callback, raw;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    bool echoed = echo.RoundTrip();
    auto t1 = std::chrono::steady_clock::now();
    auto r = client.Post("/getContextValue/v1", body);
    auto t2 = std::chrono::steady_clock::now();
    if (!echoed || !r || r->status != 200) {
      state.SkipWithError("request failed");
      break;
    }
    raw.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    callback.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  if (raw.empty()) return;
  auto p50 = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  double c = p50(callback), e = p50(raw);
  state.counters["callback_p50_us"] = c;
  state.counters["echo_p50_us"] = e;
  state.counters["ratio"] = c / e;
}
BENCHMARK(BM_GetContextValueAgainstRawEcho)->MinTime(2.0)->UseRealTime();

}  // namespace
