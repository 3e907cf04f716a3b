// The runner's start-up and close-down, in the order the process must
// follow: execution record, console logger, configuration, silent first
// parse, log files, record start, metrics, second parse, run, and the
// armed steps on every way out. Runs on the main thread.
#pragma once

#include <string>
#include <vector>

#include "vytrig/config/config.h"
#include "vytrig/logger/logger.h"
#include "vytrig/metrics/types/metrics.h"

namespace vytrig::daemon {

// Runs the whole process and returns its exit code (a panic or a fatal log
// line ends the process before returning).
int Main(const std::vector<std::string>& args);

// Opens <reportPath>/<execTimestamp>/logs and its three log files and
// registers the run's loggers.
void CreateLoggers(const config::Config& conf, const std::string& execTimestamp, logger::Level stdoutLevel,
                   const std::vector<std::string>& commandLine);

// One "installed_suite_info" ping per folder <name>_<version> of testPath.
void SendInstalledSuites(const config::Config& conf, metrics::MetricClient& client);

}  // namespace vytrig::daemon
