#include "vytrig/config/config.h"

#include <filesystem>
#include <sstream>

#include "base/exepath/exepath.h"
#include "base/fileio/read_file.h"
#include "base/strings/strings.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/logger/logger.h"
#include "vytrig/validation/validation.h"

namespace vytrig::config {
namespace {

using nlohmann::json;

// The member whose key equals name without regard to case; an exact match wins.
const json* Member(const json& obj, const std::string& name) {
  if (auto it = obj.find(name); it != obj.end()) return &*it;
  const json* found = nullptr;
  std::string want = base::strings::AsciiLower(name);
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (base::strings::AsciiLower(it.key()) == want) found = &it.value();
  }
  return found;
}

std::string TypeName(const json& v) {
  switch (v.type()) {
    case json::value_t::object: return "object";
    case json::value_t::array: return "array";
    case json::value_t::string: return "string";
    case json::value_t::boolean: return "bool";
    case json::value_t::null: return "null";
    default: return "number";
  }
}

base::Status Mismatch(const json& v, const std::string& field, const std::string& want) {
  return base::Fail("json: cannot unmarshal " + TypeName(v) + " into field " + field + " of type " + want);
}

base::Status Text(const json& obj, const std::string& name, const std::string& field, std::string& out) {
  const json* v = Member(obj, name);
  if (!v || v->is_null()) return {};
  if (!v->is_string()) return Mismatch(*v, field, "string");
  out = v->get<std::string>();
  return {};
}

template <typename T, typename Fn>
base::Status Record(const json& obj, const std::string& name, const std::string& field, std::shared_ptr<T>& out,
                    Fn decode) {
  const json* v = Member(obj, name);
  if (!v) return {};
  if (v->is_null()) {
    out.reset();
    return {};
  }
  if (!v->is_object()) return Mismatch(*v, field, "object");
  if (!out) out = std::make_shared<T>();
  return decode(*v, *out);
}

}  // namespace

base::Status DecodeInto(const json& doc, Config& c) {
  if (!doc.is_object()) return Mismatch(doc, "Config", "object");
  base::Status st;
  st = Record(doc, "log", "Config.log", c.Log, [](const json& j, LogConfig& l) {
    return Text(j, "location", "Config.log.location", l.Location);
  });
  if (!st) return st;
  st = Record(doc, "configFiles", "Config.configFiles", c.ConfigFiles, [](const json& j, ConfigurationFiles& f) {
    if (auto s = Text(j, "root", "Config.configFiles.root", f.Root); !s) return s;
    return Text(j, "device", "Config.configFiles.device", f.Device);
  });
  if (!st) return st;
  if (st = Text(doc, "testPath", "Config.testPath", c.TestPath); !st) return st;
  if (st = Text(doc, "reportPath", "Config.reportPath", c.ReportPath); !st) return st;
  if (st = Text(doc, "certificatePath", "Config.certificatePath", c.CertificatePath); !st) return st;
  st = Record(doc, "auth", "Config.auth", c.AuthInfo, [](const json& j, Auth& a) -> base::Status {
    if (auto s = Text(j, "method", "Config.auth.method", a.Method); !s) return s;
    const json* creds = Member(j, "credentials");
    if (!creds || creds->is_null()) return {};
    if (!creds->is_object()) return Mismatch(*creds, "Config.auth.credentials", "object");
    return Text(*creds, "profile", "Config.auth.credentials.profile", a.Creds.Profile);
  });
  if (!st) return st;
  if (st = Text(doc, "kezRegion", "Config.kezRegion", c.KezRegion); !st) return st;
  if (const json* v = Member(doc, "timeoutMultiplier"); v && !v->is_null()) {
    if (!v->is_number()) return Mismatch(*v, "Config.timeoutMultiplier", "float64");
    c.TimeoutMultiplier = v->get<double>();
  }
  return Text(doc, "vytRootPath", "Config.vytRootPath", c.VytRootPath);
}

nlohmann::ordered_json Config::ToJson() const {
  nlohmann::ordered_json j;
  j["log"] = Log ? nlohmann::ordered_json{{"location", Log->Location}} : nlohmann::ordered_json(nullptr);
  j["configFiles"] = ConfigFiles ? nlohmann::ordered_json{{"root", ConfigFiles->Root}, {"device", ConfigFiles->Device}}
                                 : nlohmann::ordered_json(nullptr);
  j["testPath"] = TestPath;
  j["reportPath"] = ReportPath;
  j["certificatePath"] = CertificatePath;
  if (AuthInfo) {
    j["auth"] = {{"method", AuthInfo->Method}, {"credentials", {{"profile", AuthInfo->Creds.Profile}}}};
  } else {
    j["auth"] = nullptr;
  }
  j["kezRegion"] = KezRegion;
  j["timeoutMultiplier"] = TimeoutMultiplier;
  j["vytRootPath"] = VytRootPath;
  return j;
}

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
