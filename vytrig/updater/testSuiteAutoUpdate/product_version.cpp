#include "vytrig/updater/testSuiteAutoUpdate/product_version.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "base/process/process.h"
#include "base/strings/strings.h"
#include "vytrig/logger/logger.h"
#include "vytrig/updater/testSuiteAutoUpdate/suite_kind.h"

namespace vytrig::testSuiteAutoUpdate {
namespace {

// The names in the folder that begin with "quillon" and are not folders,
// in name order. The folder is listed rather than matched as a pattern, so
// a suite id or version can never widen the search.
std::vector<std::string> ToolNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* d = ::readdir(dir)) {
    std::string name = d->d_name;
    if (!name.starts_with("quillon")) continue;
    struct stat st {};
    if (::stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    names.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

ExecCommandFunc DefaultExecCommand() {
  return [](const std::string& program, const std::vector<std::string>& args) -> base::Result<CommandOutput> {
    auto out = std::make_shared<std::string>();
    base::process::SpawnOptions o;
    o.Program = program;
    o.Args = args;
    o.Stdout.Mode = base::process::OutputMode::Chunks;
    o.Stdout.Sink = [out](std::string_view piece) { out->append(piece); };
    auto child = base::process::Process::Spawn(std::move(o));
    if (!child) return base::Fail(child.error());
    base::process::ExitStatus status = (*child)->Wait();
    return CommandOutput{*out, status.Exited, status.Code, status.Signal};
  };
}

base::Result<std::string> ProductVersion::GetProductVersion(const std::string& SuiteId,
                                                            const std::string& SuiteVersion,
                                                            const std::string& poolID,
                                                            const std::string& userDataFile,
                                                            const config::Config& hostAgentConfig) {
  const std::string& root = hostAgentConfig.VytRootPath;
  const std::string folder = fmt::format("{}/tests/{}_{}/suite", root, SuiteId, SuiteVersion);
  auto names = ToolNames(folder);
  if (names.empty()) return base::Fail(kNotSupported, kProductNotSupported);
  std::string tool = folder + "/" + names.front();
  const std::string shortOS = OS->GetShortOS();
  for (size_t i = 1; i < names.size(); ++i) {
    std::string path = folder + "/" + names[i];
    if (path.find(shortOS) != std::string::npos) tool = path;
  }

  const std::string deviceFile = hostAgentConfig.ConfigFiles ? hostAgentConfig.ConfigFiles->Device : "";
  const std::string userData = fmt::format("{}/configs/{}", root, userDataFile);
  std::vector<std::string> args;
  switch (SuiteKindOf(SuiteId)) {
    case SuiteKind::Qavn: args = {"-device-configfile", deviceFile, "-pool-id", poolID}; break;
    case SuiteKind::Zlk: args = {"-userdata-configfile", userData}; break;
    case SuiteKind::Qavn2: args = {"-userdata-configfile", userData, "-device-configfile", deviceFile}; break;
    case SuiteKind::None: return base::Fail(kNotSupported, kProductNotSupported);
  }

  auto ran = ExecCommand(tool, args);
  if (!ran) {
    logger::Default()->Debug("Message from parsing product version: ");
    return base::Fail(ran.error());
  }
  if (!ran->Exited || ran->ExitCode != 0) {
    logger::Default()->Debug(fmt::format("Message from parsing product version: {}", ran->Stdout));
    if (!ran->Exited) return base::Fail(fmt::format("{} was ended by signal {}", tool, ran->Signal));
    return base::Fail(fmt::format("{} ended with exit status {}", tool, ran->ExitCode));
  }
  std::string version(base::strings::TrimSpace(ran->Stdout));
  if (version.empty()) return base::Fail("parsing product version retuned empty string");
  return version;
}

}  // namespace vytrig::testSuiteAutoUpdate
