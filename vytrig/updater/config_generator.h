// Regenerates one configuration file from a test suite's template and the
// user's existing file (kept in the backup folder): the merged document, or
// the bare template for the user to fill when the two cannot be merged.
// Stateless; safe from any thread for distinct files.
#pragma once

#include <optional>
#include <string>

#include "base/result/result.h"
#include "vytrig/updater/config_migration.h"

namespace vytrig::updater {

// One configuration file to regenerate.
struct TestSuiteConfigData {
  std::string OldConfigFileName;  // the user's existing file, in the backup folder
  std::string OldConfigTemplate;  // template the existing file was made from
  std::string NewConfigFileName;  // the file the configs folder gets
  std::string NewConfigTemplate;  // template of the suite that will run
  // Where the content is written before it is moved to NewConfigFileName;
  // empty: written there directly.
  std::string StagedConfigFileName;
};

// What became of one file when it could be examined and written.
struct GeneratedConfigFile {
  bool Written = false;
  // Set when the merge failed and the bare template was written instead.
  std::optional<base::Error> MergeError;
};

class GenerateConfigFileFromTemplateInterface {
 public:
  virtual ~GenerateConfigFileFromTemplateInterface() = default;
  // Nothing is written when the new template is empty or "{}", or when the
  // user has no such file. An error means the file could not be examined
  // or written.
  virtual base::Result<GeneratedConfigFile> GenerateConfigFileFromTemplateAndExistingData(
      const TestSuiteConfigData& cfg) = 0;
  // The text of the new file: the existing file merged into the new
  // template, less the optional entries the user had removed; empty when the
  // existing file or the new template is empty.
  virtual base::Result<std::string> MergeConfigData(const TestSuiteConfigData& cfg,
                                                    RemoveOptionalConfigFieldsInterface& ro) = 0;
};

class GenerateConfigFileFromTemplateStruct : public GenerateConfigFileFromTemplateInterface {
 public:
  base::Result<GeneratedConfigFile> GenerateConfigFileFromTemplateAndExistingData(
      const TestSuiteConfigData& cfg) override;
  base::Result<std::string> MergeConfigData(const TestSuiteConfigData& cfg,
                                            RemoveOptionalConfigFieldsInterface& ro) override;
};

}  // namespace vytrig::updater
