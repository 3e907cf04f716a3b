// executeOnHost: runs a program on the runner's host for a test-case
// process, without a shell, in the test case's folder, writing its standard
// output and error into files as it runs, and answers the exit code,
// whether the time limit struck and where the outputs went. At the time
// limit the program's whole process group is killed. Read-only after
// construction; serves many requests at once, each blocking its connection
// until the program has ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock/clock.h"
#include "vytrig/vytserver/handlers/common/v1/operation/operation.h"
#include "vytrig/vytserver/handlers/common/v1/types/types.h"

namespace vytrig::vytserver::handlers::executeOnHostHandler::v1 {

struct ExecuteOnHostCommand {
  std::int64_t Timeout = 0;  // "timeout", nanoseconds; 0 or less: no limit
  std::string Cmd;           // "cmd"
  std::vector<std::string> Args;               // "args"
  std::map<std::string, std::string> EnvVars;  // "envVars"
};

struct ExecuteOnHostRequest : common::v1::types::RequestBase {
  ExecuteOnHostCommand Command;  // "command"
  std::string StdOutFile;        // "stdOutFile"
  std::string StdErrFile;        // "stdErrFile"
  void Decode(vytrig::common::httprest::FieldReader& in) override;
};

struct ExecuteOnHostResponse {
  int ExitCode = -1;
  bool TimedOut = false;
  std::string StdOutFile;
  std::string StdErrFile;
};

struct ExecuteOnHostResponseWrapper : common::v1::types::ResponseBase {
  std::optional<ExecuteOnHostResponse> Data;
  base::Status Encode(nlohmann::ordered_json& out) const override;
};

struct Session : vytrig::common::httprest::HttpSessionBase {
  std::string testDir;           // empty in debug mode
  std::string testArtifactsDir;  // relative output paths are resolved here
  std::string executableAbsFilePath;
  std::string stdoutAbsFilePath;
  std::string stderrAbsFilePath;
  bool timedOut = false;
};

struct HostCommandOptions {
  // How long output is still collected after the program has ended, for
  // processes it left behind that hold its outputs open.
  std::chrono::milliseconds OutputGrace{2000};
  // Gives the local time of the request, for default output names; the
  // default clock when null.
  base::clock::Clock* Clock = nullptr;
};

class Handler : public common::v1::operation::Operation<ExecuteOnHostRequest, Session> {
 public:
  explicit Handler(const std::shared_ptr<config::ServerConfig>& serverConfig, HostCommandOptions options = {});

 protected:
  base::Status Validate(Session& s, ExecuteOnHostRequest& r) override;
  vytrig::common::httprest::ProcessResult Process(Session& s, ExecuteOnHostRequest& r) override;

 private:
  HostCommandOptions hostOptions_;
};

inline constexpr common::v1::operation::HandlerMaker<Handler> NewHandler{};

// Lexical clean of a path: repeated separators, "." and ".." resolved, no
// trailing separator; "" becomes ".".
std::string CleanPath(const std::string& path);

// "2006-01-02_15.04.05.000" in local time.
std::string OutputTimestamp(std::chrono::system_clock::time_point t);

}  // namespace vytrig::vytserver::handlers::executeOnHostHandler::v1
