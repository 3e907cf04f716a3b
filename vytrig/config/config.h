// The installation's configuration, "configs/config.json", loaded once per
// process into one shared Config record with its paths made absolute and
// the runner's version attached. Loads and reloads are serialised by the
// loader's lock; the record is read without a lock and written only while
// no test runs.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace vytrig::config {

struct LogConfig {
  std::string Location;
};
struct ConfigurationFiles {
  std::string Root;
  std::string Device;
};
struct Credentials {
  std::string Profile;
};
struct Auth {
  std::string Method;
  Credentials Creds;
};
struct BuildVersion {
  std::string Major, Minor, Patch;
  std::string Text() const { return Major + "." + Minor + "." + Patch; }
};

struct Config {
  std::shared_ptr<LogConfig> Log;
  std::shared_ptr<ConfigurationFiles> ConfigFiles;
  std::string TestPath;
  std::string ReportPath;
  std::string CertificatePath;
  std::shared_ptr<Auth> AuthInfo;
  std::string KezRegion;
  double TimeoutMultiplier = 0;
  std::shared_ptr<BuildVersion> Version;  // not part of the JSON form
  std::string VytRootPath;

  // The JSON form test cases see under "config" (absent records as null).
  nlohmann::ordered_json ToJson() const;
};

using ConfigPtr = std::shared_ptr<Config>;

// Decodes JSON into the record in place: keys match without regard to
// case, members the document lacks keep their values.
base::Status DecodeInto(const nlohmann::json& doc, Config& config);

class Loader {
 public:
  // Checks the file's bytes and hands back the parsed document.
  using Validator = std::function<base::Result<nlohmann::json>(std::string_view)>;
  // The default validator is the embedded "config.json" schema check.
  Loader();
  explicit Loader(Validator validator, std::string version);

  // Loads "<exeDir>/../configs/config.json".
  base::Result<ConfigPtr> Instance(const std::string& exeDir, bool reload = false);
  base::Result<ConfigPtr> InstanceFromPath(const std::string& path, const std::string& exeDir, bool reload = false);

 private:
  std::mutex mu_;
  ConfigPtr config_;
  Validator validator_;
  std::string version_;
};

// The process-wide loader.
Loader& ProcessLoader();

// The runner's version split in three, or the error of a version that has
// not exactly three dot-separated parts.
base::Result<BuildVersion> SplitVersion(const std::string& version);

}  // namespace vytrig::config
