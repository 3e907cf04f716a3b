#include "karrowind-gui/utils/listen.h"

#include <cstdio>
#include <iostream>

#include "base/process/process.h"
#include "karrowind-gui/utils/log.h"

namespace karrowind::utils {

base::Status validatePortRange(int64_t portNum) {
  if (portNum != 0 && (portNum < 1024 || portNum > 65535)) {
    return base::Fail("port number out of range. See --help for details");
  }
  return {};
}

namespace {

// Runs the desktop's browser opener on the address and waits for it; its
// output goes to ours.
base::Status OpenBrowser(const std::string& address) {
  auto program = base::process::FindExecutable("xdg-open");
  if (!program) return base::Fail("xdg-open: no such program on the PATH");
  base::process::SpawnOptions o;
  o.Program = *program;
  o.Args = {address};
  o.Stdout.Mode = base::process::OutputMode::Chunks;
  o.Stdout.Sink = [](std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
  };
  o.Stderr.Mode = base::process::OutputMode::Chunks;
  o.Stderr.Sink = [](std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fflush(stderr);
  };
  auto p = base::process::Process::Spawn(std::move(o));
  if (!p) return base::Fail(p.error());
  auto st = (*p)->Wait();
  if (!st.Exited) return base::Fail("xdg-open ended by signal " + std::to_string(st.Signal));
  if (st.Code != 0) return base::Fail("xdg-open exited with status " + std::to_string(st.Code));
  return {};
}

}  // namespace

base::Result<std::uint16_t> UIListenAndServe(Router& router, int64_t portNum) {
  if (auto s = validatePortRange(portNum); !s) return base::Fail(s.error());
  auto port = router.Listen(static_cast<std::uint16_t>(portNum));
  if (!port) {
    if (portNum == 0) return base::Fail(port.error());
    return base::Fail("please specify a different port. UI could not open on given port: " + std::to_string(portNum) +
                      ", with error: " + port.error().What());
  }
  std::string address = "http://localhost:" + std::to_string(*port);
  Log("Listening on " + address + " ...");
  if (auto opened = OpenBrowser(address); !opened) {
    std::cout << "Could not open browser automatically: " << opened.error().What() << "\n"
              << "Connect to Vyt-UI by going to " << address << " in your browser" << std::endl;
  } else {
    std::cout << "Browser automatically opened to " << address << std::endl;
  }
  return *port;
}

}  // namespace karrowind::utils
