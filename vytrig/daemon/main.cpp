#include <cstdio>
#include <cstdlib>

#include "vytrig/daemon/startup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = vytrig::daemon::Main(args);
  std::fflush(nullptr);
  // Threads owned by singletons may still run; skip static destruction.
  std::_Exit(code);
}
