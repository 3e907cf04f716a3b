#include "vytrig/vytserver/handlers/getDeviceListHandler/v1/types/types.h"

namespace vytrig::vytserver::handlers::getDeviceListHandler::v1::types {

base::Status GetDeviceListResponse::Encode(nlohmann::ordered_json& out) const {
  if (auto st = common::v1::types::ResponseBase::Encode(out); !st) return st;
  if (!Data) return {};
  using Json = nlohmann::ordered_json;
  Json d;
  d["deviceUnderTest"] = Data->DeviceUnderTest ? Json{{"deviceId", Data->DeviceUnderTest->DeviceId}} : Json();
  Json resources = Json::array();
  for (const auto& r : Data->Resources) {
    Json entry;
    if (r.Features) {
      Json features = Json::array();
      for (const auto& f : *r.Features) features.push_back({{"name", f.Name}, {"version", f.Version}});
      entry["features"] = std::move(features);
    } else {
      entry["features"] = nullptr;
    }
    entry["deviceId"] = r.DeviceId;
    resources.push_back(std::move(entry));
  }
  d["resources"] = std::move(resources);
  out["data"] = std::move(d);
  return {};
}

}  // namespace vytrig::vytserver::handlers::getDeviceListHandler::v1::types
