#include "karrowind-gui/utils/log.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "base/timefmt/timefmt.h"

namespace karrowind::utils {

void Log(const std::string& message) {
  static std::mutex mu;
  std::string line = base::timefmt::FormatLocal(std::chrono::system_clock::now(), "%Y/%m/%d %H:%M:%S") + " " +
                     message + "\n";
  std::lock_guard lock(mu);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace karrowind::utils
