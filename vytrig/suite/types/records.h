// The records of a test suite as read from its definition files: Suite,
// TestGroup, TestCase and their parts, plus the records a run hands to a test
// case (TestData, KezCredentials). Groups, hooks and test cases are held
// through shared pointers: a suite record is shared by everything that runs
// it, and a copy of a Suite shares its groups and test cases with the
// original. Records carry no lock; whoever changes a shared record orders
// that change with its readers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace vytrig::suite::types {

struct Pkg {
  std::string Name;   // architecture
  std::string Value;  // the package to download for it
  std::string Link;   // where to download it
};

struct Resource {
  std::string Title;
  std::string Version;  // required version of the resource
  std::vector<Pkg> Package;
};

struct EnvironmentVariable {
  std::string Key;
  std::string Value;  // may hold {{…}} placeholders, resolved per run
};

// A feature a resource device must offer, with the number of test cases that
// may use it at once.
struct GlobalResourceFeature {
  std::string Name;
  std::string Version;
  int64_t JobSlots = 0;
};

struct RequiredResource {
  std::string Name;  // no ":"; unique within its test case
  std::vector<GlobalResourceFeature> Features;
};

struct Feature {
  std::string Name;
  std::string Value;
  std::string Version;
};

struct Command {
  std::string Cmd;
  std::vector<std::string> Args;  // may hold {{…}} placeholders
};

struct Execution {
  int64_t Timeout = 0;  // milliseconds
  Command Mac;
  Command Linux;
  Command Win;
};

struct TestCase;
using TestCasePtr = std::shared_ptr<TestCase>;
using TestCaseList = std::vector<TestCasePtr>;

struct TestCase {
  std::string Id;
  std::string Title;
  std::string Details;
  std::vector<RequiredResource> RequiredResources;
  std::vector<Feature> Features;
  types::Execution Execution;
  std::string SuiteId;
  std::string SuiteVersion;
  std::string GroupId;
  std::string UniqueId;  // "<GroupId>_<Id>"
  bool GroupOptional = false;
  bool RequiresDUT = true;
  std::string ReportPath;
  std::vector<EnvironmentVariable> EnvironmentVariables;
  std::string DirPath;  // the test case's folder
  TestCaseList Before;
  TestCaseList After;

  // The command for the host operating system; points into this record, so
  // copy it before changing its arguments.
  base::Result<Command*> GetCmdLine();
  // The same for a named operating system ("linux", "darwin", "windows").
  base::Result<Command*> GetCmdLineFor(std::string_view os);
};

struct TestGroup {
  std::string Id;
  std::string Title;
  std::string Details;
  bool Optional = false;
  std::string Result;
  std::string Log;
  TestCaseList TestCases;
  TestCaseList Before;
  TestCaseList After;
  TestCaseList BeforeEach;
  TestCaseList AfterEach;
};
using TestGroupPtr = std::shared_ptr<TestGroup>;

struct Suite {
  std::string Id;
  std::string Title;
  std::string Details;
  std::vector<types::Resource> Resources;
  std::string Result;
  std::string Log;
  std::vector<std::string> RemoteLogs;
  std::string Version;
  std::string AbsPath;
  std::vector<TestGroupPtr> Groups;
  TestCaseList Before;
  TestCaseList After;
  TestCaseList BeforeEach;
  TestCaseList AfterEach;
  nlohmann::json UserData;  // null when absent
  bool UserDataRequired = false;
  std::string UserDataSchema;  // bytes of "userdata_schema.json"
  std::string StateMachine;    // bytes of the state-machine file
  bool IsYAMLTestOrchestrator = false;
  std::vector<EnvironmentVariable> EnvironmentVariables;
  std::vector<std::string> Secrets;  // JSON paths of secret context values
  bool IsValidationSuite = false;
};
using SuitePtr = std::shared_ptr<Suite>;

struct KezCredentials {
  std::string KezAccessKeyId;
  std::string KezSecretAccessKey;
  std::string KezSessionToken;
};

struct TestData {
  std::string SourcePath;
  std::string TestArtifactsPath;
  std::optional<types::KezCredentials> KezCredentials;  // null when absent
  std::string LogFilePath;
  std::string TestExecutionPath;
};

}  // namespace vytrig::suite::types
