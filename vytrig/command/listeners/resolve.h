// Builds the runner's command tree and parses a command line with it. The
// parser prints help, usage and its errors itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/command/listeners/cli/command.h"

namespace vytrig::listeners {

struct Resolution {
  std::shared_ptr<cli::Command> Command;  // none: help only, or a parse error
  std::optional<base::Error> ParseError;
};

// args excludes the program name.
Resolution ResolveCommandFromCliOrPrintHelp(const std::vector<std::string>& args, const std::string& executionId,
                                            const std::string& execTimestamp, config::ConfigPtr conf,
                                            service::ServiceManager* services);

}  // namespace vytrig::listeners
