// A C++ hello world linked to the runner's own libraries: the cost of
// loading and relocating them, with no work of the runner's.
#include <iostream>

int main() {
  std::cout << "hello" << std::endl;
  return 0;
}
