#include "vytrig/suite/suite_manager.h"

namespace vytrig::suite {

const std::string_view kDefaultTestOrchestrator =
    "# Aliases:\n"
    "  # <string>: <ContextExpression>\n"
    "\n"
    "# ConditionalTests:\n"
    "  # select all tests to run as default if selection not specified\n"
    "  \n"
    "  # - Condition: <string>\n"
    "  #   Tests:\n"
    "  #     - <TestIndicator>\n"
    "  #     ...\n"
    "  # ...\n"
    "\n"
    "Order:\n"
    "  # run all tests in random order\n"
    "  - - \"*\"\n"
    "\n"
    "# Features:\n"
    "  # - Name: <string>\n"
    "  #   Value: <string>\n"
    "  #   Condition: <string>\n"
    "  #   Tests:\n"
    "  #     - <TestIndicator>\n"
    "  #     ...\n"
    "  #   OneOfTests:\n"
    "  #     - <TestIndicator>\n"
    "  #     ...\n"
    "  #   IsRequired: <bool>\n"
    "  # ...\n";

}  // namespace vytrig::suite
