#include "vytrig/vytserver/device/connectivity/docker/docker.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/process/process.h"
#include "base/result/sys_error.h"
#include "base/strings/strings.h"

namespace vytrig::vytserver::device::connectivity::docker {

namespace detail {

std::vector<std::string> WrapExecuteArgs(const std::string& containerId, const std::string& containerUser,
                                         const std::string& command, const std::string& envFile) {
  std::vector<std::string> args = {"exec"};
  if (!containerUser.empty()) args.insert(args.end(), {"--user", containerUser});
  if (!envFile.empty()) args.insert(args.end(), {"--env-file", envFile});
  args.insert(args.end(), {"--interactive", containerId, "sh", "-c", command});
  return args;
}

std::vector<std::string> WrapCopyArgs(const std::string& containerId, const std::string& sourcePath,
                                      const std::string& destPath) {
  return {"cp", sourcePath, containerId + ":" + destPath};
}

base::Result<std::string> EnvFileText(const std::map<std::string, std::string>& envVars) {
  // The tool drops a byte-order mark from the first line; a comment there
  // keeps the first variable's name whole.
  std::string text = "# environment of one command\n";
  for (const auto& [name, value] : envVars) {
    bool nameOk = !name.empty() && name.front() != '#';
    for (char c : name) nameOk = nameOk && c != '=' && c != '\0' && !std::isspace(static_cast<unsigned char>(c));
    if (!nameOk) {
      return base::Fail("'" + name + "' is not a name the container tool can take for an environment variable");
    }
    if (value.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) {
      return base::Fail("the value of environment variable '" + name +
                        "' holds a line break or a NUL byte, which the container tool cannot take");
    }
    text += name + "=" + value + "\n";
  }
  return text;
}

}  // namespace detail

namespace {

base::Result<std::string> FindTool() {
  auto tool = base::process::FindExecutable("docker");
  if (!tool) return base::Fail("the container tool \"docker\" was not found on the search path");
  return *tool;
}

std::string ExitText(const base::process::ExitStatus& st) {
  if (st.Exited) return "exit status " + std::to_string(st.Code);
  return std::string("signal: ") + ::strsignal(st.Signal);
}

// A private file (mode 0600) holding the variables, removed when it goes.
class EnvFile {
 public:
  ~EnvFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  base::Status Write(const std::string& text) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vyt-docker-env-XXXXXX").string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return base::Fail(base::SysError("making the environment file", errno));
    path_ = tmpl;
    std::string_view rest = text;
    while (!rest.empty()) {
      ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int err = errno;
        ::close(fd);
        return base::Fail(base::SysError("writing the environment file", err));
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) return base::Fail(base::SysError("writing the environment file", errno));
    return {};
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Collects one output stream; written by its reader thread only.
struct Collected {
  std::mutex mu;
  std::string text;
  base::process::Output Sink() {
    return {base::process::OutputMode::Chunks, [this](std::string_view s) {
              std::lock_guard lock(mu);
              text.append(s);
            }};
  }
  std::string Take() {
    std::lock_guard lock(mu);
    return std::move(text);
  }
};

class dockerCommandWrapper : public DockerCommandWrapper {
 public:
  dockerCommandWrapper(std::string containerId, std::string containerUser)
      : containerId_(std::move(containerId)), containerUser_(std::move(containerUser)) {}

  base::Status CopyToContainer(const std::string& sourcePath, const std::string& destPath) override {
    auto tool = FindTool();
    if (!tool) return std::unexpected(tool.error());
    // The tool's own words are kept for the error: they say why a copy
    // failed (no such container, no such folder), the exit status does not.
    Collected err;
    base::process::SpawnOptions o;
    o.Program = *tool;
    o.Args = detail::WrapCopyArgs(containerId_, sourcePath, destPath);
    o.Stderr = err.Sink();
    auto proc = base::process::Process::Spawn(std::move(o));
    if (!proc) return std::unexpected(proc.error());
    auto st = (*proc)->Wait();
    if (st.Exited && st.Code == 0) return {};
    std::string text = ExitText(st);
    std::string said(base::strings::TrimSpace(err.Take()));
    constexpr std::size_t kMaxSaid = 4096;
    if (said.size() > kMaxSaid) said = said.substr(0, kMaxSaid) + "...";
    if (!said.empty()) text += " (" + said + ")";
    return base::Fail(text);
  }

  ExecuteResult Execute(const logger::LoggerPtr&, const std::string& command, const std::string& stdIn,
                        const std::map<std::string, std::string>& envVars,
                        std::chrono::nanoseconds timeout) override {
    ExecuteResult r;
    auto tool = FindTool();
    if (!tool) {
      r.Error = tool.error();
      return r;
    }
    EnvFile envFile;
    if (!envVars.empty()) {
      auto text = detail::EnvFileText(envVars);
      if (!text) {
        r.Error = text.error();
        return r;
      }
      if (auto w = envFile.Write(*text); !w) {
        r.Error = w.error();
        return r;
      }
    }
    Collected out, err;
    base::process::SpawnOptions o;
    o.Program = *tool;
    o.Args = detail::WrapExecuteArgs(containerId_, containerUser_, command, envFile.Path());
    o.Stdin = stdIn;
    o.Stdout = out.Sink();
    o.Stderr = err.Sink();
    auto proc = base::process::Process::Spawn(std::move(o));
    if (!proc) {
      r.Error = proc.error();
      return r;
    }
    std::optional<base::process::ExitStatus> st;
    if (timeout.count() > 0) {
      st = (*proc)->WaitFor(timeout);
      if (!st) {
        r.TimedOut = true;
        (void)(*proc)->KillGroup(SIGKILL);
      }
    }
    if (!st) st = (*proc)->Wait();
    r.Stdout = out.Take();
    r.Stderr = err.Take();
    // Past the deadline the kill decides, whatever the tool reported.
    if (!r.TimedOut && !(st->Exited && st->Code == 0)) r.ExitCode = st->Exited ? st->Code : -1;
    return r;
  }

 private:
  std::string containerId_;
  std::string containerUser_;
};

class dockerUtils : public DockerUtils {
 public:
  std::shared_ptr<DockerCommandWrapper> NewDockerCommandWrapper(const std::string& containerId,
                                                                const std::string& containerUser) override {
    return std::make_shared<dockerCommandWrapper>(containerId, containerUser);
  }
};

// The container connection is its own shell runner; it offers no serial
// access.
class Connection : public connectable::Connection,
                   public ShellRunner,
                   public std::enable_shared_from_this<Connection> {
 public:
  explicit Connection(std::shared_ptr<DockerCommandWrapper> wrapper) : wrapper_(std::move(wrapper)) {}

  std::shared_ptr<SerialRunner> AsSerialRunner() override { return nullptr; }
  std::shared_ptr<ShellRunner> AsShellRunner() override { return shared_from_this(); }
  base::Status Disconnect() override { return {}; }

  // "useSudo" and the operating system have no meaning for a container.
  base::Status CopyToDevice(const CopyToDeviceRequest& request, const logger::LoggerPtr&,
                            const std::string&) override {
    if (auto s = wrapper_->CopyToContainer(request.SourcePath, request.TargetPath); !s) {
      return base::Fail("failed to copy to docker container", s.error());
    }
    return {};
  }

  base::Result<ExecuteOnDeviceResponse> ExecuteOnDevice(const ExecuteOnDeviceRequest& request,
                                                        const logger::LoggerPtr& logger) override {
    const auto& c = request.Command;
    ExecuteResult r = wrapper_->Execute(logger, c.CommandLine, request.StdIn, c.EnvVars,
                                        std::chrono::nanoseconds(c.Timeout));
    if (r.Error) return base::Fail("failed to execute command in docker container", *r.Error);
    ExecuteOnDeviceResponse response;
    response.StdOut = std::move(r.Stdout);
    response.StdErr = std::move(r.Stderr);
    response.TimedOut = r.TimedOut;
    response.ExitCode = r.ExitCode.value_or(0);
    return response;
  }

 private:
  std::shared_ptr<DockerCommandWrapper> wrapper_;
};

class connectionCreator : public connectable::ConnectionCreator {
 public:
  explicit connectionCreator(std::shared_ptr<DockerUtils> utils) : dockerUtils_(std::move(utils)) {}

  // The container itself is not looked at: a missing or stopped one shows
  // in the first command's answer.
  base::Result<std::shared_ptr<connectable::Connection>> Connect(const vytrig::device::types::Connectivity& c,
                                                                 const std::vector<std::string>&) override {
    return std::make_shared<Connection>(dockerUtils_->NewDockerCommandWrapper(c.ContainerId, c.ContainerUser));
  }

  base::Status Validate(const vytrig::device::types::Connectivity& c) override {
    if (c.ContainerId.empty()) return base::Fail("container id cannot be an empty string");
    return {};
  }

 private:
  std::shared_ptr<DockerUtils> dockerUtils_;
};

}  // namespace

std::shared_ptr<DockerUtils> NewDockerUtils() { return std::make_shared<dockerUtils>(); }

std::shared_ptr<connectable::ConnectionCreator> NewConnectionCreator(std::shared_ptr<DockerUtils> dockerUtils) {
  return std::make_shared<connectionCreator>(std::move(dockerUtils));
}

}  // namespace vytrig::vytserver::device::connectivity::docker
