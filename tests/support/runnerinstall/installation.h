// A throw-away runner installation for process tests: bin/vytrig (a copy
// of the built program), configs/config.json, tests/ and a private TMPDIR
// so the single-instance lock does not meet other tests. Its runs talk to
// loopback stand-ins of the metrics and update services that live as long
// as the installation.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "tests/support/servicestandins/metrics_service.h"
#include "tests/support/servicestandins/update_service.h"

namespace vytrig::testing {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;

  // The path that the console summary's line "Path to <what>: " names, or
  // empty.
  std::string SummaryPath(const std::string& what) const {
    const std::string marker = "Path to " + what + ": ";
    auto at = out.find(marker);
    if (at == std::string::npos) return "";
    at += marker.size();
    return out.substr(at, out.find('\n', at) - at);
  }
};

class Installation {
 public:
  Installation();
  std::string Root() const { return tmp_.Path() + "/install"; }
  std::string Bin() const { return Root() + "/bin/vytrig"; }
  std::string TmpDir() const { return tmp_.Path() + "/tmp"; }
  void WriteConfig(const std::string& content) const;
  void Write(const std::string& rel, const std::string& content) const;
  // The folder of the only run under results/, or empty.
  std::string OnlyRunFolder() const;
  std::vector<std::string> RunFolders() const;

  // Runs the runner with args; stdin is /dev/null.
  RunResult Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const;
  // Runs another program the way Run runs the runner (same folder, same
  // environment), so that the two can be compared.
  RunResult RunProgram(const std::string& path, const std::vector<std::string>& args) const;
  // Starts the runner without waiting; returns its pid. Its output and
  // errors go to outputFile (created), or nowhere.
  pid_t Start(const std::vector<std::string>& args, const std::string& outputFile = "") const;

  tests::support::servicestandins::MetricsService& MetricsService() const { return *metrics_; }
  tests::support::servicestandins::UpdateService& UpdateService() const { return *updates_; }

 private:
  // The variables that point a run at the stand-ins, ahead of the caller's.
  std::vector<std::string> Environment(const std::vector<std::string>& env) const;
  RunResult RunWith(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) const;

  base::testing::TempDir tmp_;
  std::unique_ptr<tests::support::servicestandins::MetricsService> metrics_;
  std::unique_ptr<tests::support::servicestandins::UpdateService> updates_;
};

// The aggregated JUnit report that a run's console summary names.
struct AggregatedReport {
  std::string path;    // empty when the summary names none
  bool parsed = false;  // the file exists and is XML
  std::string tests, failures;  // totals of its "testsuites" element
  std::vector<std::string> groups;  // names of its "testsuite" elements
};
AggregatedReport ReadAggregatedReport(const std::string& out);

inline constexpr const char* kDefaultConfig = R"({
  "log": {"location": "../logs"},
  "configFiles": {"root": "../configs", "device": "../configs/device.json"},
  "testPath": "../tests",
  "reportPath": "../results",
  "auth": {"method": "environment"}
})";

}  // namespace vytrig::testing
