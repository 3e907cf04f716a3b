#include "vytrig/vytserver/device/connectivity/ssh/copy_to_device.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/fileio/file_mode.h"
#include "base/result/sys_error.h"
#include "vytrig/remote/remote_ssh/shell_quote.h"

namespace vytrig::vytserver::device::connectivity::ssh {

namespace {

using remote::remote_ssh::QuoteForShell;

base::Error ModeNotSupported(mode_t mode, const std::string& path) {
  return base::Error("mode " + base::fileio::FileModeText(mode) + " not supported for file path '" + path + "'");
}

// Runs a copy step's command; its failure is the step's error.
base::Status Run(utils::executor::Executor& exec, const std::string& command,
                 std::shared_ptr<remote::remote_ssh::Reader> input, const logger::LoggerPtr& logger) {
  auto r = utils::Execute(command, {}, std::move(input), std::chrono::nanoseconds(0), logger, exec);
  if (r.Error) return base::Fail(utils::ErrorText(*r.Error));
  return {};
}

base::Status CopyFile(utils::executor::Executor& exec, bool useSudo, const std::string& source,
                      const std::string& target, const std::string& deviceOS, const logger::LoggerPtr& logger) {
  if (utils::IsWindows(deviceOS)) return exec.CopyFileToRemote(source, target);
  auto file = remote::remote_ssh::OpenFileReader(source);
  if (!file) return base::Fail("failed to open file", file.error());
  std::string command = "cat > " + QuoteForShell(target);
  if (useSudo) command = "sudo /bin/sh -c " + QuoteForShell(command);
  return Run(exec, command, std::move(*file), logger);
}

// Host entries in lexical order, the folder itself first; links are not
// followed.
base::Status Walk(const std::string& root, const std::string& rel,
                  const std::function<base::Status(const std::string& path, const std::string& rel,
                                                    const struct stat& st)>& visit) {
  std::string path = rel.empty() ? root : root + "/" + rel;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return base::Fail("error walking directory", base::SysError("lstat", path, errno));
  }
  if (auto v = visit(path, rel, st); !v) return v;
  if (!S_ISDIR(st.st_mode)) return {};
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
  if (ec) return base::Fail("error walking directory: open " + path + ": " + ec.message());
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    if (auto w = Walk(root, rel.empty() ? n : rel + "/" + n, visit); !w) return w;
  }
  return {};
}

base::Status CopyFolder(utils::executor::Executor& exec, bool useSudo, const std::string& source,
                        const std::string& target, const std::string& deviceOS, const logger::LoggerPtr& logger) {
  if (utils::IsWindows(deviceOS)) return exec.CopyDirToRemote(source, target);
  return Walk(source, "", [&](const std::string& path, const std::string& rel, const struct stat& st) -> base::Status {
    std::string to = remote::remote_ssh::JoinPath(target, rel);
    if (S_ISDIR(st.st_mode)) {
      std::string command = (useSudo ? "sudo mkdir " : "mkdir ") + QuoteForShell(to);
      if (auto made = Run(exec, command, nullptr, logger); !made) {
        return base::Fail("directory creation failed", made.error());
      }
      return {};
    }
    if (S_ISREG(st.st_mode)) {
      if (auto copied = CopyFile(exec, useSudo, path, to, deviceOS, logger); !copied) {
        return base::Fail("file copy failed", copied.error());
      }
      return {};
    }
    return base::Fail(ModeNotSupported(st.st_mode, path));
  });
}

}  // namespace

base::Status CopyToDevice(utils::executor::Executor& exec, const CopyToDeviceRequest& request,
                          const logger::LoggerPtr& logger, const std::string& deviceOS) {
  const std::string& source = request.SourcePath;
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return base::Fail(base::SysError("stat", source, errno));
  base::Status copied;
  if (S_ISDIR(st.st_mode)) {
    copied = CopyFolder(exec, request.UseSudo, source, request.TargetPath, deviceOS, logger);
    if (!copied) copied = base::Fail("directory copy failed", copied.error());
  } else if (!S_ISREG(st.st_mode)) {
    copied = base::Fail(ModeNotSupported(st.st_mode, source));
  } else {
    copied = CopyFile(exec, request.UseSudo, source, request.TargetPath, deviceOS, logger);
    if (!copied) copied = base::Fail("file copy failed", copied.error());
  }
  if (!copied) return base::Fail("failed to copy file '" + source + "' to device", copied.error());
  return {};
}

}  // namespace vytrig::vytserver::device::connectivity::ssh
