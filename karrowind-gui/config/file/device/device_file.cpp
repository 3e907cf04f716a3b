#include "karrowind-gui/config/file/device/device_file.h"

namespace karrowind::config::file::device {

base::Status File::Read() {
  auto doc = internal::ReadDocument(path_);
  if (!doc) return base::Fail(doc.error());
  if (!*doc) return {};
  return internal::DecodeFirst(**doc, data_);
}

base::Status File::Write() { return internal::Write(path_, internal::Json::array({internal::Encode(data_)})); }

}  // namespace karrowind::config::file::device
