// quillon: prints the operating-system version of the user-data file.
#include <iostream>
#include <string>
#include <vector>

#include "quillon/product_version.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = quillon::Run(argc > 0 ? argv[0] : "quillon", args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
