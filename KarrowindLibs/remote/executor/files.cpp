// File operations of the remote executor, all through SFTP.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "KarrowindLibs/remote/executor/remote_executor.h"
#include "base/result/sys_error.h"
#include "vytrig/remote/remote_ssh/shell_quote.h"

namespace remote::executor {

namespace {

using remote_ssh::JoinPath;

// A local file for writing, as a stream.
class localWriter : public remote_ssh::Writer {
 public:
  explicit localWriter(int fd) : fd_(fd) {}
  base::Status Write(std::string_view data) override {
    while (!data.empty()) {
      ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return base::Fail(base::SysError("write", errno));
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }
  base::Status Close() override { return {}; }

 private:
  int fd_;
};

// The local folder's entries in name order, links not followed.
base::Result<std::vector<std::pair<std::string, bool>>> LocalEntries(const std::string& dir) {
  std::vector<std::pair<std::string, bool>> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    out.emplace_back(e.path().filename().string(), e.is_directory(ec) && !e.is_symlink(ec));
  }
  if (ec) return base::Fail("read " + dir + ": " + ec.message());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

base::Result<remote_ssh::SftpClient*> RemoteExecutor::Sftp() {
  if (!sftpClient_) return base::Fail("the remote executor has no SFTP client for file operations");
  return sftpClient_.get();
}

base::Status RemoteExecutor::CopyFileToRemote(const std::string& srcFilePath, const std::string& remoteFilePath) {
  auto sftp = Sftp();
  if (!sftp) return std::unexpected(sftp.error());
  auto dst = (*sftp)->Create(remoteFilePath);
  if (!dst) return std::unexpected(dst.error());
  auto src = remote_ssh::OpenFileReader(srcFilePath);
  if (!src) {
    (void)(*dst)->Close();
    return std::unexpected(src.error());
  }
  base::Status result;
  if (auto copied = (*dst)->ReadFrom(**src); !copied) {
    result = std::unexpected(copied.error());
  } else {
    struct stat st {};
    if (::stat(srcFilePath.c_str(), &st) != 0) {
      result = std::unexpected(base::SysError("stat", srcFilePath, errno));
    } else {
      result = (*dst)->Chmod(st.st_mode & 07777);
    }
  }
  src->reset();
  // A failed close may have lost what was written.
  auto closed = (*dst)->Close();
  if (result && !closed) return closed;
  return result;
}

base::Status RemoteExecutor::CopyFileFromRemote(const std::string& remoteSrcFilePath,
                                                const std::string& localDstFilePath) {
  auto sftp = Sftp();
  if (!sftp) return std::unexpected(sftp.error());
  int fd = ::open(localDstFilePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(base::SysError("open", localDstFilePath, errno));
  auto src = (*sftp)->Open(remoteSrcFilePath);
  if (!src) {
    ::close(fd);
    return std::unexpected(src.error());
  }
  base::Status result;
  localWriter out(fd);
  if (auto copied = (*src)->WriteTo(out); !copied) {
    result = std::unexpected(copied.error());
  } else if (auto info = (*src)->Stat(); !info) {
    result = std::unexpected(info.error());
  } else if (::fchmod(fd, info->Mode & 07777) != 0) {
    result = std::unexpected(base::SysError("chmod", localDstFilePath, errno));
  }
  (void)(*src)->Close();
  if (::close(fd) != 0 && result) return std::unexpected(base::SysError("close", localDstFilePath, errno));
  return result;
}

base::Status RemoteExecutor::CopyDirToRemote(const std::string& srcDirPath, const std::string& remotePath) {
  auto sftp = Sftp();
  if (!sftp) return std::unexpected(sftp.error());
  struct stat st {};
  if (::stat(srcDirPath.c_str(), &st) != 0) return std::unexpected(base::SysError("stat", srcDirPath, errno));
  if (!S_ISDIR(st.st_mode)) return base::Fail(srcDirPath + " is not a directory");
  if (!(*sftp)->Stat(remotePath)) {
    if (auto made = MkdirAll(remotePath); !made) return made;
  }
  auto entries = LocalEntries(srcDirPath);
  if (!entries) return std::unexpected(entries.error());
  for (const auto& [name, isDir] : *entries) {
    std::string src = JoinPath(srcDirPath, name);
    std::string dst = JoinPath(remotePath, name);
    if (isDir) {
      if (auto made = (*sftp)->Mkdir(dst); !made) return made;
      if (auto copied = CopyDirToRemote(src, dst); !copied) return copied;
    } else if (auto copied = CopyFileToRemote(src, dst); !copied) {
      return copied;
    }
  }
  return {};
}

base::Status RemoteExecutor::CopyDirFromRemote(const std::string& remoteSrcPath, const std::string& localDstPath) {
  auto sftp = Sftp();
  if (!sftp) return std::unexpected(sftp.error());
  auto info = (*sftp)->Stat(remoteSrcPath);
  if (!info) return std::unexpected(info.error());
  if (!info->IsDir()) return base::Fail(remoteSrcPath + " is not a directory");
  struct stat st {};
  if (::stat(localDstPath.c_str(), &st) != 0) {
    std::error_code ec;
    std::filesystem::create_directories(localDstPath, ec);
    if (ec) return base::Fail("mkdir " + localDstPath + ": " + ec.message());
  }
  auto entries = (*sftp)->ReadDir(remoteSrcPath);
  if (!entries) return std::unexpected(entries.error());
  for (const auto& e : *entries) {
    std::string src = JoinPath(remoteSrcPath, e.Name);
    std::string dst = JoinPath(localDstPath, e.Name);
    if (e.IsDir()) {
      if (::mkdir(dst.c_str(), 0777) != 0) return std::unexpected(base::SysError("mkdir", dst, errno));
      if (auto copied = CopyDirFromRemote(src, dst); !copied) return copied;
    } else if (auto copied = CopyFileFromRemote(src, dst); !copied) {
      return copied;
    }
  }
  return {};
}

base::Status RemoteExecutor::MkdirAll(const std::string& path) {
  auto sftp = Sftp();
  if (!sftp) return std::unexpected(sftp.error());
  if (auto info = (*sftp)->Stat(path)) {
    if (info->IsDir()) return {};
    return std::unexpected(base::SysError("mkdir", path, ENOTDIR));
  }
  std::string trimmed = path;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  auto slash = trimmed.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (auto parent = MkdirAll(trimmed.substr(0, slash)); !parent) return parent;
  }
  auto made = (*sftp)->Mkdir(path);
  if (made) return {};
  // Someone else may have made it meanwhile.
  if (auto info = (*sftp)->Lstat(path); info && info->IsDir()) return {};
  return made;
}

base::Status RemoteExecutor::RemoveFile(const std::string& remotePath) {
  auto sftp = Sftp();
  if (!sftp) return std::unexpected(sftp.error());
  return (*sftp)->Remove(remotePath);
}

base::Status RemoteExecutor::RemoveDirectory(const std::string& remotePath) {
  auto sftp = Sftp();
  if (!sftp) return std::unexpected(sftp.error());
  auto info = (*sftp)->Stat(remotePath);
  if (!info) return std::unexpected(info.error());
  if (!info->IsDir()) return base::Fail(remotePath + " is not a directory");
  auto entries = (*sftp)->ReadDir(remotePath);
  if (!entries) return std::unexpected(entries.error());
  for (const auto& e : *entries) {
    std::string p = JoinPath(remotePath, e.Name);
    auto removed = e.IsDir() ? RemoveDirectory(p) : (*sftp)->Remove(p);
    if (!removed) return removed;
  }
  return (*sftp)->RemoveDirectory(remotePath);
}

base::Status RemoteExecutor::WriteRemoteFile(const std::string& path, const std::string& data) {
  auto sftp = Sftp();
  if (!sftp) return std::unexpected(sftp.error());
  auto f = (*sftp)->Create(path);
  if (!f) return std::unexpected(f.error());
  auto written = (*f)->Write(data);
  (void)(*f)->Close();
  return written;
}

}  // namespace remote::executor
