#include "vytrig/vytutils/folder_checksum.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/result/sys_error.h"

namespace vytrig::vytutils {
namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

base::Result<MdCtx> NewSha384() {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha384(), nullptr) != 1) return base::Fail("sha384: cannot start digest");
  return ctx;
}

base::Result<std::string> Finish(EVP_MD_CTX* ctx) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx, md, &len) != 1) return base::Fail("sha384: cannot finish digest");
  return Hex(md, len);
}

// Depth-first, names in byte order, links not followed; every non-folder
// entry is collected by its full path.
base::Status Walk(const std::string& path, std::vector<std::string>& files) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return base::Fail(base::SysError("lstat", path, errno));
  if (!S_ISDIR(st.st_mode)) {
    files.push_back(path);
    return {};
  }
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return base::Fail(base::SysError("open", path, errno));
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  int readErr = errno;
  ::closedir(dir);
  if (readErr != 0) return base::Fail(base::SysError("readdirent", path, readErr));
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    std::string child = path;
    if (child.empty() || child.back() != '/') child += '/';
    child += name;
    if (auto s = Walk(child, files); !s) return s;
  }
  return {};
}

}  // namespace

base::Result<std::string> FileSha384(const std::string& filePath) {
  int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::Fail(base::SysError("open", filePath, errno));
  auto ctx = NewSha384();
  if (!ctx) {
    ::close(fd);
    return base::Fail(ctx.error());
  }
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return base::Fail(base::SysError("read", filePath, err));
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx->get(), buf.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  return Finish(ctx->get());
}

base::Result<std::string> StringSha384(const std::string& text) {
  if (text.empty()) return base::Fail("String can not be nil or Empty");
  auto ctx = NewSha384();
  if (!ctx) return base::Fail(ctx.error());
  EVP_DigestUpdate(ctx->get(), text.data(), text.size());
  return Finish(ctx->get());
}

base::Result<FolderChecksum> CalculateFolderChecksum(const std::string& folderPath, std::string* fileListOnError) {
  std::vector<std::string> files;
  if (auto s = Walk(folderPath, files); !s) return base::Fail(s.error());
  std::vector<std::pair<std::string, std::string>> lines;
  lines.reserve(files.size());
  for (const auto& full : files) {
    auto digest = FileSha384(full);
    if (!digest) return base::Fail(digest.error());
    std::string rel = full.starts_with(folderPath) ? full.substr(folderPath.size()) : full;
    lines.emplace_back(std::move(rel), std::move(*digest));
  }
  std::sort(lines.begin(), lines.end());
  std::string list;
  for (const auto& [rel, digest] : lines) list += rel + ": " + digest + "\n";
  std::replace(list.begin(), list.end(), '\\', '/');
  auto sum = StringSha384(list);
  if (!sum) {
    if (fileListOnError) *fileListOnError = list;
    return base::Fail(sum.error());
  }
  return FolderChecksum{std::move(*sum), std::move(list)};
}

}  // namespace vytrig::vytutils
