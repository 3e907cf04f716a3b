#include "KarrowindLibs/remote/executor/executor.h"

#include <gtest/gtest.h>

namespace remote::executor {
namespace {

// A context whose every attempt fails at once.
class refusingContext : public remote_ssh::SshContext {
 public:
  base::Result<std::shared_ptr<remote_ssh::Client>> SshClient(std::chrono::milliseconds perDial) override {
    dials.push_back(perDial);
    if (elapsed) at.push_back(elapsed());
    return base::Fail("attempt " + std::to_string(dials.size()) + " refused");
  }
  remote_ssh::SshInfo SshInfo() const override {
    remote_ssh::SshInfo i;
    i.User = "pi";
    i.Address = "10.1.2.3";
    return i;
  }
  std::vector<std::chrono::milliseconds> dials;
  std::function<std::chrono::seconds()> elapsed;
  std::vector<std::chrono::seconds> at;  // when each attempt began
};

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  ConnectOptions Options(refusingContext& ctx) {
    ctx.elapsed = [this] { return Elapsed(); };
    ConnectOptions o;
    o.Now = [this] { return now; };
    o.Sleep = [this](std::chrono::milliseconds d) { now += d; };
    return o;
  }
  std::chrono::seconds Elapsed() const {
    return std::chrono::duration_cast<std::chrono::seconds>(now - std::chrono::steady_clock::time_point{});
  }
};

TEST(NewSshClientTest, TriesEveryTenSecondsUntilTheDeadline) {
  auto ctx = std::make_shared<refusingContext>();
  FakeClock clock;
  auto r = NewSshClient(ctx, std::chrono::seconds(60), clock.Options(*ctx));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().What(),
            "timed out initializing remote executor at pi@10.1.2.3 with error error creating ssh client with error "
            "attempt 7 refused ");
  // 0, 10, ... 60: an attempt at the deadline itself still counts.
  EXPECT_EQ(ctx->dials.size(), 7u);
  EXPECT_EQ(ctx->at, (std::vector<std::chrono::seconds>{std::chrono::seconds(0), std::chrono::seconds(10),
                                                               std::chrono::seconds(20), std::chrono::seconds(30),
                                                               std::chrono::seconds(40), std::chrono::seconds(50),
                                                               std::chrono::seconds(60)}));
  for (auto d : ctx->dials) EXPECT_EQ(d, std::chrono::milliseconds(2000));
}

TEST(NewSshClientTest, NoContextAndNoTimeLeft) {
  EXPECT_EQ(NewSshClient(nullptr, std::chrono::seconds(60)).error().What(), "sshCtx cannot be nil");
  auto ctx = std::make_shared<refusingContext>();
  FakeClock clock;
  auto r = NewSshClient(ctx, std::chrono::seconds(-1), clock.Options(*ctx));
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(ctx->dials.empty());
  EXPECT_EQ(r.error().What(),
            "timed out initializing remote executor at pi@10.1.2.3 with error no connection was attempted ");
}

class closingClient : public remote_ssh::Client {
 public:
  explicit closingClient(std::optional<std::string> failure) : failure_(std::move(failure)) {}
  base::Status Close() override {
    ++closed;
    if (failure_) return base::Fail(*failure_);
    return {};
  }
  std::shared_ptr<remote_ssh::detail::Core> CryptoSshClient() override { return nullptr; }
  base::Result<std::unique_ptr<remote_ssh::Stream>> Dial(const std::string&, const std::string&) override {
    return base::Fail("unused");
  }
  base::Result<std::shared_ptr<remote_ssh::Session>> NewSession() override { return base::Fail("unused"); }
  int closed = 0;

 private:
  std::optional<std::string> failure_;
};

TEST(RemoteExecutorCloseTest, NamesWhatFailedToClose) {
  auto ok = std::make_shared<closingClient>(std::nullopt);
  auto exec = NewDefaultRemoteExecutor(ok, nullptr);
  ASSERT_TRUE((*exec)->Close().has_value());
  EXPECT_EQ(ok->closed, 1) << "without SFTP only the SSH client closes";

  auto bad = std::make_shared<closingClient>("connection reset");
  EXPECT_EQ((*NewDefaultRemoteExecutor(bad, nullptr))->Close().error().What(),
            "failed to close SSH client connection: connection reset");
  auto fileOp = (*NewDefaultRemoteExecutor(ok, nullptr))->MkdirAll("/tmp/x");
  EXPECT_EQ(fileOp.error().What(), "the remote executor has no SFTP client for file operations");
}

TEST(TimeoutErrorTest, ShowsTheDurationShort) {
  EXPECT_EQ(TimeoutError(std::chrono::seconds(5)).What(), "command timed out: exceeded duration of 5s");
  EXPECT_EQ(TimeoutError(std::chrono::seconds(90)).What(), "command timed out: exceeded duration of 1m30s");
  EXPECT_EQ(TimeoutError(std::chrono::milliseconds(300)).What(), "command timed out: exceeded duration of 300ms");
}

}  // namespace
}  // namespace remote::executor
