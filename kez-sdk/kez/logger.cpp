#include "kez-sdk/kez/logger.h"

#include <unistd.h>

#include <ctime>
#include <mutex>

#include "base/timefmt/timefmt.h"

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
    std::string line =
        base::timefmt::FormatLocal(std::chrono::system_clock::now(), "%Y/%m/%d %H:%M:%S ") + Join(values);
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
