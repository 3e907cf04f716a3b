// The "docker" connectivity: the device is a container on this machine,
// reached through the container engine's command-line tool "docker" found
// on the search path, one run of the tool per command or copy and no shell
// of this machine in between. Environment values for a command travel in a
// private file the tool reads (mode 0600, removed when the tool ends), so
// they never show in the process list. Connections hold no state; any
// number of commands and copies may run at once from any thread.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/logger/logger.h"
#include "vytrig/vytserver/device/connectable/connectable.h"

namespace vytrig::vytserver::device::connectivity::docker {

// How one run of the tool for a command ended.
struct ExecuteResult {
  std::string Stdout;
  std::string Stderr;
  bool TimedOut = false;        // the deadline passed and the tool was killed
  std::optional<int> ExitCode;  // a non-zero exit status; -1: ended by a signal
  std::optional<base::Error> Error;  // the command could not be run at all
};

// The tool's invocations for one container.
class DockerCommandWrapper {
 public:
  virtual ~DockerCommandWrapper() = default;
  // "docker cp <source> <container>:<dest>"; a folder is copied with its
  // contents.
  virtual base::Status CopyToContainer(const std::string& sourcePath, const std::string& destPath) = 0;
  // Runs `command` with `sh -c` in the container; `timeout` of zero or less
  // means no limit.
  virtual ExecuteResult Execute(const logger::LoggerPtr& logger, const std::string& command,
                                const std::string& stdIn, const std::map<std::string, std::string>& envVars,
                                std::chrono::nanoseconds timeout) = 0;
};

// The seam that makes wrappers, so that tests can stand in for the tool.
class DockerUtils {
 public:
  virtual ~DockerUtils() = default;
  virtual std::shared_ptr<DockerCommandWrapper> NewDockerCommandWrapper(const std::string& containerId,
                                                                        const std::string& containerUser) = 0;
};

std::shared_ptr<DockerUtils> NewDockerUtils();

// The creator for protocol "docker".
std::shared_ptr<connectable::ConnectionCreator> NewConnectionCreator(
    std::shared_ptr<DockerUtils> dockerUtils = NewDockerUtils());

namespace detail {
// "exec", ["--user", user], ["--env-file", envFile], "--interactive", id,
// "sh", "-c", command.
std::vector<std::string> WrapExecuteArgs(const std::string& containerId, const std::string& containerUser,
                                         const std::string& command, const std::string& envFile);
// "cp", source, "<id>:<dest>".
std::vector<std::string> WrapCopyArgs(const std::string& containerId, const std::string& sourcePath,
                                      const std::string& destPath);
// The environment file's text; refuses what the tool's file format cannot
// carry exactly (a value with a line break, a name with blanks or "=").
base::Result<std::string> EnvFileText(const std::map<std::string, std::string>& envVars);
}  // namespace detail

}  // namespace vytrig::vytserver::device::connectivity::docker
