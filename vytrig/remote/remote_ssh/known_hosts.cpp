#include "vytrig/remote/remote_ssh/known_hosts.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "base/base64/base64.h"
#include "base/fileio/read_file.h"

namespace vytrig::remote::remote_ssh::detail {

namespace {

std::mutex& KnownHostsMutex() {
  static std::mutex mu;
  return mu;
}

// The file's text; a missing file lists no host, any other failure is an
// error (a file that cannot be read must not let every server in).
base::Result<std::string> ReadKnownHosts(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return std::string();
  auto text = base::fileio::ReadFile(path);
  if (!text) return base::Fail("the known-hosts file cannot be read", text.error());
  return text;
}

// The keys the file lists for the host.
std::vector<HostPublicKey> KeysFor(const std::string& text, const std::string& name) {
  std::vector<HostPublicKey> keys;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    ssh_knownhosts_entry* entry = nullptr;
    if (ssh_known_hosts_parse_line(name.c_str(), line.c_str(), &entry) == SSH_OK && entry != nullptr) {
      if (auto k = ToHostPublicKey(entry->publickey)) keys.push_back(std::move(*k));
    }
    if (entry != nullptr) ssh_knownhosts_entry_free(entry);
  }
  return keys;
}

void Append(const std::string& path, const std::string& line) {
  std::error_code ec;
  std::filesystem::path p(path);
  if (p.has_parent_path() && !std::filesystem::exists(p.parent_path(), ec)) {
    std::filesystem::create_directories(p.parent_path(), ec);
    ::chmod(p.parent_path().c_str(), 0700);
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;  // the connection goes on without the entry
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

base::Result<HostPublicKey> ToHostPublicKey(ssh_key key) {
  char* b64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK || b64 == nullptr) {
    return base::Fail("the host key cannot be encoded");
  }
  auto blob = base::base64::Decode(b64);
  ssh_string_free_char(b64);
  if (!blob) return base::Fail("the host key cannot be encoded");
  HostPublicKey k;
  k.Blob = std::move(*blob);
  const char* type = ssh_key_type_to_char(ssh_key_type(key));
  k.Type = type ? type : "";
  return k;
}

std::string HostKeyAlgorithms(const std::vector<std::string>& keyTypes) {
  std::string out;
  auto add = [&](const std::string& a) {
    if (("," + out + ",").find("," + a + ",") != std::string::npos) return;
    if (!out.empty()) out += ",";
    out += a;
  };
  for (const auto& t : keyTypes) {
    if (t == "ssh-rsa") {
      add("rsa-sha2-512");
      add("rsa-sha2-256");
    }
    add(t);
  }
  return out;
}

std::string DefaultKnownHostsPath() {
  std::string home;
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  return home + "/.ssh/known_hosts";
}

std::string KnownHostName(const std::string& host, int port) {
  if (port == 22 || port == 0) return host;
  return "[" + host + "]:" + std::to_string(port);
}

HostKeyCallback PinnedKeyCallback(const HostPublicKey& pinned) {
  HostKeyCallback cb;
  cb.KeyTypes = {pinned.Type};
  cb.Verify = [pinned](const std::string& hostPort, const HostPublicKey& key) -> base::Status {
    if (key == pinned) return {};
    return base::Fail("the host key of " + hostPort + " (" + key.Type + ") is not the key pinned for it");
  };
  return cb;
}

HostKeyCallback KnownHostsCallback(const std::string& path, const std::string& host, int port) {
  HostKeyCallback cb;
  std::string name = KnownHostName(host, port);
  // Ask for the types the file already knows, so a server with several
  // keys shows the one on record.
  if (auto text = ReadKnownHosts(path)) {
    for (const auto& k : KeysFor(*text, name)) cb.KeyTypes.push_back(k.Type);
  }
  cb.Verify = [path, name](const std::string& hostPort, const HostPublicKey& key) -> base::Status {
    std::lock_guard lock(KnownHostsMutex());
    auto text = ReadKnownHosts(path);
    if (!text) {
      return base::Fail("cannot check the host key of " + hostPort + ": " + path + ": " + text.error().What());
    }
    auto known = KeysFor(*text, name);
    for (const auto& k : known) {
      if (k == key) return {};
    }
    if (!known.empty()) {
      return base::Fail("the host key of " + hostPort + " differs from the one " + path +
                        " lists for it: the host may have been replaced, or someone is in between");
    }
    std::string sep = text->empty() || text->back() == '\n' ? "" : "\n";
    Append(path, sep + name + " " + key.Line() + "\n");
    return {};
  };
  return cb;
}

}  // namespace vytrig::remote::remote_ssh::detail
