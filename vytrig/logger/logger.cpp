#include "vytrig/logger/logger.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>

#include "base/timefmt/timefmt.h"
#include "vytrig/buildConfigurations/build_configurations.h"

namespace vytrig::logger {

std::string LevelName(Level level) {
  switch (level) {
    case Level::Panic: return "PANIC";
    case Level::Fatal: return "FATAL";
    case Level::Error: return "ERROR";
    case Level::Warning: return "WARNING";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "UNKNOWN";
}

std::string FieldText(std::string_view v) { return std::string(v); }
std::string FieldText(const std::string& v) { return v; }
std::string FieldText(const char* v) { return v ? v : ""; }
std::string FieldText(bool v) { return v ? "true" : "false"; }
std::string FieldText(const base::Error& e) { return e.What(); }
std::string FieldText(const std::vector<std::string>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ' ';
    out += list[i];
  }
  return out + "]";
}

FdSink::~FdSink() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

void FdSink::Write(std::string_view line) {
  std::lock_guard lock(mu_);
  while (!line.empty()) {
    ssize_t n = ::write(fd_, line.data(), line.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    line.remove_prefix(static_cast<size_t>(n));
  }
}

void TeeSink::Write(std::string_view line) {
  for (auto& s : sinks_) s->Write(line);
}

void MemorySink::Write(std::string_view line) {
  std::lock_guard lock(mu_);
  text_ += line;
}

std::string MemorySink::Text() const {
  std::lock_guard lock(mu_);
  return text_;
}

std::shared_ptr<Sink> StdoutSink() {
  static auto sink = std::make_shared<FdSink>(STDOUT_FILENO);
  return sink;
}

std::shared_ptr<Sink> StderrSink() {
  static auto sink = std::make_shared<FdSink>(STDERR_FILENO);
  return sink;
}

namespace {

void AppendFields(std::string& out, const Fields* fields) {
  if (!fields) return;
  for (const auto& f : *fields) {
    out += ' ';
    out += f.name;
    out += '=';
    out += f.value;
  }
}

std::string Timestamp(std::chrono::system_clock::time_point t) {
  return base::timefmt::FormatLocal(t, "%Y-%m-%d %H:%M:%S");
}

}  // namespace

std::string FormatLine(Format format, const Entry& entry) {
  std::string out;
  if (format == Format::Regular) {
    out = "[" + LevelName(entry.level) + "] [" + Timestamp(entry.time) + "]: ";
  }
  out += entry.message;
  AppendFields(out, entry.fields);
  out += '\n';
  return out;
}

Level Logger::GetLevel() const {
  std::lock_guard lock(mu_);
  return level_;
}

void Logger::SetLevel(Level level) {
  std::lock_guard lock(mu_);
  level_ = level;
}

bool Logger::Enabled(Level level) const { return static_cast<int>(level) <= static_cast<int>(GetLevel()); }

void Logger::Log(Level level, std::string_view message, const Fields& fields) {
  if (!Enabled(level)) return;
  Entry e{level, std::chrono::system_clock::now(), message, &fields};
  sink_->Write(FormatLine(format_, e));
}

void Logger::Fatal(std::string_view m, const Fields& f) {
  Log(Level::Fatal, m, f);
  std::_Exit(1);
}

void Logger::Panic(std::string_view m, const Fields& f) {
  Log(Level::Panic, m, f);
  throw LoggedPanic{std::string(m)};
}

Level BuildTypeLevel() { return buildconfigurations::IsDev() ? Level::Debug : Level::Info; }

namespace {

struct Registry {
  std::mutex mu;
  std::map<std::string, LoggerPtr> loggers;
  LoggerPtr defaultLogger = std::make_shared<Logger>("sysout", StderrSink(), Level::Info);
};

Registry& TheRegistry() {
  static Registry* r = new Registry();  // never destroyed: loggers outlive static teardown
  return *r;
}

}  // namespace

LoggerPtr Default() {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mu);
  return r.defaultLogger;
}

LoggerPtr SetDefaultLogger(std::shared_ptr<Sink> sink) {
  auto l = std::make_shared<Logger>("sysout", std::move(sink), BuildTypeLevel());
  auto& r = TheRegistry();
  std::lock_guard lock(r.mu);
  r.defaultLogger = l;
  return l;
}

LoggerPtr CreateTextLogger(const std::string& name, std::shared_ptr<Sink> sink, Level level) {
  auto l = std::make_shared<Logger>(name, std::move(sink), level);
  auto& r = TheRegistry();
  std::lock_guard lock(r.mu);
  r.loggers[name] = l;
  return l;
}

LoggerPtr CreateFileLogger(const std::string& name, std::shared_ptr<Sink> sink) {
  return CreateTextLogger(name, std::move(sink), BuildTypeLevel());
}

LoggerPtr CreateTestSuiteLogger(std::shared_ptr<Sink> sink) {
  auto l = std::make_shared<Logger>("testsuite", std::move(sink), BuildTypeLevel(), Format::Clean);
  auto& r = TheRegistry();
  std::lock_guard lock(r.mu);
  r.loggers["testsuite"] = l;
  return l;
}

LoggerPtr Find(const std::string& name) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mu);
  auto it = r.loggers.find(name);
  return it == r.loggers.end() ? nullptr : it->second;
}

LoggerPtr Get(const std::string& name) {
  if (auto l = Find(name)) return l;
  return Default();
}

void ResetForTesting() {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mu);
  r.loggers.clear();
  r.defaultLogger = std::make_shared<Logger>("sysout", StderrSink(), Level::Info);
}

}  // namespace vytrig::logger
