#include "vytrig/vytserver/handlers/executeOnHostHandler/v1/handler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/process/process.h"
#include "base/result/sys_error.h"
#include "base/timefmt/timefmt.h"

namespace vytrig::vytserver::handlers::executeOnHostHandler::v1 {

namespace httprest = vytrig::common::httprest;
namespace fs = std::filesystem;

void ExecuteOnHostRequest::Decode(httprest::FieldReader& in) {
  RequestBase::Decode(in);
  in.Object("command", [this](httprest::FieldReader& c) {
    c.Int64("timeout", Command.Timeout);
    c.String("cmd", Command.Cmd);
    c.StringList("args", Command.Args);
    c.StringMap("envVars", Command.EnvVars);
  });
  in.String("stdOutFile", StdOutFile);
  in.String("stdErrFile", StdErrFile);
}

base::Status ExecuteOnHostResponseWrapper::Encode(nlohmann::ordered_json& out) const {
  if (auto st = HttpResponseBase::Encode(out); !st) return st;
  if (!Data) return {};
  nlohmann::ordered_json d;
  d["exitCode"] = Data->ExitCode;
  d["timedOut"] = Data->TimedOut;
  d["stdOutFile"] = Data->StdOutFile;
  d["stdErrFile"] = Data->StdErrFile;
  out["data"] = std::move(d);
  return {};
}

std::string CleanPath(const std::string& path) {
  if (path.empty()) return ".";
  std::string clean = fs::path(path).lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean.empty() ? "." : clean;
}

std::string OutputTimestamp(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  char frac[8];
  std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(ms));
  return base::timefmt::FormatLocal(t, "%Y-%m-%d_%H.%M.%S") + frac;
}

Handler::Handler(const std::shared_ptr<config::ServerConfig>& serverConfig, HostCommandOptions options)
    : Operation(serverConfig), hostOptions_(std::move(options)) {
  if (!hostOptions_.Clock) hostOptions_.Clock = &base::clock::Default();
}

namespace {

std::string Absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return (cwd / path).string();
}

}  // namespace

base::Status Handler::Validate(Session& s, ExecuteOnHostRequest& r) {
  s.timedOut = false;
  const auto& config = *ServerConfig();
  const bool debug = config.IsDebugMode();

  if (debug) {
    auto context = config.DebugContext();
    if (!context) throw std::logic_error("debug mode without a debug context");
    auto outcome = context->GetValue("$.testData.testArtifactsPath", {});
    if (outcome.Error) return std::unexpected(*outcome.Error);
    const auto& v = outcome.Result.Value;
    if (!v || !v->is_string()) throw std::logic_error("testData.testArtifactsPath of the debug context is not a text");
    s.testArtifactsDir = v->get<std::string>();
  } else {
    auto run = LookUpRun(r.UniqueId);
    if (!run) return std::unexpected(run.error());
    s.testDir = (*run)->TestCase().DirPath;
    s.testArtifactsDir = (*run)->TestArtifactsPath();
  }

  const std::string& cmd = r.Command.Cmd;
  std::string exe;
  if (!cmd.empty() && cmd.front() == '/') {
    exe = cmd;
  } else if (auto found = base::process::FindExecutable(cmd)) {
    // Absolute, because the program starts in the test case's folder.
    exe = Absolute(*found);
  } else if (debug) {
    return base::Fail("relative paths are not supported in debug mode");
  } else {
    exe = (fs::path(s.testDir) / cmd).string();
  }
  s.executableAbsFilePath = CleanPath(exe);
  struct stat st{};
  if (::stat(s.executableAbsFilePath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    return base::Fail("failed to locate executable file " + s.executableAbsFilePath);
  }

  std::string stamp = OutputTimestamp(hostOptions_.Clock->Now());
  auto resolve = [&](const std::string& name, const char* suffix) {
    std::string p = name.empty() ? stamp + suffix : name;
    if (p.front() != '/') p = (fs::path(s.testArtifactsDir) / p).string();
    return CleanPath(p);
  };
  s.stdoutAbsFilePath = resolve(r.StdOutFile, ".stdout");
  s.stderrAbsFilePath = resolve(r.StdErrFile, ".stderr");
  return {};
}

namespace {

// One output file, written by that output's reader thread.
struct OutputFile {
  int fd = -1;
  ~OutputFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Creates the missing folders of dir with mode 0755; folders that exist keep
// their mode (a shared temporary folder keeps its sticky bit).
base::Status MakeMissingFolders(const fs::path& dir) {
  fs::path sofar;
  for (const auto& part : dir) {
    sofar /= part;
    if (::mkdir(sofar.c_str(), 0755) == 0 || errno == EEXIST) continue;
    return base::Fail(base::SysError("mkdir", sofar.string(), errno));
  }
  std::error_code ec;
  if (!dir.empty() && !fs::is_directory(dir, ec)) return base::Fail("mkdir " + dir.string() + ": not a directory");
  return {};
}

base::Status OpenOutput(const std::string& path, OutputFile& out) {
  if (auto s = MakeMissingFolders(fs::path(path).parent_path()); !s) return s;
  out.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out.fd < 0) return base::Fail(base::SysError("open", path, errno));
  return {};
}

// Collection failures seen by reader threads; the first one kills the group.
struct Collection {
  std::atomic<bool> failed{false};
  std::mutex mu;
  base::process::Process* process = nullptr;  // set once started

  void Fail() {
    if (failed.exchange(true)) return;
    std::lock_guard lock(mu);
    if (process) (void)process->KillGroup(SIGKILL);
  }
};

std::string WaitErrorText(const base::process::ExitStatus& st) {
  if (st.Exited) return "exit status " + std::to_string(st.Code);
  return std::string("signal: ") + strsignal(st.Signal);
}

}  // namespace

httprest::ProcessResult Handler::Process(Session& s, ExecuteOnHostRequest& r) {
  const auto& config = *ServerConfig();
  auto log = config.FileLogger();

  int exitCode = -1;
  std::optional<base::Error> failure;

  // The files are opened before the start, so that a program whose output
  // cannot be kept is never started.
  OutputFile outFile, errFile;
  if (auto o = OpenOutput(s.stdoutAbsFilePath, outFile); !o) failure = o.error();
  if (!failure) {
    if (auto e = OpenOutput(s.stderrAbsFilePath, errFile); !e) failure = e.error();
  }

  Collection collection;
  auto writer = [&collection](int fd) {
    return [&collection, fd](std::string_view data) {
      if (collection.failed.load()) return;
      while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          collection.Fail();
          return;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
      }
    };
  };

  if (!failure) {
    base::process::SpawnOptions o;
    o.Program = s.executableAbsFilePath;
    o.Args = r.Command.Args;
    std::vector<std::string> env = base::process::CurrentEnvironment();
    for (const auto& [k, v] : r.Command.EnvVars) env.push_back(k + "=" + v);
    o.Environment = base::process::MergeEnvironment(env);
    o.WorkingDir = s.testDir;
    o.Stdout = {base::process::OutputMode::Chunks, writer(outFile.fd)};
    o.Stderr = {base::process::OutputMode::Chunks, writer(errFile.fd)};
    o.ChunkBytes = 4096;
    o.ReaderGrace = hostOptions_.OutputGrace;
    o.DieWithParent = true;  // the request's thread waits for the command

    auto started = base::process::Process::Spawn(std::move(o));
    if (!started) {
      failure = started.error();
    } else {
      auto& proc = **started;
      {
        std::lock_guard lock(collection.mu);
        collection.process = &proc;
      }
      if (collection.failed.load()) (void)proc.KillGroup(SIGKILL);

      std::optional<base::process::ExitStatus> st;
      if (r.Command.Timeout > 0) {
        st = proc.WaitFor(std::chrono::nanoseconds(r.Command.Timeout));
        if (!st) {
          s.timedOut = true;
          // The whole group: the program's own children would otherwise keep
          // running and keep the request waiting.
          if (auto k = proc.KillGroup(SIGKILL); !k) {
            log->Error("timeout handler failed to kill child process (" + k.error().What() + ")");
          }
        }
      }
      if (!st) st = proc.Wait();
      {
        std::lock_guard lock(collection.mu);
        collection.process = nullptr;
      }
      if (collection.failed.load()) {
        failure = base::Error("unexpected exception encountered while collecting output from child process");
      } else {
        if (!st->Exited || st->Code != 0) {
          log->Warn("failed to wait for child process termination (" + WaitErrorText(*st) + ")");
        }
        exitCode = st->Exited ? st->Code : -1;
      }
    }
  }

  auto res = std::make_unique<ExecuteOnHostResponseWrapper>();
  if (s.timedOut) {
    res->ErrorMessage = "Command '" + r.Command.Cmd + "' timed out.";
  } else if (exitCode != 0) {
    res->ErrorMessage = "Command '" + r.Command.Cmd + "' exited with code " + std::to_string(exitCode) + ".";
  }
  res->Data = ExecuteOnHostResponse{exitCode, s.timedOut, s.stdoutAbsFilePath, s.stderrAbsFilePath};
  return {std::move(res), std::move(failure)};
}

}  // namespace vytrig::vytserver::handlers::executeOnHostHandler::v1
