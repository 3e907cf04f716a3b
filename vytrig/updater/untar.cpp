#include "vytrig/updater/untar.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "base/result/sys_error.h"

namespace vytrig::updater {
namespace {

using Parts = std::vector<std::string>;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string Join(const Parts& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

Parts Split(const std::string& path) {
  Parts out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") out.push_back(std::move(part));
    start = slash + 1;
  }
  return out;
}

// The parts of an entry's name below the destination, or why the entry
// is refused.
base::Result<Parts> EntryParts(const std::string& name, const std::string& within) {
  if (name.empty()) return base::Fail("the archive holds an entry without a name");
  if (name.front() == '/') return base::Fail(fmt::format("archive entry \"{}\" has an absolute path", name));
  Parts parts = Split(name);
  for (const auto& p : parts) {
    if (p == "..") return base::Fail(fmt::format("archive entry \"{}\" contains \"..\"", name));
  }
  if (!parts.empty() && parts.front() != within) {
    return base::Fail(fmt::format("archive entry \"{}\" lies outside the folder \"{}\"", name, within));
  }
  return parts;
}

// A symbolic link's target resolved against the link's folder must stay
// below `within`; a hard link names its target from the archive's root.
base::Status CheckLink(const Parts& parts, const std::string& name, const char* symlink, const char* hardlink,
                       const std::string& within) {
  auto outside = [&](const std::string& target) {
    return base::Fail(
        fmt::format("archive entry \"{}\" links to \"{}\" outside the folder \"{}\"", name, target, within));
  };
  if (hardlink) {
    if (!EntryParts(hardlink, within) || Split(hardlink).empty()) return outside(hardlink);
    return {};
  }
  std::string target = symlink ? symlink : "";
  if (!target.empty() && target.front() == '/') return outside(target);
  Parts resolved(parts.begin(), parts.end() - 1);
  for (const auto& p : Split(target)) {
    if (p != "..") {
      resolved.push_back(p);
    } else if (resolved.empty()) {
      return outside(target);
    } else {
      resolved.pop_back();
    }
  }
  if (resolved.empty() || resolved.front() != within) return outside(target);
  return {};
}

class Extractor {
 public:
  Extractor(std::string dst, std::string within) : dst_(std::move(dst)), within_(std::move(within)) {}

  base::Status Run(const std::string& src) {
    root_ = Fd(::open(dst_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root_.get() < 0) return base::Fail(base::SysError("open", dst_, errno));
    Fd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));  // outlives the reader
    if (in.get() < 0) return base::Fail(base::SysError("open", src, errno));
    std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
    if (!a) return base::Fail("unable to start reading the test suite archive");
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_fd(a.get(), in.get(), 64 * 1024) != ARCHIVE_OK) {
      return base::Fail(fmt::format("{} is not a gzip-compressed tar archive: {}", src, ArchiveText(a.get())));
    }
    // Without the gzip layer the reader would take a plain tar as well.
    if (archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP) {
      return base::Fail(fmt::format("{} is not a gzip-compressed tar archive", src));
    }
    while (true) {
      archive_entry* entry = nullptr;
      int r = archive_read_next_header(a.get(), &entry);
      if (r == ARCHIVE_EOF) return {};
      if (r < ARCHIVE_WARN) return base::Fail(fmt::format("reading {}: {}", src, ArchiveText(a.get())));
      if (auto st = Entry(a.get(), entry); !st) return st;
    }
  }

 private:
  static std::string ArchiveText(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unreadable archive";
  }

  std::string PathOf(const Parts& parts) const { return parts.empty() ? dst_ : dst_ + "/" + Join(parts); }

  base::Status Entry(archive* a, archive_entry* entry) {
    const char* raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    auto parts = EntryParts(name, within_);
    if (!parts) return base::Fail(parts.error());
    const char* hardlink = archive_entry_hardlink(entry);
    const mode_t type = archive_entry_filetype(entry);
    if (hardlink || type == AE_IFLNK) {
      if (parts->empty()) return base::Fail(fmt::format("archive entry \"{}\" names the destination itself", name));
      return CheckLink(*parts, name, archive_entry_symlink(entry), hardlink, within_);
    }
    if (type == AE_IFDIR) return MakeDir(*parts);
    if (type != AE_IFREG) return {};
    if (parts->empty()) return base::Fail(fmt::format("archive entry \"{}\" names the destination itself", name));
    return WriteFile(a, *parts, archive_entry_perm(entry) & 0777);
  }

  // The folder at `parts`, opened without following links; with `create`,
  // missing folders are made on the way.
  base::Result<Fd> OpenDir(const Parts& parts, size_t count, bool create) const {
    Fd dir(::dup(root_.get()));
    if (dir.get() < 0) return base::Fail(base::SysError("open", dst_, errno));
    for (size_t i = 0; i < count; ++i) {
      const char* part = parts[i].c_str();
      int next = ::openat(dir.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0 && errno == ENOENT && create) {
        if (::mkdirat(dir.get(), part, 0755) != 0 && errno != EEXIST) {
          return base::Fail(base::SysError("mkdir", PathOf(Parts(parts.begin(), parts.begin() + i + 1)), errno));
        }
        next = ::openat(dir.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      if (next < 0) return base::Fail(base::SysError("open", PathOf(Parts(parts.begin(), parts.begin() + i + 1)), errno));
      dir = Fd(next);
    }
    return dir;
  }

  base::Status MakeDir(const Parts& parts) const {
    auto dir = OpenDir(parts, parts.size(), true);
    if (!dir) return base::Fail(dir.error());
    return {};
  }

  base::Status WriteFile(archive* a, const Parts& parts, mode_t mode) const {
    const std::string path = PathOf(parts);
    auto parent = OpenDir(parts, parts.size() - 1, false);
    if (!parent) return base::Fail(parent.error());
    Fd out(::openat(parent->get(), parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.get() < 0) return base::Fail(base::SysError("open", path, errno));
    char buf[64 * 1024];
    while (true) {
      la_ssize_t n = archive_read_data(a, buf, sizeof buf);
      if (n == 0) break;
      if (n < 0) return base::Fail(fmt::format("reading {}: {}", path, ArchiveText(a)));
      const char* p = buf;
      size_t left = static_cast<size_t>(n);
      while (left > 0) {
        ssize_t w = ::write(out.get(), p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return base::Fail(base::SysError("write", path, errno));
        p += w;
        left -= static_cast<size_t>(w);
      }
    }
    // A full disk may show itself only when the file is closed.
    if (::close(out.release()) != 0) return base::Fail(base::SysError("close", path, errno));
    return {};
  }

  std::string dst_;
  std::string within_;
  Fd root_;
};

}  // namespace

base::Status Untar(const std::string& dst, const std::string& src, const std::string& within) {
  return Extractor(dst, within).Run(src);
}

}  // namespace vytrig::updater
