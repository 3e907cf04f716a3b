#include "vytrig/uart/uart.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/pty/pty_pair.h"
#include "vytrig/uart/line_settings.h"

namespace vytrig::uart {
namespace {

using tests::support::pty::PtyPair;

std::unique_ptr<PtyPair> Pty() {
  auto p = PtyPair::Open();
  EXPECT_TRUE(p.has_value()) << p.error().What();
  return p ? std::move(*p) : nullptr;
}

std::shared_ptr<Listener> Make(SerialConfig c) {
  auto l = NewSerialListener(std::move(c));
  EXPECT_TRUE(l.has_value()) << l.error().What();
  return l ? *l : nullptr;
}

// The line settings the port carries now, as another opener sees them.
termios2 SettingsOf(const std::string& path) {
  termios2 t{};
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ioctl(fd, TCGETS2, &t), 0);
  ::close(fd);
  return t;
}

TEST(UartTest, EverySettingMustBeSet) {
  struct Case {
    SerialConfig config;
    const char* error;
  };
  const Case cases[] = {
      {{"", 115200, 1, 8, 'N'}, "serial setting SerialPort must not be empty"},
      {{"/dev/x", 0, 1, 8, 'N'}, "serial setting BaudRate must not be zero"},
      {{"/dev/x", 9600, 0, 8, 'N'}, "serial setting StopBits must not be zero"},
      {{"/dev/x", 9600, 1, 0, 'N'}, "serial setting Size must not be zero"},
      {{"/dev/x", 9600, 1, 8, 0}, "serial setting Parity must not be zero"},
  };
  for (const auto& c : cases) {
    auto l = NewSerialListener(c.config);
    ASSERT_FALSE(l.has_value()) << c.error;
    EXPECT_EQ(l.error().What(), c.error);
  }
  // Letters are first checked when the port opens.
  EXPECT_TRUE(NewSerialListener({"/dev/x", 9600, 1, 8, 'e'}).has_value());
}

TEST(UartTest, LineSettingsOfEveryConfiguration) {
  struct Case {
    SerialConfig config;
    tcflag_t size;
    tcflag_t parity;
    bool twoStopBits;
  };
  const Case cases[] = {
      {{"p", 115200, 1, 8, ParityNone}, CS8, 0, false},
      {{"p", 250000, 2, 7, ParityEven}, CS7, PARENB, true},  // not a standard rate
      {{"p", 31337, 1, 6, ParityOdd}, CS6, PARENB | PARODD, false},
      {{"p", 50, 2, 5, ParityNone}, CS5, 0, true},
  };
  termios2 before{};
  before.c_cflag = CS8 | PARENB | CRTSCTS | B9600 | HUPCL;
  before.c_lflag = ICANON | ECHO | ISIG;
  before.c_iflag = ICRNL | IXON;
  before.c_oflag = OPOST;
  for (const auto& c : cases) {
    auto t = detail::LineSettings(c.config, before);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
    EXPECT_EQ((t->c_cflag >> IBSHIFT) & CBAUD, static_cast<tcflag_t>(BOTHER));
    EXPECT_EQ(t->c_ospeed, c.config.BaudRate);
    EXPECT_EQ(t->c_ispeed, c.config.BaudRate);
    EXPECT_EQ(t->c_cflag & CSIZE, c.size);
    EXPECT_EQ(t->c_cflag & (PARENB | PARODD), c.parity);
    EXPECT_EQ((t->c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ(t->c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t->c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(t->c_cflag & HUPCL, static_cast<tcflag_t>(HUPCL)) << "settings not named are kept";
    EXPECT_EQ(t->c_lflag, 0u);
    EXPECT_EQ(t->c_iflag, 0u);
    EXPECT_EQ(t->c_oflag, 0u);
    EXPECT_EQ(t->c_cc[VMIN], 0);
    EXPECT_EQ(t->c_cc[VTIME], 10);
  }
}

TEST(UartTest, OpenPutsTheSettingsOnThePort) {
  // A pseudo-terminal keeps the speed, the stop bits and raw mode; it
  // always reports 8 data bits and no parity, whatever it is given.
  for (unsigned int baud : {115200u, 250000u, 31337u}) {
    auto pty = Pty();
    ASSERT_TRUE(pty);
    auto l = Make({pty->SlavePath(), baud, 2, 7, ParityEven});
    ASSERT_TRUE(l);
    ASSERT_TRUE(l->Open().has_value());
    termios2 t = SettingsOf(pty->SlavePath());
    EXPECT_EQ(t.c_ospeed, baud);
    EXPECT_EQ(t.c_ispeed, baud);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 10);
    EXPECT_TRUE(l->Close().has_value());
  }
}

TEST(UartTest, SettingsTheLineCannotTakeFailTheOpen) {
  auto pty = Pty();
  ASSERT_TRUE(pty);
  struct Case {
    SerialConfig config;
    std::string error;
  };
  const Case cases[] = {
      {{pty->SlavePath(), 115200, 1, 8, 'e'}, "Unsupported Parity"},
      {{pty->SlavePath(), 115200, 1, 9, 'N'}, "invalid setting for DataBits"},
      {{pty->SlavePath(), 115200, 3, 8, 'N'}, "invalid setting for StopBits"},
      {{"/nonexistent/tty", 115200, 1, 8, 'N'}, "open /nonexistent/tty: No such file or directory"},
      {{"/dev/null", 115200, 1, 8, 'N'}, "reading the settings of /dev/null: Inappropriate ioctl for device"},
  };
  for (const auto& c : cases) {
    auto l = Make(c.config);
    ASSERT_TRUE(l);
    auto opened = l->Open();
    ASSERT_FALSE(opened.has_value()) << c.error;
    EXPECT_EQ(opened.error().What(), c.error);
    auto read = l->Read();
    ASSERT_FALSE(read.has_value()) << "no port stays open after a failed open";
    EXPECT_EQ(read.error().What(), "the serial port is not open");
  }
}

TEST(UartTest, ReadsComeInPiecesOfAtMost128BytesAndSilenceIsEndOfStream) {
  auto pty = Pty();
  ASSERT_TRUE(pty);
  auto l = Make({pty->SlavePath(), 115200, 1, 8, ParityNone});
  ASSERT_TRUE(l && l->Open().has_value());
  std::string sent;
  for (int i = 0; i < 300; ++i) sent += static_cast<char>(i % 251);
  ASSERT_TRUE(pty->Write(sent).has_value());
  std::string got;
  std::vector<std::size_t> sizes;
  for (int i = 0; i < 3; ++i) {
    auto r = l->Read();
    ASSERT_TRUE(r.has_value()) << r.error().What();
    sizes.push_back(r->size());
    got += *r;
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{128, 128, 44}));
  EXPECT_EQ(got, sent) << "bytes pass unchanged, \\r and \\n included";
  auto silent = l->Read();
  ASSERT_TRUE(silent.has_value());
  EXPECT_EQ(*silent, "");
}

TEST(UartTest, ABoardThatGoesAwayEndsTheStream) {
  auto pty = Pty();
  ASSERT_TRUE(pty);
  auto l = Make({pty->SlavePath(), 115200, 1, 8, ParityNone});
  ASSERT_TRUE(l && l->Open().has_value());
  ASSERT_TRUE(pty->Write("last words").has_value());
  auto r = l->Read();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "last words");
  pty->CloseMaster();
  auto gone = l->Read();
  ASSERT_TRUE(gone.has_value()) << gone.error().What();
  EXPECT_EQ(*gone, "");
  EXPECT_TRUE(l->Close().has_value());
}

TEST(UartTest, CloseOpenAndCloseAgain) {
  auto pty = Pty();
  ASSERT_TRUE(pty);
  auto l = Make({pty->SlavePath(), 9600, 1, 8, ParityNone});
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->Close().has_value()) << "never opened";
  EXPECT_FALSE(l->Read().has_value());
  ASSERT_TRUE(l->Open().has_value());
  ASSERT_TRUE(l->Open().has_value()) << "a second open replaces the first";
  ASSERT_TRUE(pty->Write("x").has_value());
  auto r = l->Read();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "x");
  EXPECT_TRUE(l->Close().has_value());
  auto again = l->Close();
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().What(), "the serial port is already closed");
  EXPECT_TRUE(l->CloseIfOpen().has_value());
  auto closedRead = l->Read();
  ASSERT_FALSE(closedRead.has_value());
  EXPECT_EQ(closedRead.error().What(), "the serial port is not open");
  ASSERT_TRUE(l->Open().has_value()) << "a closed port opens again";
  EXPECT_TRUE(l->CloseIfOpen().has_value());
  EXPECT_TRUE(l->CloseIfOpen().has_value());
}

TEST(UartTest, NoDescriptorIsLeftBehind) {
  auto pty = Pty();
  ASSERT_TRUE(pty);
  auto count = [] {
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd) n += ::fcntl(fd, F_GETFD) >= 0;
    return n;
  };
  int before = count();
  {
    auto l = Make({pty->SlavePath(), 9600, 1, 8, ParityNone});
    ASSERT_TRUE(l);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(l->Open().has_value());
    auto bad = Make({pty->SlavePath(), 9600, 1, 9, ParityNone});
    EXPECT_FALSE(bad->Open().has_value());
  }
  EXPECT_EQ(count(), before);
}

}  // namespace
}  // namespace vytrig::uart
