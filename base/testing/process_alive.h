// Whether a process still runs, for tests that check nothing is left behind.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <string>

namespace base::testing {

// False for a process that is gone or only a zombie waiting for its reaper.
inline bool ProcessAlive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return false;
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  auto close = stat.rfind(')');
  char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 'X';
  return state != 'Z' && state != 'X';
}

}  // namespace base::testing
