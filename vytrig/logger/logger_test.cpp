#include "vytrig/logger/logger.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

namespace vytrig::logger {
namespace {

std::chrono::system_clock::time_point LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(FormatLineTest, RegularAndCleanLayouts) {
  auto t = LocalTime(2024, 1, 31, 23, 59, 59);
  Fields fields{F("err", base::Error("boom")), F("filePath", "/x/config.json")};
  Fields list{F("args", std::vector<std::string>{"vytrig", "run-suite"}), F("PID", 42)};
  Fields none;
  struct Case {
    const char* name;
    Format format;
    Level level;
    std::string message;
    const Fields* fields;
    std::string want;
  };
  const Case cases[] = {
      {"warning with time", Format::Regular, Level::Warning, "disk low", &none,
       "[WARNING] [2024-01-31 23:59:59]: disk low\n"},
      {"fields in order", Format::Regular, Level::Error, "Config JSON file does not exist", &fields,
       "[ERROR] [2024-01-31 23:59:59]: Config JSON file does not exist err=boom filePath=/x/config.json\n"},
      {"list and integer", Format::Regular, Level::Info, "Environment information", &list,
       "[INFO] [2024-01-31 23:59:59]: Environment information args=[vytrig run-suite] PID=42\n"},
      {"clean keeps percent signs", Format::Clean, Level::Info, "100% done %s", &none, "100% done %s\n"},
      {"message ending in newline", Format::Clean, Level::Info, "line\n", &none, "line\n\n"},
      {"unknown level", Format::Regular, static_cast<Level>(99), "m", &none,
       "[UNKNOWN] [2024-01-31 23:59:59]: m\n"},
  };
  for (const auto& c : cases) {
    Entry e{c.level, t, c.message, c.fields};
    EXPECT_EQ(FormatLine(c.format, e), c.want) << c.name;
  }
}

TEST(LoggerTest, LevelFiltersLines) {
  auto sink = std::make_shared<MemorySink>();
  Logger l("x", sink, Level::Error);
  l.Info("hidden");
  l.Warn("hidden too");
  l.Error("shown");
  EXPECT_NE(sink->Text().find("shown"), std::string::npos);
  EXPECT_EQ(sink->Text().find("hidden"), std::string::npos);
  l.SetLevel(Level::Trace);
  l.Trace("now");
  EXPECT_NE(sink->Text().find("[TRACE]"), std::string::npos);
}

TEST(LoggerTest, RegistryFallsBackToDefault) {
  ResetForTesting();
  auto sink = std::make_shared<MemorySink>();
  auto def = SetDefaultLogger(sink);
  EXPECT_EQ(Get("metrics.log"), def);
  auto file = CreateFileLogger("metrics.log", std::make_shared<MemorySink>());
  EXPECT_EQ(Get("metrics.log"), file);
  EXPECT_EQ(Find("absent"), nullptr);
  ResetForTesting();
}

TEST(LoggerTest, DefaultAtErrorHidesInfoWhileFileLoggerWritesIt) {
  ResetForTesting();
  auto console = std::make_shared<MemorySink>();
  auto file = std::make_shared<MemorySink>();
  auto def = SetDefaultLogger(std::make_shared<TeeSink>(std::vector<std::shared_ptr<Sink>>{console, file}));
  def->SetLevel(Level::Error);
  auto fileLogger = CreateFileLogger("test_manager.log", file);
  def->Info("environment");
  EXPECT_EQ(console->Text(), "");
  EXPECT_EQ(file->Text(), "");
  fileLogger->Info("environment");
  EXPECT_NE(file->Text().find("environment"), std::string::npos);
  EXPECT_EQ(console->Text(), "");
  ResetForTesting();
}

TEST(LoggerTest, TestSuiteLoggerWritesOutputUnchanged) {
  ResetForTesting();
  auto sink = std::make_shared<MemorySink>();
  auto ts = CreateTestSuiteLogger(sink);
  ts->Info("TEST(Full, OTA) PASS 50%");
  EXPECT_EQ(sink->Text(), "TEST(Full, OTA) PASS 50%\n");
  ResetForTesting();
}

TEST(LoggerTest, PanicWritesThenThrows) {
  auto sink = std::make_shared<MemorySink>();
  Logger l("x", sink, Level::Info);
  EXPECT_THROW(l.Panic("bad state"), LoggedPanic);
  EXPECT_NE(sink->Text().find("[PANIC]"), std::string::npos);
}

}  // namespace
}  // namespace vytrig::logger
