#include "kez-sdk/kez/logger.h"

#include <unistd.h>

#include <ctime>
#include <mutex>

namespace kez {
namespace {

std::string Join(const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ' ';
    out += values[i];
  }
  return out;
}

class DefaultLogger final : public Logger {
 public:
  using Logger::Log;
  void Log(const std::vector<std::string>& values) override {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &tm);
    std::string line = stamp + Join(values);
    if (line.empty() || line.back() != '\n') line += '\n';
    std::lock_guard<std::mutex> g(mu_);
    size_t off = 0;
    while (off < line.size()) {
      ssize_t n = ::write(STDOUT_FILENO, line.data() + off, line.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
  }

 private:
  std::mutex mu_;
};

}  // namespace

void LoggerFunc::Log(const std::vector<std::string>& values) { fn_(Join(values)); }

LoggerPtr NewDefaultLogger() { return std::make_shared<DefaultLogger>(); }

}  // namespace kez
