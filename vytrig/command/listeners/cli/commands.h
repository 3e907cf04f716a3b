// The runner's command-line commands and options: names, short forms,
// types, defaults and help texts, built as a parser tree. Each parse gets a
// fresh tree with its own value storage.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "vytrig/command/listeners/cli/parsed_command.h"
#include "vytrig/config/config.h"
#include "vytrig/logger/logger.h"

namespace vytrig::cli {

inline constexpr const char* kProductName = "Kez Qorin Vytrig";

// A command node of the tree with the storage its options are bound to.
struct CommandNode {
  CLI::App* App = nullptr;
  std::shared_ptr<ParsedCommand> Values;
};

// Adds the commands to root in their order: run-suite, list-suites,
// list-groups, list-test-cases, version, list-supported-products and the
// hidden debug-test-suite. Each gets a hidden "help" subcommand.
std::vector<CommandNode> GetSupportedCommands(CLI::App& root, const config::Config& conf);

// The help line of list-supported-products for the installed suite family.
std::string ListSupportedProductsHelp(const std::string& testPath);

// Console level wanted by a command.
logger::Level PreferredStdoutLogLevel(const std::string& commandName);

// Usage ping sent before a command's action.
std::string PingMetricName(const std::string& commandName);

// Empty, "y" and "n" pass; the input is already lower case.
base::Status ValidateYorNFlagOptions(const std::string& input, const std::string& optionName);

}  // namespace vytrig::cli
