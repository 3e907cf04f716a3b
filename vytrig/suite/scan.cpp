// Reading the suites of a repository root: folder layout, definition files,
// hooks, unique ids and the choice of state machine.
#include <fmt/format.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "base/result/sys_error.h"
#include "vytrig/jsonValidation/error.h"
#include "vytrig/logger/logger.h"
#include "vytrig/orchestrator/config.h"
#include "vytrig/suite/files.h"
#include "vytrig/suite/repository.h"
#include "vytrig/suite/types/json_form.h"
#include "vytrig/validation/validation.h"

namespace vytrig::suite::detail {
namespace {

using logger::F;
using types::TestCase;
using types::TestCaseList;
using types::TestGroup;

// A "before" folder inside a hook test case may hold more hooks; a symbolic
// link named like a hook folder could make that endless.
constexpr int kMaxHookDepth = 16;

const std::set<std::string> kHookFolders = {"before", "after", "beforeEach", "afterEach"};

// A failure while loading one suite, whether it has been logged, and whether
// it fails the whole repository (duplicate ids, a schema violation of
// "suite.json" or "state_machine.json", a broken orchestration file, two
// state-machine files). The kind is decided where the failure arises rather
// than from the error's text: that text can quote file content and folder
// names, which must not turn a broken suite into a failed repository.
struct LoadError {
  base::Error error;
  bool logged = true;
  bool fatal = false;
};

bool IsSchemaViolation(const base::Error& e) { return e.Is(jsonValidation::kBreaksSchema); }

class SuiteLoader {
 public:
  SuiteLoader(std::string suiteId, std::string version)
      : suiteId_(std::move(suiteId)), version_(std::move(version)), log_(logger::Default()) {}

  std::expected<types::SuitePtr, LoadError> Load(const std::string& root, const std::string& folder) {
    const std::string path = Join(root, folder);
    const std::string definitions = Join(path, "suite");
    base::Error statError;
    if (Stat(definitions, nullptr, &statError) != 0) {
      log_->Debug("unable to find suite folder", {F("path", path), F("suiteFolder", "suite"), F("suiteId", suiteId_),
                                                  F("suiteVersion", version_)});
      return Failed("ill formed suite, unable to parse");
    }

    auto file = ReadFile(Join(definitions, "suite.json"));
    if (file.err != 0) {
      log_->Error(file.err == ENOENT ? "missing suite.json file" : "unable to read suite JSON",
                  {F("suiteId", suiteId_), F("suiteVersion", version_), F("err", file.error)});
      return Failed(file.error);
    }
    auto doc = validation::ValidateAndParse(validation::Kind::Suite, file.bytes);
    if (!doc) {
      log_->Error("unable to validate suite JSON", {F("suiteId", suiteId_), F("suiteVersion", version_), F("err", doc.error())});
      return IsSchemaViolation(doc.error()) ? Fatal(doc.error()) : Failed(doc.error());
    }
    auto suite = std::make_shared<types::Suite>();
    if (auto st = types::FromJson(*doc, *suite); !st) {
      log_->Error("unable to unmarshall suite JSON", {F("suiteId", suiteId_), F("suiteVersion", version_)});
      return Failed(st.error());
    }
    if (suite->Id != folder) {
      log_->Error("suite ID and directory name are expected to be identical",
                  {F("suiteDirectory", folder), F("suiteId", suite->Id)});
      return Failed("suite ID and directory name are expected to be identical");
    }
    auto groups = Groups(definitions);
    if (!groups) return std::unexpected(groups.error());
    suite->Groups = std::move(*groups);
    suite->Before = Hooks(definitions, "before", suiteId_, 0);
    suite->After = Hooks(definitions, "after", suiteId_, 0);
    suite->BeforeEach = Hooks(definitions, "beforeEach", suiteId_, 0);
    suite->AfterEach = Hooks(definitions, "afterEach", suiteId_, 0);
    suite->Version = version_;
    suite->Id = suiteId_;
    suite->AbsPath = path;
    if (suite->UserDataRequired) {
      auto schema = ReadFile(Join(definitions, "userdata_schema.json"));
      if (schema.err != 0) {
        log_->Error("unable to validate userdata", {F("suiteId", suiteId_), F("suiteVersion", version_), F("err", schema.error)});
        return Failed(schema.error);
      }
      suite->UserDataSchema = std::move(schema.bytes);
    }
    if (auto st = StateMachine(definitions, *suite); !st) return std::unexpected(st.error());
    return suite;
  }

 private:
  static std::unexpected<LoadError> Failed(base::Error e) { return std::unexpected(LoadError{std::move(e), true, false}); }
  static std::unexpected<LoadError> Failed(const char* text) { return Failed(base::Error(text)); }
  static std::unexpected<LoadError> Fatal(base::Error e) { return std::unexpected(LoadError{std::move(e), true, true}); }

  std::expected<std::vector<types::TestGroupPtr>, LoadError> Groups(const std::string& definitions) {
    auto entries = ReadDir(definitions);
    if (!entries) {
      log_->Error("unable to read suite directory for groups", {F("dir", definitions)});
      return Failed(entries.error());
    }
    std::vector<types::TestGroupPtr> groups;
    for (const auto& e : *entries) {
      if (!e.isDir || kHookFolders.count(e.name)) continue;
      const std::string dir = Join(definitions, e.name);
      auto file = ReadFile(Join(dir, "group.json"));
      if (file.err == ENOENT) {
        log_->Debug("no group.json file, assuming not a test group", {F("groupDir", dir), F("err", file.error)});
        continue;
      }
      if (file.err != 0) {
        log_->Error("unable to read group JSON", {F("groupDir", dir), F("err", file.error)});
        continue;
      }
      auto doc = validation::ValidateAndParse(validation::Kind::Group, file.bytes);
      if (!doc) {
        log_->Error("unable to validate group JSON", {F("groupDir", dir), F("err", doc.error())});
        continue;
      }
      auto group = std::make_shared<TestGroup>();
      if (auto st = types::FromJson(*doc, *group); !st) {
        log_->Error("unable to unmarshall group JSON", {F("groupDir", dir), F("err", st.error())});
        continue;
      }
      group->TestCases = TestCases(dir, group->Id, group->Optional, 0);
      group->Before = Hooks(dir, "before", group->Id, 0);
      group->After = Hooks(dir, "after", group->Id, 0);
      group->BeforeEach = Hooks(dir, "beforeEach", group->Id, 0);
      group->AfterEach = Hooks(dir, "afterEach", group->Id, 0);
      groups.push_back(std::move(group));
    }
    if (auto st = UniqueIds(groups); !st) return Fatal(st.error());
    return groups;
  }

  TestCaseList TestCases(const std::string& dir, const std::string& groupId, bool optional, int depth) {
    TestCaseList cases;
    auto entries = ReadDir(dir);
    if (!entries) {
      log_->Error("unable to read group directory for tests", {F("dir", dir), F("err", entries.error())});
      return cases;
    }
    for (const auto& e : *entries) {
      if (!e.isDir || kHookFolders.count(e.name)) continue;
      const std::string testDir = Join(dir, e.name);
      const std::string testFile = Join(testDir, "test.json");
      auto file = ReadFile(testFile);
      if (file.err == ENOENT) {
        log_->Debug("no test.json file, assuming not a test case", {F("testCaseDir", testDir), F("err", file.error)});
        continue;
      }
      if (file.err != 0) {
        log_->Error("unable to read test JSON", {F("testCaseDir", testDir), F("err", file.error)});
        continue;
      }
      auto doc = validation::ValidateAndParse(validation::Kind::TestCase, file.bytes);
      if (!doc) {
        log_->Error("unable to validate test JSON", {F("testCaseDir", testDir), F("err", doc.error())});
        continue;
      }
      auto tc = std::make_shared<TestCase>();
      if (auto st = types::FromJson(*doc, *tc); !st) {
        log_->Error("unable to unmarshall test JSON", {F("testCaseDir", testDir), F("err", st.error())});
        continue;
      }
      std::set<std::string> names;
      const std::string* duplicate = nullptr;
      for (const auto& r : tc->RequiredResources) {
        if (!names.insert(r.Name).second) {
          duplicate = &r.Name;
          break;
        }
      }
      if (duplicate) {
        log_->Error("test case has duplicate required resource names - resource names must be unique",
                    {F("testCasePath", testFile),
                     F("err", fmt::format("duplicate required resource name '{}' is present", *duplicate))});
        continue;
      }
      tc->DirPath = testDir;
      tc->SuiteId = suiteId_;
      tc->SuiteVersion = version_;
      tc->GroupId = groupId;
      tc->GroupOptional = optional;
      tc->UniqueId = groupId + "_" + tc->Id;
      tc->Before = Hooks(testDir, "before", tc->Id, depth);
      tc->After = Hooks(testDir, "after", tc->Id, depth);
      for (auto& r : tc->RequiredResources) {
        for (auto& f : r.Features) {
          if (f.JobSlots == 0) f.JobSlots = 1;
        }
      }
      cases.push_back(std::move(tc));
    }
    return cases;
  }

  TestCaseList Hooks(const std::string& base, const char* folder, const std::string& groupId, int depth) {
    const std::string dir = Join(base, folder);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return {};
    if (depth >= kMaxHookDepth) {
      log_->Error("hook folders are nested too deeply, ignoring them", {F("dir", dir)});
      return {};
    }
    return TestCases(dir, groupId, false, depth + 1);
  }

  base::Status UniqueIds(const std::vector<types::TestGroupPtr>& groups) {
    std::set<std::string> groupIds;
    for (const auto& g : groups) {
      if (!groupIds.insert(g->Id).second) {
        log_->Error("validate unique group id failed", {F("groupId", g->Id), F("err", "GroupId cannot be the same in one suite")});
        return base::Fail(fmt::format("GroupId cannot be the same in one suite: {}", g->Id));
      }
      std::set<std::string> caseIds;
      for (const auto& tc : g->TestCases) {
        if (!caseIds.insert(tc->Id).second) {
          log_->Error("validate unique test case id failed",
                      {F("testCaseId", tc->Id), F("err", "TestCaseId cannot be the same in one group")});
          return base::Fail(fmt::format("TestCaseId cannot be the same in one group: {}", tc->Id));
        }
      }
    }
    return {};
  }

  std::expected<void, LoadError> StateMachine(const std::string& definitions, types::Suite& suite) {
    const std::string json = Join(definitions, "state_machine.json");
    const std::string yaml = Join(definitions, "test_orchestrator.yaml");
    base::Error jsonError, yamlError;
    int jsonErr = Stat(json, nullptr, &jsonError);
    if (jsonErr != 0 && jsonErr != ENOENT) {
      log_->Error("unable to check for JSON state machine",
                  {F("suiteId", suiteId_), F("suiteVersion", version_), F("path", json), F("err", jsonError)});
      return Failed(jsonError);
    }
    int yamlErr = Stat(yaml, nullptr, &yamlError);
    if (yamlErr != 0 && yamlErr != ENOENT) {
      log_->Error("unable to check for YAML test orchestrator",
                  {F("suiteId", suiteId_), F("suiteVersion", version_), F("path", yaml), F("err", yamlError)});
      return Failed(yamlError);
    }
    const bool hasJson = jsonErr == 0;
    const bool hasYaml = yamlErr == 0;
    if (hasJson && hasYaml) {
      log_->Error("both json and yaml test orchestrator files cannot be present",
                  {F("suiteId", suiteId_), F("suiteVersion", version_), F("jsonPath", json), F("yamlPath", yaml)});
      return Fatal(base::Error("both json and yaml test orchestrator files cannot be present"));
    }
    if (hasJson) {
      auto file = ReadFile(json);
      if (file.err != 0) {
        log_->Error("unable to read test orchestrator", {F("suiteId", suiteId_), F("suiteVersion", version_), F("path", json)});
        return Failed(file.error);
      }
      if (auto st = validation::ValidateJSONStateMachine(file.bytes); !st) {
        log_->Error("unable to validate test orchestrator against schema",
                    {F("suiteId", suiteId_), F("suiteVersion", version_), F("path", json), F("err", st.error())});
        return IsSchemaViolation(st.error()) ? Fatal(st.error()) : Failed(st.error());
      }
      suite.StateMachine = std::move(file.bytes);
      suite.IsYAMLTestOrchestrator = false;
      return {};
    }
    if (!hasYaml) {
      if (auto st = SaveStateMachineToFile(kDefaultTestOrchestrator, definitions); !st) {
        log_->Warn(fmt::format("unable to write default test orchestrator to file: {}", st.error().What()),
                   {F("suiteId", suiteId_), F("suiteVersion", version_), F("path", definitions)});
      }
    }
    auto file = ReadFile(yaml);
    if (file.err != 0) {
      log_->Error("unable to read test orchestrator", {F("suiteId", suiteId_), F("suiteVersion", version_), F("path", yaml)});
      return Failed(file.error);
    }
    if (auto config = orchestrator::ParseConfig(file.bytes); !config) {
      log_->Error("unable to validate test orchestrator against schema",
                  {F("suiteId", suiteId_), F("suiteVersion", version_), F("path", yaml), F("err", config.error())});
      return Fatal(base::Error::Wrap("The document is not compatible with schema.", config.error()));
    }
    suite.StateMachine = std::move(file.bytes);
    suite.IsYAMLTestOrchestrator = true;
    return {};
  }

  std::string suiteId_;
  std::string version_;
  logger::LoggerPtr log_;
};

}  // namespace

base::Status Scan(const std::string& root, std::map<std::string, types::SuitePtr, std::less<>>& suites) {
  auto log = logger::Default();
  auto entries = ReadDir(root);
  if (!entries) {
    log->Error("unable to read suites repository directory", {F("root", root), F("err", entries.error())});
    return base::Fail(entries.error());
  }
  for (const auto& e : *entries) {
    if (!e.isDir) continue;
    std::expected<types::SuitePtr, LoadError> loaded;
    size_t underscore = e.name.find('_');
    if (underscore == std::string::npos || e.name.find('_', underscore + 1) != std::string::npos) {
      loaded = std::unexpected(LoadError{
          base::Error(fmt::format("incorrect suite directory format: {}. Expected <suite>_<version>", e.name)), false});
    } else {
      SuiteLoader loader(e.name.substr(0, underscore), e.name.substr(underscore + 1));
      loaded = loader.Load(root, e.name);
    }
    if (loaded) {
      log->Debug("suite parsed", {F("suiteId", (*loaded)->Id), F("suiteVersion", (*loaded)->Version)});
      suites[e.name] = *loaded;
      continue;
    }
    const auto& failure = loaded.error();
    if (!failure.logged) log->Error("Unable to parse suite directory", {F("dir", e.name), F("err", failure.error)});
    if (failure.fatal) {
      return base::Fail(failure.error);
    }
  }
  return {};
}

}  // namespace vytrig::suite::detail

namespace vytrig::suite {

base::Status SaveStateMachineToFile(std::string_view content, const std::string& folder) {
  const std::string path = detail::Join(folder, "test_orchestrator.yaml");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return base::Fail(base::SysError("open", path, errno));
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return base::Fail(base::SysError("write", path, err));
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return base::Fail(base::SysError("close", path, errno));
  return {};
}

}  // namespace vytrig::suite
