#include "karrowind-gui/config/file/resource/resource_file.h"

namespace karrowind::config::file::resource {

base::Status File::Read() {
  auto doc = internal::ReadDocument(path_);
  if (!doc) return base::Fail(doc.error());
  if (*doc) {
    if (auto s = internal::DecodeFirst(**doc, data_); !s) return s;
  }
  data_.Features = std::vector<Feature>{Feature{"ble", "4.2", 0}};
  return {};
}

base::Status File::Write() {
  if (data_.RemoveInsteadOfWrite) return Remove();
  return internal::Write(path_, internal::Json::array({internal::Encode(data_)}));
}

}  // namespace karrowind::config::file::resource
