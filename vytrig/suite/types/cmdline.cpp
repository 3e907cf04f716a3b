#include <sys/utsname.h>

#include <cstdio>

#include "base/strings/strings.h"
#include "vytrig/suite/types/records.h"

namespace vytrig::suite::types {

base::Result<Command*> TestCase::GetCmdLine() {
  std::string os = "linux";
  utsname u{};
  if (uname(&u) == 0) os = u.sysname;
  return GetCmdLineFor(base::strings::AsciiLower(os));
}

base::Result<Command*> TestCase::GetCmdLineFor(std::string_view os) {
  if (os == "linux") return &Execution.Linux;
  if (os == "darwin") return &Execution.Mac;
  if (os == "windows") return &Execution.Win;
  std::printf("no support for this OS: %.*s\n", static_cast<int>(os.size()), os.data());
  std::fflush(stdout);
  return base::Fail("no support for this OS");
}

}  // namespace vytrig::suite::types
