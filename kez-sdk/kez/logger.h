// The SDK's debug-log level bit set and the logger every pipeline step logs
// through. Loggers are called from whatever thread runs a request and must
// accept concurrent calls, writing each call as one whole line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kez {

using LogLevelType = uint64_t;
inline constexpr LogLevelType LogOff = 0;
inline constexpr LogLevelType LogDebug = 0x1000;
inline constexpr LogLevelType LogDebugWithSigning = 0x1001;
inline constexpr LogLevelType LogDebugWithHTTPBody = 0x1002;
inline constexpr LogLevelType LogDebugWithRequestRetries = 0x1004;
inline constexpr LogLevelType LogDebugWithRequestErrors = 0x1008;
inline constexpr LogLevelType LogDebugWithEventStreamBody = 0x1010;
inline constexpr LogLevelType LogDebugWithDeprecated = 0x1020;

// Operations over a level that may be unset (read as LogOff).
inline LogLevelType LevelValue(const std::shared_ptr<LogLevelType>& l) { return l ? *l : LogOff; }
inline bool LevelMatches(const std::shared_ptr<LogLevelType>& l, LogLevelType v) { return (LevelValue(l) & v) == v; }
inline bool LevelAtLeast(const std::shared_ptr<LogLevelType>& l, LogLevelType v) { return LevelValue(l) >= v; }

class Logger {
 public:
  virtual ~Logger() = default;
  // Prints the values on one line separated by single blanks.
  virtual void Log(const std::vector<std::string>& values) = 0;
  void Log(std::string value) { Log(std::vector<std::string>{std::move(value)}); }
};
using LoggerPtr = std::shared_ptr<Logger>;

// A Logger over a function (tests, adapters to other log systems).
class LoggerFunc final : public Logger {
 public:
  explicit LoggerFunc(std::function<void(const std::string& line)> fn) : fn_(std::move(fn)) {}
  using Logger::Log;
  void Log(const std::vector<std::string>& values) override;

 private:
  std::function<void(const std::string&)> fn_;
};

// Standard output, each line starting with the local "YYYY/MM/DD hh:mm:ss ".
LoggerPtr NewDefaultLogger();

}  // namespace kez
