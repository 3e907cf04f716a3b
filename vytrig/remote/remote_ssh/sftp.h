// Files of the far host over SFTP: a client on its own session of an SSH
// connection, and the files it opens. Requests are sent one at a time with
// at most 16384 bytes of data each. A client may be used from any thread;
// a file by one thread at a time. Closing the client does not close the
// SSH connection; after Close every call fails.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/remote/remote_ssh/client.h"
#include "vytrig/remote/remote_ssh/io.h"

namespace vytrig::remote::remote_ssh {

inline constexpr std::size_t kSftpMaxPacket = 16384;

struct FileInfo {
  std::string Name;  // the last element of the path
  std::uint64_t Size = 0;
  mode_t Mode = 0;  // type bits and permissions, as stat gives them
  bool IsDir() const { return S_ISDIR(Mode); }
};

class SftpFile {
 public:
  virtual ~SftpFile() = default;
  virtual base::Status Chmod(mode_t mode) = 0;
  virtual base::Status Close() = 0;
  virtual std::string Name() const = 0;
  // 0 at the end of the file.
  virtual base::Result<std::size_t> Read(std::span<char> buf) = 0;
  // Copies the whole stream into the file; the bytes copied.
  virtual base::Result<std::uint64_t> ReadFrom(Reader& in) = 0;
  // SEEK_SET, SEEK_CUR or SEEK_END; the new offset.
  virtual base::Result<std::uint64_t> Seek(std::int64_t offset, int whence) = 0;
  virtual base::Result<FileInfo> Stat() = 0;
  virtual base::Status Truncate(std::uint64_t size) = 0;
  virtual base::Status Write(std::string_view data) = 0;
  // Copies the whole file into the stream; the bytes copied.
  virtual base::Result<std::uint64_t> WriteTo(Writer& out) = 0;
};

class SftpClient {
 public:
  virtual ~SftpClient() = default;
  virtual base::Status Chmod(const std::string& path, mode_t mode) = 0;
  virtual base::Status Close() = 0;
  // Created, or truncated when it exists, for writing.
  virtual base::Result<std::unique_ptr<SftpFile>> Create(const std::string& path) = 0;
  // Does not follow a symbolic link.
  virtual base::Result<FileInfo> Lstat(const std::string& path) = 0;
  // One folder; its parent must exist.
  virtual base::Status Mkdir(const std::string& path) = 0;
  virtual base::Result<std::unique_ptr<SftpFile>> Open(const std::string& path) = 0;
  // In the server's order, without "." and "..".
  virtual base::Result<std::vector<FileInfo>> ReadDir(const std::string& path) = 0;
  virtual base::Status Remove(const std::string& path) = 0;
  // An empty folder.
  virtual base::Status RemoveDirectory(const std::string& path) = 0;
  virtual base::Result<FileInfo> Stat(const std::string& path) = 0;
};

base::Result<std::shared_ptr<SftpClient>> NewSftpClient(Client& client);

}  // namespace vytrig::remote::remote_ssh
