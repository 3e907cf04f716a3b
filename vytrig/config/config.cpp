#include "vytrig/config/config.h"

#include <filesystem>
#include <sstream>

#include "base/exepath/exepath.h"
#include "base/fileio/read_file.h"
#include "base/jsonio/record.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/logger/logger.h"
#include "vytrig/validation/validation.h"

namespace vytrig::config {

template <class C>
void Fields(C& c, LogConfig& r) {
  c("location", r.Location);
}

template <class C>
void Fields(C& c, ConfigurationFiles& r) {
  c("root", r.Root);
  c("device", r.Device);
}

template <class C>
void Fields(C& c, Credentials& r) {
  c("profile", r.Profile);
}

template <class C>
void Fields(C& c, Auth& r) {
  c("method", r.Method);
  c("credentials", r.Creds);
}

template <class C>
void Fields(C& c, Config& r) {
  c("log", r.Log);
  c("configFiles", r.ConfigFiles);
  c("testPath", r.TestPath);
  c("reportPath", r.ReportPath);
  c("certificatePath", r.CertificatePath);
  c("auth", r.AuthInfo);
  c("kezRegion", r.KezRegion);
  c("timeoutMultiplier", r.TimeoutMultiplier);
  c("vytRootPath", r.VytRootPath);
}

base::Status DecodeInto(const nlohmann::json& doc, Config& c) {
  // An explicit null takes a record away; errors name the field from the
  // record down ("Config.auth.method").
  base::jsonio::DecodeOptions o;
  o.Nulls = base::jsonio::NullMembers::Clear;
  o.NumberText = false;
  o.Root = "Config";
  base::jsonio::Decoder d(o);
  d.Value(doc, c);
  return d.Done();
}

nlohmann::ordered_json Config::ToJson() const { return base::jsonio::Encode(*this); }

base::Result<BuildVersion> SplitVersion(const std::string& version) {
  std::vector<std::string> parts;
  std::stringstream ss(version);
  std::string part;
  size_t start = 0;
  while (true) {
    size_t dot = version.find('.', start);
    parts.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3) return base::Fail("major, minor, and patch versions are not in the version file");
  return BuildVersion{parts[0], parts[1], parts[2]};
}

Loader::Loader()
    : Loader([](std::string_view bytes) { return validation::ValidateAndParse(validation::Kind::Config, bytes); },
             buildconfigurations::Config().VytVersion) {}

Loader::Loader(Validator validator, std::string version) : validator_(std::move(validator)), version_(std::move(version)) {}

base::Result<ConfigPtr> Loader::Instance(const std::string& exeDir, bool reload) {
  return InstanceFromPath(base::exepath::AbsoluteFrom(exeDir, "../configs/config.json"), exeDir, reload);
}

base::Result<ConfigPtr> Loader::InstanceFromPath(const std::string& path, const std::string& exeDir, bool reload) {
  auto log = logger::Default();
  if (path.empty()) {
    log->Error("Config JSON file path cannot be empty");
    return base::Fail("configPath cannot be empty");
  }
  std::lock_guard lock(mu_);
  if (config_ && !reload) return config_;

  std::error_code ec;
  bool exists = std::filesystem::exists(path, ec);
  if (!exists && (!ec || ec == std::errc::no_such_file_or_directory)) {
    base::Error err("open " + path + ": no such file or directory");
    log->Error("Config JSON file does not exist", {logger::F("err", err), logger::F("filePath", path)});
    return base::Fail(err);
  }
  // Any other reason (a loop of links, a folder it may not enter) is the
  // reading's to report as it is.
  std::string bytes;
  if (auto read = base::fileio::ReadFile(path); read) {
    bytes = std::move(*read);
  } else {
    base::Error err = read.error();
    log->Error("Unable to read config JSON file", {logger::F("err", err), logger::F("filePath", path)});
    return base::Fail(err);
  }
  log->Debug("Loading config information");
  auto doc = validator_(bytes);
  if (!doc) {
    log->Error("config.json file is not valid", {logger::F("err", doc.error())});
    return base::Fail(doc.error());
  }
  auto target = config_ ? config_ : std::make_shared<Config>();
  base::Status decoded = DecodeInto(*doc, *target);
  if (!decoded) {
    log->Error("Unable to unmarshal config JSON file", {logger::F("err", decoded.error()), logger::F("filePath", path)});
    return base::Fail(decoded.error());
  }
  bool first = !config_;
  if (!first) config_ = target;
  if (target->TimeoutMultiplier < 1) target->TimeoutMultiplier = 1;
  auto version = SplitVersion(version_);
  if (!version) {
    log->Error("Unable to retrieve Kez Qorin Vytrig version", {logger::F("err", version.error())});
    return base::Fail(version.error());
  }
  target->Version = std::make_shared<BuildVersion>(*version);
  auto abs = [&](std::string& p) {
    if (p.empty() || p[0] != '/') p = base::exepath::Clean(exeDir + "/" + p);
  };
  abs(target->TestPath);
  abs(target->ReportPath);
  abs(target->CertificatePath);
  if (target->ConfigFiles) {
    abs(target->ConfigFiles->Root);
    abs(target->ConfigFiles->Device);
  }
  if (target->Log) abs(target->Log->Location);
  target->VytRootPath = base::exepath::AbsoluteFrom(exeDir, "..");
  // A first load that fails leaves no record, so the next call tries again.
  if (first) config_ = target;
  return target;
}

Loader& ProcessLoader() {
  static Loader* loader = new Loader();
  return *loader;
}

}  // namespace vytrig::config
