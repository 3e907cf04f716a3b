#include "vytrig/updater/config_generator.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "base/fileio/read_file.h"
#include "base/result/sys_error.h"
#include "vytrig/logger/logger.h"
#include "vytrig/updater/file_ops.h"

namespace vytrig::updater {
namespace {

using nlohmann::json;

base::Result<json> Decode(const std::string& text, const std::string& what) {
  try {
    return json::parse(text);
  } catch (const json::parse_error& e) {
    return base::Fail(fmt::format("{} is not JSON (error at byte {})", what, e.byte));
  }
}

}  // namespace

base::Result<std::string> GenerateConfigFileFromTemplateStruct::MergeConfigData(
    const TestSuiteConfigData& cfg, RemoveOptionalConfigFieldsInterface& ro) {
  auto existing = base::fileio::ReadFile(cfg.OldConfigFileName);
  if (!existing) return base::Fail(existing.error());
  if (existing->empty() || cfg.NewConfigTemplate.empty()) return std::string();
  auto oldData = Decode(*existing, fmt::format("\"{}\"", cfg.OldConfigFileName));
  if (!oldData) return base::Fail(oldData.error());
  auto newTemplateData = Decode(cfg.NewConfigTemplate, "the new configuration template");
  if (!newTemplateData) return base::Fail(newTemplateData.error());
  auto oldTemplateData = Decode(cfg.OldConfigTemplate, "the old configuration template");
  if (!oldTemplateData) return base::Fail(oldTemplateData.error());
  if (auto st = MigrateDataRecursively(&*oldData, &*newTemplateData); !st) return base::Fail(st.error());
  if (auto st = ro.RemoveOptionalFields(&*oldData, &*newTemplateData, &*oldTemplateData); !st) {
    return base::Fail(st.error());
  }
  return jsonSerializer(*newTemplateData);
}

base::Result<GeneratedConfigFile> GenerateConfigFileFromTemplateStruct::GenerateConfigFileFromTemplateAndExistingData(
    const TestSuiteConfigData& cfg) {
  if (cfg.NewConfigTemplate.empty() || cfg.NewConfigTemplate == "{}") return GeneratedConfigFile{};
  struct stat st {};
  if (::stat(cfg.OldConfigFileName.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return GeneratedConfigFile{};
    return base::Fail(base::SysError("stat", cfg.OldConfigFileName, errno));
  }
  if (S_ISDIR(st.st_mode)) return GeneratedConfigFile{};
  const std::string& target = cfg.StagedConfigFileName.empty() ? cfg.NewConfigFileName : cfg.StagedConfigFileName;
  if (auto created = WriteWholeFile(target, ""); !created) return base::Fail(created.error());

  auto log = logger::Default();
  RemoveOptionalConfigFields remover;
  auto merged = MergeConfigData(cfg, remover);
  if (!merged) {
    log->Debug(fmt::format("Merging config data failed with error: {}", merged.error().What()));
    log->Info("Copying configs to new file failed");
    log->Info(fmt::format("A config template has been written to \"{}\"", cfg.NewConfigFileName));
    log->Info("************* please populate the template file with data and restart tool to continue execution "
              "*************");
    if (auto written = WriteWholeFile(target, cfg.NewConfigTemplate); !written) return base::Fail(written.error());
    return GeneratedConfigFile{true, merged.error()};
  }
  if (auto written = WriteWholeFile(target, *merged); !written) return base::Fail(written.error());
  log->Info(fmt::format("Generating config file completed\n\tNew file : \"{}\"", cfg.NewConfigFileName));
  return GeneratedConfigFile{true, std::nullopt};
}

}  // namespace vytrig::updater
