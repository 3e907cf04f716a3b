#include "vytrig/suite/types/json_form.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/base64/base64.h"

namespace vytrig::suite::types {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// --- reading ---

std::string Shown(const json& v) {
  std::string text = v.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return fmt::format("{} {}", v.type_name(), text);
}

base::Status Read(const json& v, std::string& out) {
  if (!v.is_string()) return base::Fail(fmt::format("expected a text, got {}", Shown(v)));
  out = v.get<std::string>();
  return {};
}

base::Status Read(const json& v, bool& out) {
  if (!v.is_boolean()) return base::Fail(fmt::format("expected a boolean, got {}", Shown(v)));
  out = v.get<bool>();
  return {};
}

base::Status Read(const json& v, int64_t& out) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
      return base::Fail(fmt::format("expected an integer, got {}", Shown(v)));
    }
    out = v.get<int64_t>();
    return {};
  }
  return base::Fail(fmt::format("expected an integer, got {}", Shown(v)));
}

template <typename T>
base::Status Read(const json& v, T& out);

template <typename T>
base::Status Read(const json& v, std::shared_ptr<T>& out) {
  auto item = std::make_shared<T>();
  if (auto st = Read(v, *item); !st) return st;
  out = std::move(item);
  return {};
}

template <typename T>
base::Status Read(const json& v, std::vector<T>& out) {
  if (!v.is_array()) return base::Fail(fmt::format("expected a list, got {}", Shown(v)));
  std::vector<T> items(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].is_null()) continue;
    if (auto st = Read(v[i], items[i]); !st) return base::Fail(fmt::format("[{}]", i), st.error());
  }
  out = std::move(items);
  return {};
}

// A member of `obj`; absent or null leaves `out` as it is.
template <typename T>
base::Status Member(const json& obj, const char* key, T& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  if (auto st = Read(*it, out); !st) return base::Fail(key, st.error());
  return {};
}

base::Status Bytes(const json& obj, const char* key, std::string& out) {
  std::string text;
  if (auto st = Member(obj, key, text); !st) return st;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  auto decoded = base::base64::Decode(text);
  if (!decoded) return base::Fail(key, decoded.error());
  out = std::move(*decoded);
  return {};
}

base::Status Object(const json& v) {
  if (!v.is_object()) return base::Fail(fmt::format("expected an object, got {}", Shown(v)));
  return {};
}

#define VYT_READ(key, field) \
  if (auto st = Member(v, key, into.field); !st) return st

base::Status FromJsonImpl(const json& v, Pkg& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("name", Name);
  VYT_READ("value", Value);
  VYT_READ("link", Link);
  return {};
}

base::Status FromJsonImpl(const json& v, Resource& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("title", Title);
  VYT_READ("version", Version);
  VYT_READ("package", Package);
  return {};
}

base::Status FromJsonImpl(const json& v, EnvironmentVariable& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("key", Key);
  VYT_READ("value", Value);
  return {};
}

base::Status FromJsonImpl(const json& v, GlobalResourceFeature& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("name", Name);
  VYT_READ("version", Version);
  VYT_READ("jobSlots", JobSlots);
  return {};
}

base::Status FromJsonImpl(const json& v, RequiredResource& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("name", Name);
  VYT_READ("features", Features);
  return {};
}

base::Status FromJsonImpl(const json& v, Feature& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("name", Name);
  VYT_READ("value", Value);
  VYT_READ("version", Version);
  return {};
}

base::Status FromJsonImpl(const json& v, Command& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("cmd", Cmd);
  VYT_READ("args", Args);
  return {};
}

base::Status FromJsonImpl(const json& v, Execution& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("timeout", Timeout);
  VYT_READ("mac", Mac);
  VYT_READ("linux", Linux);
  VYT_READ("win", Win);
  return {};
}

base::Status FromJsonImpl(const json& v, KezCredentials& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("kezAccessKeyId", KezAccessKeyId);
  VYT_READ("kezSecretAccessKey", KezSecretAccessKey);
  VYT_READ("kezSessionToken", KezSessionToken);
  return {};
}

base::Status FromJsonImpl(const json& v, std::optional<KezCredentials>& into) {
  KezCredentials c = into.value_or(KezCredentials{});
  if (auto st = FromJsonImpl(v, c); !st) return st;
  into = std::move(c);
  return {};
}

base::Status FromJsonImpl(const json& v, TestCase& into);
base::Status FromJsonImpl(const json& v, TestGroup& into);

template <typename T>
base::Status Read(const json& v, T& out) {
  return FromJsonImpl(v, out);
}

base::Status FromJsonImpl(const json& v, TestCase& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("id", Id);
  VYT_READ("title", Title);
  VYT_READ("details", Details);
  VYT_READ("requiredResources", RequiredResources);
  VYT_READ("features", Features);
  VYT_READ("execution", Execution);
  VYT_READ("suiteId", SuiteId);
  VYT_READ("suiteVersion", SuiteVersion);
  VYT_READ("groupId", GroupId);
  VYT_READ("uniqueId", UniqueId);
  VYT_READ("groupOptional", GroupOptional);
  VYT_READ("requireDUT", RequiresDUT);
  VYT_READ("reportPath", ReportPath);
  VYT_READ("environmentVariables", EnvironmentVariables);
  VYT_READ("DirPath", DirPath);
  VYT_READ("Before", Before);
  VYT_READ("After", After);
  return {};
}

base::Status FromJsonImpl(const json& v, TestGroup& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("id", Id);
  VYT_READ("title", Title);
  VYT_READ("details", Details);
  VYT_READ("optional", Optional);
  VYT_READ("result", Result);
  VYT_READ("log", Log);
  VYT_READ("TestCases", TestCases);
  VYT_READ("Before", Before);
  VYT_READ("After", After);
  VYT_READ("BeforeEach", BeforeEach);
  VYT_READ("AfterEach", AfterEach);
  return {};
}

base::Status FromJsonImpl(const json& v, Suite& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("id", Id);
  VYT_READ("title", Title);
  VYT_READ("details", Details);
  VYT_READ("resources", Resources);
  VYT_READ("result", Result);
  VYT_READ("log", Log);
  VYT_READ("remoteLogs", RemoteLogs);
  VYT_READ("version", Version);
  VYT_READ("abspath", AbsPath);
  VYT_READ("Groups", Groups);
  VYT_READ("Before", Before);
  VYT_READ("After", After);
  VYT_READ("BeforeEach", BeforeEach);
  VYT_READ("AfterEach", AfterEach);
  if (auto it = v.find("userData"); it != v.end()) into.UserData = *it;
  VYT_READ("userDataRequired", UserDataRequired);
  if (auto st = Bytes(v, "UserDataSchema", into.UserDataSchema); !st) return st;
  if (auto st = Bytes(v, "StateMachine", into.StateMachine); !st) return st;
  VYT_READ("IsYAMLTestOrchestrator", IsYAMLTestOrchestrator);
  VYT_READ("environmentVariables", EnvironmentVariables);
  VYT_READ("secrets", Secrets);
  VYT_READ("IsValidationSuite", IsValidationSuite);
  return {};
}

base::Status FromJsonImpl(const json& v, TestData& into) {
  if (auto st = Object(v); !st) return st;
  VYT_READ("sourcePath", SourcePath);
  VYT_READ("testArtifactsPath", TestArtifactsPath);
  if (auto it = v.find("kezCredentials"); it != v.end() && it->is_null()) into.KezCredentials.reset();
  VYT_READ("kezCredentials", KezCredentials);
  VYT_READ("logFilePath", LogFilePath);
  VYT_READ("testExecutionPath", TestExecutionPath);
  return {};
}

#undef VYT_READ

// --- writing ---

ordered_json Write(const std::string& s);
ordered_json Write(const Pkg& p);
ordered_json Write(const EnvironmentVariable& e);
ordered_json Write(const Feature& f);
ordered_json Write(const GlobalResourceFeature& f);
ordered_json Write(const Resource& r);
ordered_json Write(const RequiredResource& r);
ordered_json Write(const Command& c);
ordered_json Write(const Execution& e);
ordered_json Write(const KezCredentials& c);
template <typename T>
ordered_json Write(const std::shared_ptr<T>& p) {
  return p ? ToJson(*p) : ordered_json(nullptr);
}

ordered_json Write(const std::string& s) { return s; }
ordered_json Write(const Pkg& p) { return {{"name", p.Name}, {"value", p.Value}, {"link", p.Link}}; }
ordered_json Write(const EnvironmentVariable& e) { return {{"key", e.Key}, {"value", e.Value}}; }
ordered_json Write(const Feature& f) { return {{"name", f.Name}, {"value", f.Value}, {"version", f.Version}}; }
ordered_json Write(const GlobalResourceFeature& f) {
  ordered_json out = ordered_json::object();
  if (!f.Name.empty()) out["name"] = f.Name;
  if (!f.Version.empty()) out["version"] = f.Version;
  if (f.JobSlots != 0) out["jobSlots"] = f.JobSlots;
  return out;
}

template <typename T>
ordered_json List(const std::vector<T>& items) {
  if (items.empty()) return nullptr;
  ordered_json out = ordered_json::array();
  for (const auto& i : items) out.push_back(Write(i));
  return out;
}

ordered_json Write(const Resource& r) {
  return {{"title", r.Title}, {"version", r.Version}, {"package", List(r.Package)}};
}

ordered_json Write(const RequiredResource& r) {
  ordered_json out = ordered_json::object();
  if (!r.Name.empty()) out["name"] = r.Name;
  if (!r.Features.empty()) out["features"] = List(r.Features);
  return out;
}

ordered_json Write(const Command& c) { return {{"cmd", c.Cmd}, {"args", List(c.Args)}}; }

ordered_json Write(const Execution& e) {
  return {{"timeout", e.Timeout}, {"mac", Write(e.Mac)}, {"linux", Write(e.Linux)}, {"win", Write(e.Win)}};
}

ordered_json Write(const KezCredentials& c) {
  return {{"kezAccessKeyId", c.KezAccessKeyId},
          {"kezSecretAccessKey", c.KezSecretAccessKey},
          {"kezSessionToken", c.KezSessionToken}};
}

ordered_json BytesText(const std::string& b) {
  return b.empty() ? ordered_json(nullptr) : ordered_json(base::base64::Encode(b));
}

}  // namespace

ordered_json ToJson(const TestCase& t) {
  ordered_json out = ordered_json::object();
  out["id"] = t.Id;
  out["title"] = t.Title;
  out["details"] = t.Details;
  out["requiredResources"] = List(t.RequiredResources);
  out["features"] = List(t.Features);
  out["execution"] = Write(t.Execution);
  out["suiteId"] = t.SuiteId;
  out["suiteVersion"] = t.SuiteVersion;
  out["groupId"] = t.GroupId;
  out["uniqueId"] = t.UniqueId;
  out["groupOptional"] = t.GroupOptional;
  out["requireDUT"] = t.RequiresDUT;
  out["reportPath"] = t.ReportPath;
  out["environmentVariables"] = List(t.EnvironmentVariables);
  out["DirPath"] = t.DirPath;
  out["Before"] = List(t.Before);
  out["After"] = List(t.After);
  return out;
}

ordered_json ToJson(const TestGroup& g) {
  ordered_json out = ordered_json::object();
  out["id"] = g.Id;
  out["title"] = g.Title;
  out["details"] = g.Details;
  out["optional"] = g.Optional;
  out["result"] = g.Result;
  out["log"] = g.Log;
  out["TestCases"] = List(g.TestCases);
  out["Before"] = List(g.Before);
  out["After"] = List(g.After);
  out["BeforeEach"] = List(g.BeforeEach);
  out["AfterEach"] = List(g.AfterEach);
  return out;
}

ordered_json ToJson(const Suite& s) {
  ordered_json out = ordered_json::object();
  out["id"] = s.Id;
  out["title"] = s.Title;
  out["details"] = s.Details;
  out["resources"] = List(s.Resources);
  out["result"] = s.Result;
  out["log"] = s.Log;
  out["remoteLogs"] = List(s.RemoteLogs);
  out["version"] = s.Version;
  out["abspath"] = s.AbsPath;
  out["Groups"] = List(s.Groups);
  out["Before"] = List(s.Before);
  out["After"] = List(s.After);
  out["BeforeEach"] = List(s.BeforeEach);
  out["AfterEach"] = List(s.AfterEach);
  out["userData"] = ordered_json(s.UserData);
  out["userDataRequired"] = s.UserDataRequired;
  out["UserDataSchema"] = BytesText(s.UserDataSchema);
  out["StateMachine"] = BytesText(s.StateMachine);
  out["IsYAMLTestOrchestrator"] = s.IsYAMLTestOrchestrator;
  out["environmentVariables"] = List(s.EnvironmentVariables);
  out["secrets"] = List(s.Secrets);
  out["IsValidationSuite"] = s.IsValidationSuite;
  return out;
}

ordered_json ToJson(const TestData& d) {
  ordered_json out = ordered_json::object();
  out["sourcePath"] = d.SourcePath;
  out["testArtifactsPath"] = d.TestArtifactsPath;
  out["kezCredentials"] = d.KezCredentials ? Write(*d.KezCredentials) : ordered_json(nullptr);
  out["logFilePath"] = d.LogFilePath;
  out["testExecutionPath"] = d.TestExecutionPath;
  return out;
}

base::Status FromJson(const nlohmann::json& v, Suite& into) { return FromJsonImpl(v, into); }
base::Status FromJson(const nlohmann::json& v, TestGroup& into) { return FromJsonImpl(v, into); }
base::Status FromJson(const nlohmann::json& v, TestCase& into) { return FromJsonImpl(v, into); }
base::Status FromJson(const nlohmann::json& v, TestData& into) { return FromJsonImpl(v, into); }

base::Result<Suite> DeepCopy(const Suite& s) {
  Suite copy;
  if (auto st = FromJson(nlohmann::json(ToJson(s)), copy); !st) return base::Fail(st.error());
  return copy;
}

}  // namespace vytrig::suite::types
