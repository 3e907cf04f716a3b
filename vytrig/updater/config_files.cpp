// Backup and regeneration of the installation's configuration files from a
// test suite's templates, and the reload of "config.json". The new files
// are written into a folder beside them and moved in only when every one
// could be written, so that a full disk leaves the configs folder as it was.
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "base/exepath/exepath.h"
#include "base/result/sys_error.h"
#include "base/timefmt/timefmt.h"
#include "vytrig/logger/logger.h"
#include "vytrig/updater/file_ops.h"
#include "vytrig/updater/updater.h"

namespace vytrig::updater {
namespace {

namespace fs = std::filesystem;

std::string LastElement(const std::string& path, const char* fallback) {
  if (path.empty()) return fallback;
  std::string name = fs::path(path).lexically_normal().filename().string();
  return name.empty() || name == "." || name == ".." ? fallback : name;
}

// Removes a backup made for a regeneration that was given up, and the
// config_backup folder when that backup made it.
void UndoBackup(const std::string& backup, const std::string& backupRoot, bool madeRoot) {
  std::error_code ec;
  fs::remove_all(backup, ec);
  if (madeRoot) fs::remove(backupRoot, ec);
}

}  // namespace

bool TemplatesWereWritten(const base::Error& err) {
  return err.Is(kTemplatesWritten);
}

base::Status ConfigGeneration::Error() const {
  if (Failures.empty()) return {};
  std::string text = kGeneratingConfigFilesFailed;
  text += ":";
  for (const auto& f : Failures) text += "\n\t" + f;
  return base::Fail(kTemplatesWritten, std::move(text));
}

ConfigGeneration TestSuiteUpdaterUtils::GenerateConfigFilesHelper(const std::vector<TestSuiteConfigData>& configs) {
  ConfigGeneration out;
  for (const auto& cfg : configs) {
    auto file = ConfigFileGenerator->GenerateConfigFileFromTemplateAndExistingData(cfg);
    if (!file) {
      out.Written.push_back(false);
      out.Failures.push_back(file.error().What());
      out.Complete = false;
      continue;
    }
    out.Written.push_back(file->Written);
    if (file->MergeError) out.Failures.push_back(file->MergeError->What());
  }
  return out;
}

base::Status TestSuiteUpdaterUtils::GenerateNewConfigFiles(const ConfigFileData& latestConfig,
                                                           const ConfigFileData& oldConfig,
                                                           const std::string& currentTestSuite,
                                                           const std::string& userDataFileName,
                                                           const std::string& deviceJsonFileName) {
  auto log = logger::Default();
  const std::string userData = LastElement(userDataFileName, "userdata.json");
  const std::string device = LastElement(deviceJsonFileName, "device.json");
  auto exe = getCurrentWorkingDir();
  if (!exe) return base::Fail(exe.error());
  const std::string configs = base::exepath::Clean(*exe + "/../configs");
  const std::string backupRoot = configs + "/config_backup";
  const std::string backup = fmt::format(
      "{}/{}_{}", backupRoot, currentTestSuite,
      base::timefmt::FormatLocal(std::chrono::system_clock::now(), "%Y-%m-%d-%H-%M-%S"));

  std::error_code ec;
  const bool madeRoot = !fs::exists(backupRoot, ec);
  fs::create_directories(backup, ec);
  if (ec) return base::Fail(fmt::format("mkdir {}: {}", backup, ec.message()));
  log->Info(fmt::format("Backing up current configs from \"{}\" to \"{}\"", configs, backup));
  if (auto st = copyAllFilesInDirectory(configs, backup); !st) {
    UndoBackup(backup, backupRoot, madeRoot);
    return st;
  }
  log->Info("Config file backup completed");
  auto existing = listAllFilesInADir(configs);
  auto staging = existing ? ScratchDir::Make(configs, ".regenerating-") : base::Fail(existing.error());
  if (!staging) {
    UndoBackup(backup, backupRoot, madeRoot);
    return base::Fail(staging.error());
  }

  log->Info("Generating new config files using templates downloaded for latest test suite");
  struct File {
    std::string name, oldTemplate, newTemplate;
  };
  const File files[] = {{"config.json", oldConfig.Config, latestConfig.Config},
                        {device, oldConfig.Device, latestConfig.Device},
                        {"resource.json", oldConfig.Resource, latestConfig.Resource},
                        {userData, oldConfig.UserData, latestConfig.UserData}};
  std::vector<TestSuiteConfigData> records;
  for (const auto& f : files) {
    // Numbered: the device or user-data file may share a name with another.
    std::string staged = fmt::format("{}/{}-{}", staging->Path(), records.size(), f.name);
    records.push_back({backup + "/" + f.name, f.oldTemplate, configs + "/" + f.name, f.newTemplate, staged});
  }
  ConfigGeneration generated = GenerateConfigFilesHelper(records);
  if (!generated.Complete) {
    UndoBackup(backup, backupRoot, madeRoot);
    std::string text = "the configuration files could not be regenerated and were left as they were:";
    for (const auto& f : generated.Failures) text += "\n\t" + f;
    return base::Fail(std::move(text));
  }

  for (const auto& name : *existing) (void)::unlink((configs + "/" + name).c_str());
  for (size_t i = 0; i < records.size(); ++i) {
    if (!generated.Written[i]) continue;
    if (::rename(records[i].StagedConfigFileName.c_str(), records[i].NewConfigFileName.c_str()) != 0) {
      return base::Fail(base::SysError(
          "rename", records[i].StagedConfigFileName + " " + records[i].NewConfigFileName, errno));
    }
  }
  return generated.Error();
}

base::Status TestSuiteUpdaterUtils::ReloadConfigFiles() {
  auto log = logger::Default();
  auto exe = getCurrentWorkingDir();
  if (!exe) {
    log->Info(fmt::format("Fetching path of executable failed with error {}", exe.error().What()));
    return base::Fail(exe.error());
  }
  auto& loader = config::ProcessLoader();
  // The run's own time-out multiplier came from its command line; the file
  // read again must not put another in its place.
  auto before = loader.Instance(*exe);
  const double multiplier = before ? (*before)->TimeoutMultiplier : 0;
  auto reloaded = loader.Instance(*exe, true);
  if (!reloaded) {
    log->Info(fmt::format("Reloading config file data failed with error {}", reloaded.error().What()));
    log->Info("********* Update config file with data and restart tool to continue execution *********");
    return base::Fail(reloaded.error());
  }
  if (multiplier >= 1) (*reloaded)->TimeoutMultiplier = multiplier;
  return {};
}

}  // namespace vytrig::updater
