#include "vytrig/suite/types/json_form.h"

#include "base/jsonio/record.h"

namespace vytrig::suite::types {

using base::jsonio::Base64;
using base::jsonio::NullWhenEmpty;
using base::jsonio::OmitEmpty;

// Lists are written as null when empty, the way the records' readers
// elsewhere expect them.
constexpr unsigned kList = NullWhenEmpty;

template <class C>
void Fields(C& c, Pkg& r) {
  c("name", r.Name);
  c("value", r.Value);
  c("link", r.Link);
}

template <class C>
void Fields(C& c, Resource& r) {
  c("title", r.Title);
  c("version", r.Version);
  c("package", r.Package, kList);
}

template <class C>
void Fields(C& c, EnvironmentVariable& r) {
  c("key", r.Key);
  c("value", r.Value);
}

template <class C>
void Fields(C& c, GlobalResourceFeature& r) {
  c("name", r.Name, OmitEmpty);
  c("version", r.Version, OmitEmpty);
  c("jobSlots", r.JobSlots, OmitEmpty);
}

template <class C>
void Fields(C& c, RequiredResource& r) {
  c("name", r.Name, OmitEmpty);
  c("features", r.Features, OmitEmpty);
}

template <class C>
void Fields(C& c, Feature& r) {
  c("name", r.Name);
  c("value", r.Value);
  c("version", r.Version);
}

template <class C>
void Fields(C& c, Command& r) {
  c("cmd", r.Cmd);
  c("args", r.Args, kList);
}

template <class C>
void Fields(C& c, Execution& r) {
  c("timeout", r.Timeout);
  c("mac", r.Mac);
  c("linux", r.Linux);
  c("win", r.Win);
}

template <class C>
void Fields(C& c, KezCredentials& r) {
  c("kezAccessKeyId", r.KezAccessKeyId);
  c("kezSecretAccessKey", r.KezSecretAccessKey);
  c("kezSessionToken", r.KezSessionToken);
}

template <class C>
void Fields(C& c, TestCase& r) {
  c("id", r.Id);
  c("title", r.Title);
  c("details", r.Details);
  c("requiredResources", r.RequiredResources, kList);
  c("features", r.Features, kList);
  c("execution", r.Execution);
  c("suiteId", r.SuiteId);
  c("suiteVersion", r.SuiteVersion);
  c("groupId", r.GroupId);
  c("uniqueId", r.UniqueId);
  c("groupOptional", r.GroupOptional);
  c("requireDUT", r.RequiresDUT);
  c("reportPath", r.ReportPath);
  c("environmentVariables", r.EnvironmentVariables, kList);
  c("DirPath", r.DirPath);
  c("Before", r.Before, kList);
  c("After", r.After, kList);
}

template <class C>
void Fields(C& c, TestGroup& r) {
  c("id", r.Id);
  c("title", r.Title);
  c("details", r.Details);
  c("optional", r.Optional);
  c("result", r.Result);
  c("log", r.Log);
  c("TestCases", r.TestCases, kList);
  c("Before", r.Before, kList);
  c("After", r.After, kList);
  c("BeforeEach", r.BeforeEach, kList);
  c("AfterEach", r.AfterEach, kList);
}

template <class C>
void Fields(C& c, Suite& r) {
  c("id", r.Id);
  c("title", r.Title);
  c("details", r.Details);
  c("resources", r.Resources, kList);
  c("result", r.Result);
  c("log", r.Log);
  c("remoteLogs", r.RemoteLogs, kList);
  c("version", r.Version);
  c("abspath", r.AbsPath);
  c("Groups", r.Groups, kList);
  c("Before", r.Before, kList);
  c("After", r.After, kList);
  c("BeforeEach", r.BeforeEach, kList);
  c("AfterEach", r.AfterEach, kList);
  c("userData", r.UserData);
  c("userDataRequired", r.UserDataRequired);
  c("UserDataSchema", r.UserDataSchema, Base64 | NullWhenEmpty);
  c("StateMachine", r.StateMachine, Base64 | NullWhenEmpty);
  c("IsYAMLTestOrchestrator", r.IsYAMLTestOrchestrator);
  c("environmentVariables", r.EnvironmentVariables, kList);
  c("secrets", r.Secrets, kList);
  c("IsValidationSuite", r.IsValidationSuite);
}

template <class C>
void Fields(C& c, TestData& r) {
  c("sourcePath", r.SourcePath);
  c("testArtifactsPath", r.TestArtifactsPath);
  c("kezCredentials", r.KezCredentials);
  c("logFilePath", r.LogFilePath);
  c("testExecutionPath", r.TestExecutionPath);
}

namespace {

// Suite files are read with their keys matched without regard to case; an
// explicit null empties a list or takes the credentials away.
base::jsonio::DecodeOptions Options() {
  base::jsonio::DecodeOptions o;
  o.Nulls = base::jsonio::NullMembers::Clear;
  o.Style = base::jsonio::MessageStyle::Expected;
  return o;
}

template <class R>
base::Status Read(const nlohmann::json& v, R& into) {
  base::jsonio::Decoder d(Options());
  d.Value(v, into);
  return d.Done();
}

}  // namespace

nlohmann::ordered_json ToJson(const Suite& s) { return base::jsonio::Encode(s); }
nlohmann::ordered_json ToJson(const TestGroup& g) { return base::jsonio::Encode(g); }
nlohmann::ordered_json ToJson(const TestCase& t) { return base::jsonio::Encode(t); }
nlohmann::ordered_json ToJson(const TestData& d) { return base::jsonio::Encode(d); }

base::Status FromJson(const nlohmann::json& v, Suite& into) { return Read(v, into); }
base::Status FromJson(const nlohmann::json& v, TestGroup& into) { return Read(v, into); }
base::Status FromJson(const nlohmann::json& v, TestCase& into) { return Read(v, into); }
base::Status FromJson(const nlohmann::json& v, TestData& into) { return Read(v, into); }

base::Result<Suite> DeepCopy(const Suite& s) {
  Suite copy;
  if (auto st = FromJson(nlohmann::json(ToJson(s)), copy); !st) return base::Fail(st.error());
  return copy;
}

}  // namespace vytrig::suite::types
