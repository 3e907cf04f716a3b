#include "vytrig/vytserver/device/connectivity/ssh/ssh.h"

#include "vytrig/vytserver/device/connectivity/ssh/copy_to_device.h"

namespace vytrig::vytserver::device::connectivity::ssh {

namespace {

namespace executor = utils::executor;

// The connection is its own shell runner; an SSH device has no serial
// access.
class Connection : public connectable::Connection,
                   public ShellRunner,
                   public std::enable_shared_from_this<Connection> {
 public:
  explicit Connection(std::shared_ptr<executor::Executor> exec) : executor_(std::move(exec)) {}

  std::shared_ptr<SerialRunner> AsSerialRunner() override { return nullptr; }
  std::shared_ptr<ShellRunner> AsShellRunner() override { return shared_from_this(); }

  base::Status Disconnect() override {
    if (auto closed = executor_->Close(); !closed) return base::Fail("failed to close remote executor", closed.error());
    return {};
  }

  base::Status CopyToDevice(const CopyToDeviceRequest& request, const logger::LoggerPtr& logger,
                            const std::string& deviceOS) override {
    return ssh::CopyToDevice(*executor_, request, logger, deviceOS);
  }

  base::Result<ExecuteOnDeviceResponse> ExecuteOnDevice(const ExecuteOnDeviceRequest& request,
                                                        const logger::LoggerPtr& logger) override {
    const auto& c = request.Command;
    auto r = utils::Execute(c.CommandLine, c.EnvVars, remote::remote_ssh::StringReader(request.StdIn),
                            std::chrono::nanoseconds(c.Timeout), logger, *executor_);
    ExecuteOnDeviceResponse response;
    response.StdOut = std::move(r.Stdout);
    response.StdErr = std::move(r.Stderr);
    if (!r.Error) return response;
    if (auto* exit = std::get_if<utils::ExitError>(&*r.Error)) {
      response.ExitCode = exit->Wrapped.ExitCode;
      return response;
    }
    if (std::holds_alternative<executor::TimeoutError>(*r.Error)) {
      response.TimedOut = true;
      return response;
    }
    return base::Fail("failed to execute on device", std::get<base::Error>(*r.Error));
  }

 private:
  std::shared_ptr<executor::Executor> executor_;
};

class connectionCreator : public connectable::ConnectionCreator {
 public:
  explicit connectionCreator(std::shared_ptr<utils::SSHExecutorWrapper> wrapper) : wrapper_(std::move(wrapper)) {}

  base::Result<std::shared_ptr<connectable::Connection>> Connect(const vytrig::device::types::Connectivity& c,
                                                                 const std::vector<std::string>& deviceOS) override {
    std::string os = deviceOS.empty() ? "" : deviceOS.front();
    auto exec = utils::SetupSSHConnection(c, os, *wrapper_);
    if (!exec) return base::Fail("failed to setup ssh connection", exec.error());
    return std::make_shared<Connection>(std::move(*exec));
  }

  // Reads the key files and the pinned host key; connects nowhere.
  base::Status Validate(const vytrig::device::types::Connectivity& c) override {
    if (auto parsed = utils::ParseSSHInfo(c); !parsed) return base::Fail("failed to parse ssh info", parsed.error());
    return {};
  }

 private:
  std::shared_ptr<utils::SSHExecutorWrapper> wrapper_;
};

}  // namespace

std::shared_ptr<connectable::ConnectionCreator> NewConnectionCreator(
    std::shared_ptr<utils::SSHExecutorWrapper> wrapper) {
  return std::make_shared<connectionCreator>(std::move(wrapper));
}

}  // namespace vytrig::vytserver::device::connectivity::ssh
