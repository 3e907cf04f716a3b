#include "vytrig/vytserver/device/connectivity/serial/serial.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/pty/pty_pair.h"

namespace vytrig::vytserver::device::connectivity::serial {
namespace {

using tests::support::pty::PtyPair;
using vytrig::device::types::Connectivity;

const logger::LoggerPtr kLog = nullptr;  // the steps take a logger and do not use it

struct Board {
  std::unique_ptr<PtyPair> pty;
  std::shared_ptr<connectable::Connection> connection;
  std::shared_ptr<SerialRunner> runner;

  explicit Board(Connectivity c = {}) {
    auto p = PtyPair::Open();
    EXPECT_TRUE(p.has_value());
    if (!p) return;
    pty = std::move(*p);
    c.Protocol = "uart";
    if (c.SerialPort.empty()) c.SerialPort = pty->SlavePath();
    auto made = NewConnectionCreator()->Connect(c, {""});
    EXPECT_TRUE(made.has_value()) << made.error().What();
    if (!made) return;
    connection = *made;
    runner = connection->AsSerialRunner();
  }
  std::string Port() const { return pty->SlavePath(); }
};

TEST(SerialTest, ValidationRefusesOnlyAMissingPort) {
  auto creator = NewConnectionCreator();
  Connectivity none;
  none.Protocol = "uart";
  auto v = creator->Validate(none);
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error().What(), "failed to create serial listener: serial port cannot be an empty string");
  auto c = creator->Connect(none, {""});
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error().What(), "failed to create serial listener: serial port cannot be an empty string");

  Connectivity lowerCase;
  lowerCase.SerialPort = "/dev/ttyS9";
  lowerCase.Parity = 101;  // 'e'
  EXPECT_TRUE(creator->Validate(lowerCase).has_value());
}

TEST(SerialTest, AConnectionOffersSerialAccessOnly) {
  Board b;
  ASSERT_TRUE(b.runner);
  EXPECT_EQ(b.connection->AsShellRunner(), nullptr);
}

TEST(SerialTest, OnlyThePortGivenOpensWithTheDefaults) {
  Board b;
  ASSERT_TRUE(b.runner);
  ASSERT_TRUE(b.runner->Open(kLog).has_value());
  termios2 t{};
  int fd = ::open(b.Port().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ioctl(fd, TCGETS2, &t), 0);
  ::close(fd);
  EXPECT_EQ(t.c_ospeed, 115200u);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
}

TEST(SerialTest, ALowerCaseParityFailsWhenThePortOpens) {
  Connectivity c;
  c.Parity = 101;
  Board b(c);
  ASSERT_TRUE(b.runner);
  auto o = b.runner->Open(kLog);
  ASSERT_FALSE(o.has_value());
  EXPECT_EQ(o.error().What(), "failed to open serial port '" + b.Port() + "': Unsupported Parity");
}

TEST(SerialTest, ReadsReturnWhatTheBoardWroteThenEndOfStream) {
  Board b;
  ASSERT_TRUE(b.runner);
  ASSERT_TRUE(b.runner->Open(kLog).has_value());
  ASSERT_TRUE(b.pty->Write(std::string(300, 'b')).has_value());
  for (std::size_t want : {128u, 128u, 44u}) {
    auto r = b.runner->Read(kLog);
    ASSERT_TRUE(r.has_value()) << r.error().What();
    ASSERT_TRUE(r->Bytes.has_value());
    EXPECT_EQ(r->Bytes->size(), want);
    EXPECT_FALSE(r->Eof);
  }
  auto silent = b.runner->Read(kLog);
  ASSERT_TRUE(silent.has_value());
  ASSERT_TRUE(silent->Bytes.has_value()) << "empty bytes, not null";
  EXPECT_EQ(*silent->Bytes, "");
  EXPECT_TRUE(silent->Eof);
}

TEST(SerialTest, OpenReadCloseAndDisconnectInEveryOrder) {
  Board b;
  ASSERT_TRUE(b.runner);
  const std::string port = b.Port();
  auto early = b.runner->Read(kLog);
  ASSERT_FALSE(early.has_value());
  EXPECT_EQ(early.error().What(), "failed to read from serial port '" + port + "': the serial port is not open");
  EXPECT_TRUE(b.runner->Close(kLog).has_value()) << "close before open";
  ASSERT_TRUE(b.runner->Open(kLog).has_value());
  EXPECT_TRUE(b.runner->Close(kLog).has_value());
  auto twice = b.runner->Close(kLog);
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error().What(), "failed to close serial port '" + port + "': the serial port is already closed");
  EXPECT_TRUE(b.connection->Disconnect().has_value()) << "after a close";

  Board open;
  ASSERT_TRUE(open.runner);
  ASSERT_TRUE(open.runner->Open(kLog).has_value());
  EXPECT_TRUE(open.connection->Disconnect().has_value());
  EXPECT_FALSE(open.runner->Read(kLog).has_value()) << "a disconnect closes the port";

  Board never;
  ASSERT_TRUE(never.runner);
  EXPECT_TRUE(never.connection->Disconnect().has_value()) << "never opened";
}

}  // namespace
}  // namespace vytrig::vytserver::device::connectivity::serial
