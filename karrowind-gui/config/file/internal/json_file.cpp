#include "karrowind-gui/config/file/internal/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/fileio/read_file.h"
#include "base/jsonio/json_writer.h"
#include "base/result/sys_error.h"

namespace karrowind::config::file::internal {

base::Result<std::optional<nlohmann::json>> ReadDocument(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::optional<nlohmann::json>();
    return base::Fail(base::SysError("open", path, errno));
  }
  auto text = base::fileio::ReadFile(path);
  if (!text) return base::Fail(text.error());
  auto doc = Parse(*text);
  if (!doc) return base::Fail(doc.error());
  return std::optional<nlohmann::json>(std::move(*doc));
}

base::Status Write(const std::string& path, const Json& doc) {
  std::string text = base::jsonio::Indented(doc, "    ");
  namespace fs = std::filesystem;
  std::string dir = fs::path(path).parent_path().string();
  if (dir.empty()) dir = ".";
  std::string tmpl = dir + "/." + fs::path(path).filename().string() + ".tmp-XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return base::Fail(base::SysError("open", path, errno));
  // mkostemp makes 0600; the file gets what a plain create would give it,
  // or the mode of the file it replaces.
  mode_t mode = 0666;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  auto fail = [&](const char* op) {
    int err = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    return base::Fail(base::SysError(op, path, err));
  };
  if (::fchmod(fd, mode) != 0) return fail("chmod");
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write");
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("write");
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return base::Fail(base::SysError("close", path, err));
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return base::Fail(base::SysError("rename", path, err));
  }
  return {};
}

base::Status Remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return base::Fail(base::SysError("remove", path, errno));
  return {};
}

}  // namespace karrowind::config::file::internal
