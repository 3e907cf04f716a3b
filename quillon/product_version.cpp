#include "quillon/product_version.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/result/sys_error.h"
#include "quillon/command_line.h"

namespace quillon {
namespace {

base::Result<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::Fail(base::SysError("open", path, errno));
  std::string content;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return base::Fail(base::SysError("read", path, err));
    }
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace

std::string DefaultUserDataPath() {
  return (std::filesystem::path("..") / ".." / ".." / "configs" / "userdata.json").string();
}

base::Result<std::string> ReadProductVersion(const std::string& path) {
  auto content = ReadWholeFile(path);
  if (!content) return std::unexpected(content.error());

  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(*content);
  } catch (const nlohmann::json::exception& e) {
    return base::Fail(e.what());
  }
  // A top-level null decodes as an object without keys.
  if (doc.is_null()) doc = nlohmann::json::object();
  if (!doc.is_object()) {
    return base::Fail(std::string("cannot read user data: the top-level JSON value is ") + doc.type_name() +
                      ", not an object");
  }
  auto it = doc.find(kVersionKey);
  if (it == doc.end() || !it->is_string()) {
    return base::Fail(std::string("user data has no text value for the key \"") + kVersionKey + "\"");
  }
  return it->get<std::string>();
}

int Run(const std::string& program, const std::vector<std::string>& args, std::ostream& out,
        std::ostream& err) {
  ParseResult parsed = ParseCommandLine(args);
  switch (parsed.Outcome) {
    case ParseOutcome::Help:
      err << Usage(program);
      return 0;
    case ParseOutcome::Error:
      err << parsed.Error << "\n" << Usage(program);
      return 2;
    case ParseOutcome::Ok:
      break;
  }
  std::string path = parsed.Values.UserDataConfigFile;
  if (path.empty()) path = DefaultUserDataPath();

  auto version = ReadProductVersion(path);
  if (!version) {
    out << version.error().What() << "\n";
    return 1;
  }
  out << *version << "\n";
  return 0;
}

}  // namespace quillon
