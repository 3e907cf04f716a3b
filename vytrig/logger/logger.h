// The runner's structured, levelled loggers: a line is a message plus named
// fields. A process-wide registry maps names to loggers; lookups of a name
// that is not registered fall back to the default logger. Registration is
// meant for start-up; every logger may be used from any thread and writes
// each line whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result/result.h"

namespace vytrig::logger {

enum class Level { Panic, Fatal, Error, Warning, Info, Debug, Trace };

// "PANIC", "FATAL", ..., "UNKNOWN" for a value outside the enum.
std::string LevelName(Level level);

// A named field; the value is held in its printed form.
struct Field {
  std::string name;
  std::string value;
};
using Fields = std::vector<Field>;

std::string FieldText(std::string_view v);
std::string FieldText(const std::string& v);
std::string FieldText(const char* v);
std::string FieldText(bool v);
std::string FieldText(const base::Error& e);
std::string FieldText(const std::vector<std::string>& list);
template <typename T>
  requires std::is_arithmetic_v<T>
std::string FieldText(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  } else {
    return std::to_string(v);
  }
}
template <typename T>
Field F(std::string name, const T& value) {
  return Field{std::move(name), FieldText(value)};
}

// Destination of log lines; Write gets one whole line at a time.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(std::string_view line) = 0;
};

// Writes to a file descriptor (not owned unless asked).
class FdSink : public Sink {
 public:
  explicit FdSink(int fd, bool owned = false) : fd_(fd), owned_(owned) {}
  ~FdSink() override;
  void Write(std::string_view line) override;

 private:
  std::mutex mu_;
  int fd_;
  bool owned_;
};

// Writes each line to every sink in order.
class TeeSink : public Sink {
 public:
  explicit TeeSink(std::vector<std::shared_ptr<Sink>> sinks) : sinks_(std::move(sinks)) {}
  void Write(std::string_view line) override;

 private:
  std::vector<std::shared_ptr<Sink>> sinks_;
};

// Keeps lines in memory (tests).
class MemorySink : public Sink {
 public:
  void Write(std::string_view line) override;
  std::string Text() const;

 private:
  mutable std::mutex mu_;
  std::string text_;
};

std::shared_ptr<Sink> StdoutSink();
std::shared_ptr<Sink> StderrSink();

struct Entry {
  Level level;
  std::chrono::system_clock::time_point time;
  std::string_view message;
  const Fields* fields;
};

enum class Format {
  Regular,  // "[LEVEL] [YYYY-MM-DD hh:mm:ss]: message k=v ..."
  Clean,    // "message k=v ..."
};

std::string FormatLine(Format format, const Entry& entry);

// Thrown by Logger::Panic after the line is written.
struct LoggedPanic {
  std::string message;
};

class Logger {
 public:
  Logger(std::string name, std::shared_ptr<Sink> sink, Level level, Format format = Format::Regular)
      : name_(std::move(name)), sink_(std::move(sink)), level_(level), format_(format) {}

  const std::string& Name() const { return name_; }
  Level GetLevel() const;
  void SetLevel(Level level);
  bool Enabled(Level level) const;

  void Log(Level level, std::string_view message, const Fields& fields = {});
  void Error(std::string_view m, const Fields& f = {}) { Log(Level::Error, m, f); }
  void Warn(std::string_view m, const Fields& f = {}) { Log(Level::Warning, m, f); }
  void Info(std::string_view m, const Fields& f = {}) { Log(Level::Info, m, f); }
  void Debug(std::string_view m, const Fields& f = {}) { Log(Level::Debug, m, f); }
  void Trace(std::string_view m, const Fields& f = {}) { Log(Level::Trace, m, f); }
  // Writes the line at fatal level, then ends the process with exit code 1.
  [[noreturn]] void Fatal(std::string_view m, const Fields& f = {});
  // Writes the line at panic level, then throws LoggedPanic.
  [[noreturn]] void Panic(std::string_view m, const Fields& f = {});

 private:
  std::string name_;
  std::shared_ptr<Sink> sink_;
  mutable std::mutex mu_;
  Level level_;
  Format format_;
};

using LoggerPtr = std::shared_ptr<Logger>;

// Debug in a development build, info in a release build.
Level BuildTypeLevel();

// The default logger: standard error at info level until SetDefaultLogger.
LoggerPtr Default();
// Makes the default logger a new text logger "sysout" on the sink, at the
// build type's level.
LoggerPtr SetDefaultLogger(std::shared_ptr<Sink> sink);

// Makes and registers (replacing) a regular-format logger.
LoggerPtr CreateTextLogger(const std::string& name, std::shared_ptr<Sink> sink, Level level);
// A text logger at the build type's level.
LoggerPtr CreateFileLogger(const std::string& name, std::shared_ptr<Sink> sink);
// The "testsuite" logger with the clean format.
LoggerPtr CreateTestSuiteLogger(std::shared_ptr<Sink> sink);

// The registered logger, or nullptr.
LoggerPtr Find(const std::string& name);
// The registered logger, or the default logger.
LoggerPtr Get(const std::string& name);

// Empties the registry and restores the initial default logger (tests).
void ResetForTesting();

}  // namespace vytrig::logger
