// Throughput of readFromDevice "Read" requests over loopback HTTP from a
// board on a pseudo-terminal, against a plain loop of 128-byte reads on the
// same kind of port. The board either writes as fast as the line takes it
// ("unthrottled") or paces its bytes as a 115200-baud line would (8N1: ten
// bits a byte, 11520 bytes a second).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/base64/base64.h"
#include "tests/support/loopbackhttp/client.h"
#include "tests/support/pty/pty_pair.h"
#include "vytrig/uart/uart.h"
#include "vytrig/vytserver/device/connectable/filter/filter.h"
#include "vytrig/vytserver/device/creators/creators.h"
#include "vytrig/vytserver/testsupport/fakes.h"
#include "vytrig/vytserver/vyt_server.h"

namespace {

namespace vs = vytrig::vytserver;
using nlohmann::json;
using namespace std::chrono_literals;

// Writes into the pty's master until stopped; paced when bytesPerSecond > 0.
class Board {
 public:
  Board(int masterFd, long bytesPerSecond) : fd_(masterFd), stop_(::eventfd(0, EFD_CLOEXEC)) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this, bytesPerSecond] { Run(bytesPerSecond); });
  }
  ~Board() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(stop_);
  }

 private:
  void Run(long bytesPerSecond) {
    std::string line;
    for (int i = 0; i < 64; ++i) line += "log line " + std::to_string(i) + " of the board's console\r\n";
    std::size_t at = 0;
    if (bytesPerSecond <= 0) {
      for (;;) {
        ssize_t n = ::write(fd_, line.data() + at, line.size() - at);
        if (n > 0) {
          at = (at + static_cast<std::size_t>(n)) % line.size();
          continue;
        }
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {stop_, POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents & POLLIN) return;
      }
    }
    // 16 bytes at a time, each batch at its moment on the line's clock.
    const auto perBatch = std::chrono::nanoseconds(16'000'000'000LL / bytesPerSecond);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
      next += perBatch;
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
      pollfd stop = {stop_, POLLIN, 0};
      if (::poll(&stop, 1, static_cast<int>(std::max<long>(0, wait.count()))) > 0) return;
      for (std::size_t left = 16; left > 0;) {
        ssize_t n = ::write(fd_, line.data() + at, std::min(left, line.size() - at));
        if (n <= 0) break;  // the reader fell behind by a whole buffer: drop
        at = (at + static_cast<std::size_t>(n)) % line.size();
        left -= static_cast<std::size_t>(n);
      }
    }
  }

  int fd_;
  int stop_;
  std::thread thread_;
};

constexpr long kLineRate = 115200 / 10;

void BM_PlainReadLoop(benchmark::State& state) {
  auto pty = tests::support::pty::PtyPair::Open();
  auto listener = vytrig::uart::NewSerialListener({(*pty)->SlavePath(), 115200, 1, 8, 'N'});
  if (!pty || !listener || !(*listener)->Open()) {
    state.SkipWithError("no pty");
    return;
  }
  Board board((*pty)->MasterFd(), state.range(0));
  int64_t bytes = 0;
  for (auto _ : state) {
    auto r = (*listener)->Read();
    if (!r) {
      state.SkipWithError("read failed");
      break;
    }
    bytes += static_cast<int64_t>(r->size());
  }
  state.SetBytesProcessed(bytes);
}

void BM_ReadFromDevice(benchmark::State& state) {
  auto pty = tests::support::pty::PtyPair::Open();
  if (!pty) {
    state.SkipWithError("no pty");
    return;
  }
  auto log = std::make_shared<vytrig::logger::Logger>("bench", std::make_shared<vytrig::logger::MemorySink>(),
                                                      vytrig::logger::Level::Warning);
  vytrig::device::types::Device dut;
  dut.Id = "board";
  dut.Conn.Protocol = "uart";
  dut.Conn.SerialPort = (*pty)->SlavePath();
  auto store = vs::device::creators::NewConnectableStore({dut}, {}, log);
  auto tracker = vs::testRunTracker::NewTestRunTracker(log);
  auto manager = vs::device::connectable::NewManager(vs::device::connectable::filter::NewTestRunFilter(tracker),
                                                     *store, log);
  tracker->RegisterTestRunStartHook([manager](const std::string& id) { return manager->ConnectToDevices(id); }, false);
  vs::runtypes::TestCaseInfo info;
  info.UniqueId = "grp_case";
  auto run = std::make_shared<vs::testsupport::FakeTestRun>(info, "/tmp",
                                                            std::make_shared<vs::testsupport::MemoryContext>());
  run->SetDevices(dut, std::nullopt);
  auto config = vs::config::NewServerConfig(log, log, tracker, manager, nullptr);
  auto server = vs::NewVytServer(*config, std::make_shared<vs::testsupport::MemoryResults>());
  if (!tracker->StoreTestRun("grp_case", run) || !server->StartListening(0)) {
    state.SkipWithError("set-up failed");
    return;
  }
  tests::support::loopbackhttp::Client client(static_cast<std::uint16_t>((*config)->ListeningPort()));
  auto body = [&](const char* command) {
    return json{{"secret", (*config)->Secret()}, {"uniqueId", "grp_case"}, {"command", command}}.dump();
  };
  auto opened = client.Post("/readFromDevice/v1", body("Open"));
  if (!opened || opened->status != 200) {
    state.SkipWithError("open failed");
    return;
  }
  Board board((*pty)->MasterFd(), state.range(0));
  const std::string read = body("Read");
  int64_t bytes = 0;
  for (auto _ : state) {
    auto r = client.Post("/readFromDevice/v1", read);
    if (!r || r->status != 200) {
      state.SkipWithError("read failed");
      break;
    }
    auto data = base::base64::Decode(json::parse(r->body)["data"]["bytes"].get<std::string>());
    bytes += data ? static_cast<int64_t>(data->size()) : 0;
  }
  state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_PlainReadLoop)->Arg(0)->ArgName("unthrottled")->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PlainReadLoop)->Arg(kLineRate)->ArgName("bytes_per_s")->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ReadFromDevice)->Arg(0)->ArgName("unthrottled")->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReadFromDevice)->Arg(kLineRate)->ArgName("bytes_per_s")->MinTime(3.0)->UseRealTime();

}  // namespace
