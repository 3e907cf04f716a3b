#include "karrowind-gui/config/file/config/config_file.h"

namespace karrowind::config::file::configfile {

base::Status File::Read() {
  if (auto s = internal::Read(path_, data_); !s) return s;
  data_.Log.Location = "../logs/";
  data_.ConfigFiles.Root = "../configs";
  data_.ConfigFiles.Device = "../configs/device.json";
  data_.TestPath = "../tests/";
  data_.ReportPath = "../results/";
  return {};
}

}  // namespace karrowind::config::file::configfile
