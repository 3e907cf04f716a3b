#include "vytrig/command/listeners/resolve.h"

#include <iostream>

#include "vytrig/command/listeners/cli/commands.h"

namespace vytrig::listeners {

Resolution ResolveCommandFromCliOrPrintHelp(const std::vector<std::string>& args, const std::string& executionId,
                                            const std::string& execTimestamp, config::ConfigPtr conf,
                                            service::ServiceManager* services) {
  CLI::App root("", "vytrig");
  root.require_subcommand(0, 1);
  auto nodes = cli::GetSupportedCommands(root, *conf);

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    root.parse(reversed);
  } catch (const CLI::CallForHelp& e) {
    root.exit(e, std::cout, std::cerr);
    return {};
  } catch (const CLI::ParseError& e) {
    root.exit(e, std::cout, std::cerr);
    std::cerr << root.help("", CLI::AppFormatMode::Normal);
    return {nullptr, base::Error(e.what())};
  }

  for (const auto& node : nodes) {
    if (!node.App->parsed()) continue;
    if (node.App->get_subcommand("help")->parsed()) {
      // help() would describe the selected "help" subcommand itself.
      std::cout << node.App->get_formatter()->make_help(node.App, "", CLI::AppFormatMode::Normal);
      return {};
    }
    auto command = cli::Command::NewCliCommand(executionId, execTimestamp, conf, services);
    command->SetCmd(node.Values);
    return {command, std::nullopt};
  }
  std::cout << root.help();
  return {};
}

}  // namespace vytrig::listeners
