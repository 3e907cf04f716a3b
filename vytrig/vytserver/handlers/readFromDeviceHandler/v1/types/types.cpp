#include "vytrig/vytserver/handlers/readFromDeviceHandler/v1/types/types.h"

#include "base/base64/base64.h"

namespace vytrig::vytserver::handlers::readFromDeviceHandler::v1::types {

void ReadFromDeviceRequest::Decode(vytrig::common::httprest::FieldReader& in) {
  RequestBase::Decode(in);
  DecodeDevice(in);
  in.String("command", Command);
}

base::Status ReadFromDeviceResponseWrapper::Encode(nlohmann::ordered_json& out) const {
  if (auto st = common::v1::types::ResponseBase::Encode(out); !st) return st;
  if (!Data) return {};
  nlohmann::ordered_json d;
  d["bytes"] = Data->Bytes ? nlohmann::ordered_json(base::base64::Encode(*Data->Bytes)) : nlohmann::ordered_json();
  d["eof"] = Data->Eof;
  out["data"] = std::move(d);
  return {};
}

}  // namespace vytrig::vytserver::handlers::readFromDeviceHandler::v1::types
