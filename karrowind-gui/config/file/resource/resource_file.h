// The GUI's view of "resource.json": a list of pools of which the GUI
// keeps the first; in practice the file is only ever removed. A File is
// made for one request and not shared between threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "karrowind-gui/config/file/internal/json_file.h"

namespace karrowind::config::file::resource {

using internal::Absent;

struct Feature {
  std::string Name;
  std::string Version;
  int64_t JobSlots = 0;
};
struct Credentials {
  std::string User;
  std::string Password;
  std::string PrivateKeyPath;
};
struct Auth {
  std::string Method;
  Credentials Creds;
};
struct Connectivity {
  std::string Protocol;
  std::string Ip;
  std::optional<int64_t> Port;
  Auth AuthInfo;
};
struct Device {
  std::string Id;
  Connectivity Conn;
};
struct Pool {
  bool RemoveInsteadOfWrite = false;  // never serialised
  std::string Id;
  std::optional<std::vector<Feature>> Features;
  std::optional<std::vector<Device>> Devices;
};

template <class V> void Fields(V& v, Feature& r) {
  v.Text("name", r.Name);
  v.Text("version", r.Version);
  v.Int("jobSlots", r.JobSlots, /*omitZero=*/true);
}
template <class V> void Fields(V& v, Credentials& r) {
  v.Text("user", r.User);
  v.Text("password", r.Password, /*omitEmpty=*/true);
  v.Text("privKeyPath", r.PrivateKeyPath, /*omitEmpty=*/true);
}
template <class V> void Fields(V& v, Auth& r) {
  v.Text("method", r.Method);
  v.Record("credentials", r.Creds);
}
template <class V> void Fields(V& v, Connectivity& r) {
  v.Text("protocol", r.Protocol);
  v.Text("ip", r.Ip);
  v.OptInt("port", r.Port, Absent::Omit);
  v.Record("auth", r.AuthInfo);
}
template <class V> void Fields(V& v, Device& r) {
  v.Text("id", r.Id);
  v.Record("connectivity", r.Conn);
}
template <class V> void Fields(V& v, Pool& r) {
  v.Text("id", r.Id);
  v.List("features", r.Features);
  v.List("devices", r.Devices);
}

class File : public internal::File {
 public:
  explicit File(std::string path) : path_(std::move(path)) {}
  Pool& Get() { return data_; }
  // The first pool, then exactly one feature: "ble" version "4.2".
  base::Status Read() override;
  // Removes the file when RemoveInsteadOfWrite is set.
  base::Status Write() override;
  base::Status Remove() override { return internal::Remove(path_); }

 private:
  std::string path_;
  Pool data_;
};

inline std::unique_ptr<File> NewFile(std::string path) { return std::make_unique<File>(std::move(path)); }

}  // namespace karrowind::config::file::resource
