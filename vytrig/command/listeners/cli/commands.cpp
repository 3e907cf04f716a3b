#include "vytrig/command/listeners/cli/commands.h"

#include <fmt/format.h>

#include "vytrig/versionupdate/suite_info.h"

namespace vytrig::cli {
namespace {

CLI::App* AddCommand(CLI::App& root, const std::string& name, const std::string& help, bool hidden) {
  CLI::App* app = root.add_subcommand(name, help);
  if (hidden) app->group("");
  // "vytrig <command> help" prints the command's help.
  app->add_subcommand("help", "Help about " + name)->group("");
  return app;
}

void Text(CLI::App* app, ParsedCommand& v, const std::string& name, const std::string& help,
          const std::string& def = "", const std::string& shortName = "") {
  v.Text[name] = def;
  std::string flags = (shortName.empty() ? "" : "-" + shortName + ",") + "--" + name;
  app->add_option(flags, v.Text[name], help);
}

void List(CLI::App* app, ParsedCommand& v, const std::string& name, const std::string& help,
          const std::string& shortName = "") {
  v.Lists[name] = {};
  std::string flags = (shortName.empty() ? "" : "-" + shortName + ",") + "--" + name;
  app->add_option(flags, v.Lists[name], help)->delimiter(',')->take_all();
}

CommandNode RunSuite(CLI::App& root) {
  auto v = std::make_shared<ParsedCommand>();
  v->Name = "run-suite";
  CLI::App* app = AddCommand(root, "run-suite", "Runs a suite of tests on a particular pool of devices", false);
  app->set_help_flag("-h,--help", fmt::format("Help for {}.", "run-suite"));
  app->footer(
      "Examples:\n"
      "vytrig run-suite --suite-id <suite-id> --pool-id <pool-id-created-before>\n"
      "vytrig run-suite --suite-id <suite-id> --pool-id <pool-id-created-before> --userdata <userdata-file-name>\n");
  Text(app, *v, "suite-id",
       "The ID of the test suite. If not specified, uses the latest test suite under tests folder for execution");
  v->Flags["stop-on-first-failure"] = false;
  app->add_flag("-s,--stop-on-first-failure", v->Flags["stop-on-first-failure"],
                "To configure Vyt to stop execution on first failure. This command should be used for debugging "
                "purposes and must be used only when running specific test groups. Do not use this option while "
                "running full test-suite for generation of qualification report.");
  Text(app, *v, "pool-id", "The ID of the device pool. Required only if multiple device pools exist.");
  Text(app, *v, "userdata",
       "The userdata file location. Specify this if the test suite being ran needs extra information present in the "
       "userdata file. Omit otherwise.",
       "userdata.json");
  List(app, *v, "group-id",
       "The ID of the test group for a specific suite. Required only if you want to run a specific test group. Flag "
       "can be specified multiple times, or groups can be separated by comma (,) to run multiple groups.",
       "g");
  List(app, *v, "test-id",
       "The ID of the test(s) for a specific test group. Required only if you want to run specific test case(s) for "
       "a particular group.");
  List(app, *v, "skip-group-id",
       "The ID of a test group to skip. Specifying a group to skip will run all other groups in the suite. Flag can "
       "be specified multiple times, or groups can be separated by comma (,) to run multiple groups.");
  v->Decimals["timeout-multiplier"] = 1.0;
  app->add_option("--timeout-multiplier", v->Decimals["timeout-multiplier"],
                  "A multiplier that will be applied to all timeouts while running tests. Should be 1.0 or greater.")
      ->default_str("1.0");
  const char* only = " This flag is only applicable for Qorin Vytrig for Zelkos and Qorin Vytrig for Thornmoss products.";
  Text(app, *v, "upgrade-test-suite",
       std::string("Sets the response for new test suite update prompt (if option not specified and there are new "
                   "test suites, will be prompted during execution about download), \"y\" to download and use new "
                   "test suite, \"n\" to use existing test suite.") + only,
       "", "u");
  Text(app, *v, "update-managed-policy",
       std::string("Sets the response for update managed policy prompt (if option not specified and policy is not "
                   "updated, will be prompted during execution about manually updating), \"y\" to stop and manually "
                   "update policy, \"n\" to ignore and continue.") + only);
  Text(app, *v, "update-vyt",
       std::string("Sets the response for new Vyt update prompt (if option not specified and there is new Vyt, will "
                   "be prompted during execution about download), \"y\" to stop and manually download new Vyt, \"n\" "
                   "to ignore and continue.") + only);
  return {app, v};
}

CommandNode Simple(CLI::App& root, const std::string& name, const std::string& help) {
  auto v = std::make_shared<ParsedCommand>();
  v->Name = name;
  return {AddCommand(root, name, help, false), v};
}

CommandNode DebugTestSuite(CLI::App& root) {
  auto v = std::make_shared<ParsedCommand>();
  v->Name = "debug-test-suite";
  CLI::App* app = AddCommand(root, "debug-test-suite",
                             "Runs Vyt in test suite debug mode to help with test suite development", true);
  app->footer(
      "This mode starts the Vyt server and then waits for commands from a test suite. The intended use of this mode "
      "is to be able to directly debug test suite code in an IDE.\n"
      "First run Vyt in this mode, then set up launch arguments in your IDE for your suite, then launch debugging "
      "like normal.\n"
      "Note that the semantics of running in this mode are slightly different from test execution. Run the command "
      "to find out more.\n\n"
      "This mode is useful for test suite development - it doesn't provide more info on why tests have failed, nor "
      "can it be used for qualification.\n\n"
      "Examples:\n"
      "debug-test-suite\n"
      "debug-test-suite --pool-id my-pool-id  --port 1234\n"
      "debug-test-suite --resource resource-id-1:resource-name-1\n"
      "debug-test-suite --resource resource-id-1:resource-name-1 --resource resource-id-2:resource-name-2\n"
      "debug-test-suite --resource resource-id-2:resource-name-2a,resource-id-2:resource-name-2b\n");
  Text(app, *v, "pool-id",
       "The ID of the device pool to use for the debug session. A device from this pool is chosen as the device "
       "under test for the debug session. If not provided, no device is allocated.");
  List(app, *v, "resource",
       "The IDs of and names for global resource devices to use for the debug session. See the examples for the "
       "format to use. Omit for no global resource devices. Can be repeated for multiple resources.");
  Text(app, *v, "userdata",
       "The userdata file to load. Specify this if the test case expects userdata to be present. Omit for no "
       "userdata.");
  v->Integers["port"] = 0;
  app->add_option("--port", v->Integers["port"],
                  "The port Vyt should listen on for test suite commands. Omit or choose 0 to have Vyt choose a port.");
  return {app, v};
}

}  // namespace

std::string ListSupportedProductsHelp(const std::string& testPath) {
  auto info = versionupdate::GetSuiteInfo(testPath);
  if (!info) {
    return "Lists the supported product versions for Qorin Vytrig for Zelkos or Qorin Vytrig for Thornmoss products";
  }
  std::string product = info->Name == "Zlk" ? "Zelkos" : info->Name == "Qavn2" ? "Kez Qorin Thornmoss v2"
                                                                               : "Kez Qorin Thornmoss";
  return fmt::format("Lists {} and its test suites supported version", product);
}

std::vector<CommandNode> GetSupportedCommands(CLI::App& root, const config::Config& conf) {
  std::vector<CommandNode> nodes;
  nodes.push_back(RunSuite(root));
  nodes.push_back(Simple(root, "list-suites", "Lists the available suites"));

  auto groups = Simple(root, "list-groups", "Lists the groups in given suite");
  Text(groups.App, *groups.Values, "suite-id", "The ID of the test suite. Required only if multiple test suites exist.");
  nodes.push_back(groups);

  auto cases = Simple(root, "list-test-cases", "Lists the test cases in given group");
  Text(cases.App, *cases.Values, "suite-id", "The ID of the test suite. Required only if multiple test suites exist.");
  Text(cases.App, *cases.Values, "group-id", "The ID of the group. Required only if multiple groups exist.");
  nodes.push_back(cases);

  nodes.push_back(Simple(root, "version", fmt::format("Shows version of {}", kProductName)));
  nodes.push_back(Simple(root, "list-supported-products", ListSupportedProductsHelp(conf.TestPath)));
  nodes.push_back(DebugTestSuite(root));
  return nodes;
}

logger::Level PreferredStdoutLogLevel(const std::string& name) {
  if (name == "version" || name == "list-suites" || name == "list-groups" || name == "list-test-cases") {
    return logger::Level::Error;
  }
  if (name == "list-supported-products") return logger::Level::Warning;
  return logger::Level::Info;
}

std::string PingMetricName(const std::string& name) {
  if (name == "run-suite") return "cmd_run_suite";
  if (name == "list-suites") return "cmd_list_suites";
  if (name == "list-groups") return "cmd_list_groups";
  if (name == "list-test-cases") return "cmd_list_test_cases";
  if (name == "version") return "cmd_version";
  if (name == "list-supported-products") return "cmd_list_supported_products";
  if (name == "debug-test-suite") return "cmd_debug_test_suite";
  return "";
}

base::Status ValidateYorNFlagOptions(const std::string& input, const std::string& optionName) {
  if (input.empty() || input == "y" || input == "n") return {};
  return base::Fail(fmt::format("{} option can only be \"y\" or \"n\"", optionName));
}

}  // namespace vytrig::cli
