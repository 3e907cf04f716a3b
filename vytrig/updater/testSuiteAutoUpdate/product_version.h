// The version of the product under test, as the product-version tool that
// the installed suite brings in its own folder prints it ("quillon" for the
// Zlk suites). The tool is started without a shell and waited for. A
// ProductVersion may be used from any thread; its ExecCommand is set before
// use.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/config/config.h"
#include "vytrig/osdetect/osdetect.h"

namespace vytrig::testSuiteAutoUpdate {

// The error of a suite that brings no product-version tool or is of no
// kind: the auto-update then skips its query without a warning.
inline constexpr char kProductNotSupported[] = "ProductNotSupportedByAutomaticUpdates";
// The code of that error: no product version can be asked for this suite.
inline constexpr base::ErrorCode kNotSupported{"product not supported"};

// What a finished tool left: its standard output and how it ended.
struct CommandOutput {
  std::string Stdout;
  bool Exited = false;
  int ExitCode = -1;
  int Signal = 0;
};

// Starts the program with the arguments, the runner's environment and
// working folder, and waits for it; an error when it cannot be started.
using ExecCommandFunc =
    std::function<base::Result<CommandOutput>(const std::string& program, const std::vector<std::string>& args)>;
ExecCommandFunc DefaultExecCommand();

class ProductVersionInterface {
 public:
  virtual ~ProductVersionInterface() = default;
  virtual base::Result<std::string> GetProductVersion(const std::string& SuiteId, const std::string& SuiteVersion,
                                                      const std::string& poolID, const std::string& userDataFile,
                                                      const config::Config& hostAgentConfig) = 0;
};

class ProductVersion : public ProductVersionInterface {
 public:
  // Runs the tool found in <vytRootPath>/tests/<SuiteId>_<SuiteVersion>/suite
  // (a file whose name begins with "quillon"; among several in name order
  // the first, or the last later one whose path holds the host's short OS
  // name) with the arguments of the suite kind, and answers its output
  // without surrounding white space.
  base::Result<std::string> GetProductVersion(const std::string& SuiteId, const std::string& SuiteVersion,
                                              const std::string& poolID, const std::string& userDataFile,
                                              const config::Config& hostAgentConfig) override;

  ExecCommandFunc ExecCommand = DefaultExecCommand();
  std::shared_ptr<const osdetect::OSDetector> OS = std::make_shared<osdetect::Detector>();
};

}  // namespace vytrig::testSuiteAutoUpdate
