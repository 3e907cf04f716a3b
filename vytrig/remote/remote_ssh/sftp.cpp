#include "vytrig/remote/remote_ssh/sftp.h"

#include <fcntl.h>
#include <libssh/sftp.h>

#include <algorithm>
#include <set>

#include "vytrig/remote/remote_ssh/core.h"

namespace vytrig::remote::remote_ssh {

namespace {

using detail::Core;

std::string SftpReason(sftp_session sftp, ssh_session session) {
  switch (sftp ? sftp_get_error(sftp) : SSH_FX_FAILURE) {
    case SSH_FX_EOF: return "end of file";
    case SSH_FX_NO_SUCH_FILE: return "no such file or folder";
    case SSH_FX_PERMISSION_DENIED: return "permission denied";
    case SSH_FX_FAILURE: return "the server reported a failure";
    case SSH_FX_BAD_MESSAGE: return "the server did not understand the request";
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST: return "the connection is lost";
    case SSH_FX_OP_UNSUPPORTED: return "the server does not support this";
    case SSH_FX_FILE_ALREADY_EXISTS: return "it already exists";
    default: return detail::LibraryError(session, "the request failed").What();
  }
}

base::Error OpError(const std::string& op, const std::string& path, sftp_session sftp, ssh_session session) {
  return base::Error(op + " " + path + ": " + SftpReason(sftp, session));
}

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

FileInfo InfoOf(sftp_attributes a, const std::string& name) {
  FileInfo f;
  f.Name = a->name ? a->name : name;
  f.Size = a->size;
  f.Mode = static_cast<mode_t>(a->permissions);
  if ((f.Mode & S_IFMT) == 0) {
    switch (a->type) {
      case SSH_FILEXFER_TYPE_DIRECTORY: f.Mode |= S_IFDIR; break;
      case SSH_FILEXFER_TYPE_SYMLINK: f.Mode |= S_IFLNK; break;
      case SSH_FILEXFER_TYPE_REGULAR: f.Mode |= S_IFREG; break;
      default: break;
    }
  }
  return f;
}

// The SFTP session and its open files; all use the connection's lock.
struct SftpState {
  std::shared_ptr<Core> core;
  sftp_session sftp = nullptr;
  bool closed = false;
  std::set<sftp_file*> open;  // handles of files not yet closed

  ~SftpState() { (void)Shut(); }

  base::Status Shut() {
    return core->Run(
        [this](ssh_session) -> base::Status {
          if (closed) return {};
          closed = true;
          for (sftp_file* f : open) {
            sftp_close(*f);
            *f = nullptr;
          }
          open.clear();
          sftp_free(sftp);
          sftp = nullptr;
          return {};
        },
        true);
  }

  // Runs `fn` under the lock while the client is open.
  base::Status Do(const std::function<base::Status(ssh_session)>& fn) {
    return core->Run([&](ssh_session s) -> base::Status {
      if (closed) return base::Fail("the SFTP client is closed");
      return fn(s);
    });
  }
};

class sftpFile : public SftpFile {
 public:
  sftpFile(std::shared_ptr<SftpState> st, sftp_file f, std::string path)
      : st_(std::move(st)), f_(f), path_(std::move(path)) {
    st_->open.insert(&f_);
  }
  ~sftpFile() override { (void)Close(); }

  base::Status Chmod(mode_t mode) override {
    return st_->Do([&](ssh_session s) -> base::Status {
      if (sftp_chmod(st_->sftp, path_.c_str(), mode) != 0) return base::Fail(OpError("chmod", path_, st_->sftp, s));
      return {};
    });
  }

  base::Status Close() override {
    return st_->core->Run(
        [&](ssh_session s) -> base::Status {
          if (f_ == nullptr) return {};
          st_->open.erase(&f_);
          int rc = sftp_close(f_);
          f_ = nullptr;
          if (rc != SSH_NO_ERROR) return base::Fail(OpError("close", path_, st_->sftp, s));
          return {};
        },
        true);
  }

  std::string Name() const override { return path_; }

  base::Result<std::size_t> Read(std::span<char> buf) override {
    std::size_t got = 0;
    auto s = Do([&](ssh_session s) -> base::Status {
      ssize_t n = sftp_read(f_, buf.data(), std::min(buf.size(), kSftpMaxPacket));
      if (n < 0) return base::Fail(OpError("read", path_, st_->sftp, s));
      got = static_cast<std::size_t>(n);
      return {};
    });
    if (!s) return std::unexpected(s.error());
    return got;
  }

  base::Result<std::uint64_t> ReadFrom(Reader& in) override {
    std::uint64_t total = 0;
    char buf[kSftpMaxPacket];
    for (;;) {
      auto n = in.Read(buf);
      if (!n) return std::unexpected(n.error());
      if (*n == 0) return total;
      if (auto w = Write(std::string_view(buf, *n)); !w) return std::unexpected(w.error());
      total += *n;
    }
  }

  base::Result<std::uint64_t> Seek(std::int64_t offset, int whence) override {
    std::uint64_t at = 0;
    auto s = Do([&](ssh_session s) -> base::Status {
      std::int64_t base = 0;
      if (whence == SEEK_CUR) {
        base = static_cast<std::int64_t>(sftp_tell64(f_));
      } else if (whence == SEEK_END) {
        sftp_attributes a = sftp_fstat(f_);
        if (a == nullptr) return base::Fail(OpError("stat", path_, st_->sftp, s));
        base = static_cast<std::int64_t>(a->size);
        sftp_attributes_free(a);
      } else if (whence != SEEK_SET) {
        return base::Fail("seek " + path_ + ": bad origin");
      }
      if (base + offset < 0) return base::Fail("seek " + path_ + ": negative offset");
      at = static_cast<std::uint64_t>(base + offset);
      if (sftp_seek64(f_, at) != 0) return base::Fail(OpError("seek", path_, st_->sftp, s));
      return {};
    });
    if (!s) return std::unexpected(s.error());
    return at;
  }

  base::Result<FileInfo> Stat() override {
    FileInfo info;
    auto s = Do([&](ssh_session s) -> base::Status {
      sftp_attributes a = sftp_fstat(f_);
      if (a == nullptr) return base::Fail(OpError("stat", path_, st_->sftp, s));
      info = InfoOf(a, BaseName(path_));
      sftp_attributes_free(a);
      return {};
    });
    if (!s) return std::unexpected(s.error());
    return info;
  }

  base::Status Truncate(std::uint64_t size) override {
    return st_->Do([&](ssh_session s) -> base::Status {
      sftp_attributes_struct attr{};
      attr.flags = SSH_FILEXFER_ATTR_SIZE;
      attr.size = size;
      if (sftp_setstat(st_->sftp, path_.c_str(), &attr) != 0) {
        return base::Fail(OpError("truncate", path_, st_->sftp, s));
      }
      return {};
    });
  }

  base::Status Write(std::string_view data) override {
    while (!data.empty()) {
      std::size_t n = std::min(data.size(), kSftpMaxPacket);
      auto w = Do([&](ssh_session s) -> base::Status {
        if (sftp_write(f_, data.data(), n) != static_cast<ssize_t>(n)) {
          return base::Fail(OpError("write", path_, st_->sftp, s));
        }
        return {};
      });
      if (!w) return w;
      data.remove_prefix(n);
    }
    return {};
  }

  base::Result<std::uint64_t> WriteTo(Writer& out) override {
    std::uint64_t total = 0;
    char buf[kSftpMaxPacket];
    for (;;) {
      auto n = Read(buf);
      if (!n) return std::unexpected(n.error());
      if (*n == 0) return total;
      if (auto w = out.Write(std::string_view(buf, *n)); !w) return std::unexpected(w.error());
      total += *n;
    }
  }

 private:
  base::Status Do(const std::function<base::Status(ssh_session)>& fn) {
    return st_->Do([&](ssh_session s) -> base::Status {
      if (f_ == nullptr) return base::Fail("the file " + path_ + " is closed");
      return fn(s);
    });
  }

  std::shared_ptr<SftpState> st_;
  sftp_file f_;
  std::string path_;
};

class sftpClient : public SftpClient {
 public:
  explicit sftpClient(std::shared_ptr<SftpState> st) : st_(std::move(st)) {}
  ~sftpClient() override { (void)Close(); }

  base::Status Chmod(const std::string& path, mode_t mode) override {
    return st_->Do([&](ssh_session s) -> base::Status {
      if (sftp_chmod(st_->sftp, path.c_str(), mode) != 0) return base::Fail(OpError("chmod", path, st_->sftp, s));
      return {};
    });
  }

  base::Status Close() override { return st_->Shut(); }

  base::Result<std::unique_ptr<SftpFile>> Create(const std::string& path) override {
    return OpenWith(path, O_WRONLY | O_CREAT | O_TRUNC, "create");
  }

  base::Result<FileInfo> Lstat(const std::string& path) override { return StatWith(path, true); }

  base::Status Mkdir(const std::string& path) override {
    return st_->Do([&](ssh_session s) -> base::Status {
      if (sftp_mkdir(st_->sftp, path.c_str(), 0755) != 0) return base::Fail(OpError("mkdir", path, st_->sftp, s));
      return {};
    });
  }

  base::Result<std::unique_ptr<SftpFile>> Open(const std::string& path) override {
    return OpenWith(path, O_RDONLY, "open");
  }

  base::Result<std::vector<FileInfo>> ReadDir(const std::string& path) override {
    std::vector<FileInfo> out;
    std::set<std::string> seen;
    auto s = st_->Do([&](ssh_session s) -> base::Status {
      sftp_dir dir = sftp_opendir(st_->sftp, path.c_str());
      if (dir == nullptr) return base::Fail(OpError("open", path, st_->sftp, s));
      // Some servers repeat an entry across listing replies; a folder holds
      // each name once.
      while (sftp_attributes a = sftp_readdir(st_->sftp, dir)) {
        FileInfo f = InfoOf(a, "");
        sftp_attributes_free(a);
        if (f.Name != "." && f.Name != ".." && seen.insert(f.Name).second) out.push_back(std::move(f));
      }
      bool complete = sftp_dir_eof(dir) != 0;
      sftp_closedir(dir);
      if (!complete) return base::Fail(OpError("read", path, st_->sftp, s));
      return {};
    });
    if (!s) return std::unexpected(s.error());
    return out;
  }

  base::Status Remove(const std::string& path) override {
    return st_->Do([&](ssh_session s) -> base::Status {
      if (sftp_unlink(st_->sftp, path.c_str()) != 0) return base::Fail(OpError("remove", path, st_->sftp, s));
      return {};
    });
  }

  base::Status RemoveDirectory(const std::string& path) override {
    return st_->Do([&](ssh_session s) -> base::Status {
      if (sftp_rmdir(st_->sftp, path.c_str()) != 0) return base::Fail(OpError("rmdir", path, st_->sftp, s));
      return {};
    });
  }

  base::Result<FileInfo> Stat(const std::string& path) override { return StatWith(path, false); }

 private:
  base::Result<std::unique_ptr<SftpFile>> OpenWith(const std::string& path, int flags, const char* op) {
    sftp_file f = nullptr;
    auto s = st_->Do([&](ssh_session s) -> base::Status {
      f = sftp_open(st_->sftp, path.c_str(), flags, 0644);
      if (f == nullptr) return base::Fail(OpError(op, path, st_->sftp, s));
      return {};
    });
    if (!s) return std::unexpected(s.error());
    std::unique_ptr<SftpFile> file;
    (void)st_->core->Run(
        [&](ssh_session) -> base::Status {
          file = std::make_unique<sftpFile>(st_, f, path);
          return {};
        },
        true);
    return file;
  }

  base::Result<FileInfo> StatWith(const std::string& path, bool lstat) {
    FileInfo info;
    auto s = st_->Do([&](ssh_session s) -> base::Status {
      sftp_attributes a = lstat ? sftp_lstat(st_->sftp, path.c_str()) : sftp_stat(st_->sftp, path.c_str());
      if (a == nullptr) return base::Fail(OpError(lstat ? "lstat" : "stat", path, st_->sftp, s));
      info = InfoOf(a, BaseName(path));
      sftp_attributes_free(a);
      return {};
    });
    if (!s) return std::unexpected(s.error());
    return info;
  }

  std::shared_ptr<SftpState> st_;
};

}  // namespace

base::Result<std::shared_ptr<SftpClient>> NewSftpClient(Client& client) {
  auto core = client.CryptoSshClient();
  if (!core) return base::Fail("the client has no SSH connection to carry SFTP");
  auto st = std::make_shared<SftpState>();
  st->core = core;
  auto s = core->Run([&](ssh_session session) -> base::Status {
    st->sftp = sftp_new(session);
    if (st->sftp == nullptr) return base::Fail(detail::LibraryError(session, "the SFTP session could not be opened"));
    if (sftp_init(st->sftp) != SSH_OK) {
      auto e = base::Error("the server did not start SFTP: " + SftpReason(st->sftp, session));
      sftp_free(st->sftp);
      st->sftp = nullptr;
      return base::Fail(e);
    }
    return {};
  });
  if (!s) {
    st->closed = true;
    return std::unexpected(s.error());
  }
  return std::make_shared<sftpClient>(std::move(st));
}

}  // namespace vytrig::remote::remote_ssh
