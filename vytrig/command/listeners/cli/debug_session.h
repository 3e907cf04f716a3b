// The parts of the debug-test-suite action that stand on their own: the
// "resource" option's ids and names, the debug context that stands in for a
// run's context, and the messages for the developer. Stateless; called on
// the main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "vytrig/config/config.h"
#include "vytrig/device/types/types.h"
#include "vytrig/logger/logger.h"
#include "vytrig/suite/types/records.h"
#include "vytrig/vytContext/context.h"

namespace vytrig::cli {

// Resource-device id -> the names given for it, in the order given.
using ResourceNames = std::map<std::string, std::vector<std::string>>;

// Each value is "<id>:<name>", split at its last colon; a name may be given
// once in all.
base::Result<ResourceNames> ParseResources(const std::vector<std::string>& raw);

// The test data of the debug folder <reportPath>/<executionId>.
suite::types::TestData createDebugTestData(const config::Config& conf, const std::string& executionId);

// A context with "device", "resource" (every resource device), "devicePool",
// "userData", "testData" and "config"; makes the artifacts folder.
base::Result<std::shared_ptr<vytContext::Context>> createDebugContext(
    const std::optional<device::types::Device>& dut, const std::vector<device::types::GlobalResourceDevice>& resources,
    const std::optional<device::types::DevicePool>& pool, const nlohmann::json& userData, const config::Config& conf,
    const std::string& executionId);

// Logs each message line by line, an empty line between messages; a line
// holding `consoleOnly` goes to `console` instead of `log`.
void printInfoMessages(const std::vector<std::string>& messages, const std::string& consoleOnly,
                       const logger::LoggerPtr& log, const logger::LoggerPtr& console);

// The devices a debug session offers, as the developer is told.
std::string DeviceMessage(const std::optional<device::types::Device>& dut, const ResourceNames& names);

}  // namespace vytrig::cli
