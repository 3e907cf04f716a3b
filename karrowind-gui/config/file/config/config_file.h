// The GUI's view of "config.json": the keys it edits and the five paths it
// always writes. A File holds one record and its path; it is made for one
// request and not shared between threads.
#pragma once

#include <memory>
#include <string>

#include "karrowind-gui/config/file/internal/json_file.h"

namespace karrowind::config::file::configfile {

struct LogConfig {
  std::string Location;
};
struct ConfigurationFiles {
  std::string Root;
  std::string Device;
};
struct Credentials {
  std::string Profile;
};
struct Auth {
  std::string Method;
  Credentials Creds;
};
struct Config {
  LogConfig Log;
  ConfigurationFiles ConfigFiles;
  std::string TestPath;
  std::string ReportPath;
  Auth AuthInfo;
  std::string KezRegion;
};

template <class V> void Fields(V& v, LogConfig& r) { v.Text("location", r.Location); }
template <class V> void Fields(V& v, ConfigurationFiles& r) {
  v.Text("root", r.Root);
  v.Text("device", r.Device);
}
template <class V> void Fields(V& v, Credentials& r) { v.Text("profile", r.Profile); }
template <class V> void Fields(V& v, Auth& r) {
  v.Text("method", r.Method);
  v.Record("credentials", r.Creds);
}
template <class V> void Fields(V& v, Config& r) {
  v.Record("log", r.Log);
  v.Record("configFiles", r.ConfigFiles);
  v.Text("testPath", r.TestPath);
  v.Text("reportPath", r.ReportPath);
  v.Record("auth", r.AuthInfo);
  v.Text("kezRegion", r.KezRegion);
}

class File : public internal::File {
 public:
  explicit File(std::string path) : path_(std::move(path)) {}
  Config& Get() { return data_; }
  // Reads the file, then sets the five paths the runner's layout fixes.
  base::Status Read() override;
  base::Status Write() override { return internal::Write(path_, internal::Encode(data_)); }
  base::Status Remove() override { return internal::Remove(path_); }

 private:
  std::string path_;
  Config data_;
};

inline std::unique_ptr<File> NewFile(std::string path) { return std::make_unique<File>(std::move(path)); }

}  // namespace karrowind::config::file::configfile
