#include "vytrig/vytserver/handlers/copyToDeviceHandler/v1/types/types.h"

namespace vytrig::vytserver::handlers::copyToDeviceHandler::v1::types {

void CopyToDeviceRequest::Decode(vytrig::common::httprest::FieldReader& in) {
  RequestBase::Decode(in);
  DecodeDevice(in);
  in.String("sourcePath", SourcePath);
  in.String("targetPath", TargetPath);
  in.Bool("useSudo", UseSudo);
}

base::Status CopyToDeviceResponseWrapper::Encode(nlohmann::ordered_json& out) const {
  if (auto st = common::v1::types::ResponseBase::Encode(out); !st) return st;
  if (Data) out["data"] = nlohmann::ordered_json::object();
  return {};
}

}  // namespace vytrig::vytserver::handlers::copyToDeviceHandler::v1::types
