#include "vytrig/vytserver/handlers/getDeviceListHandler/v1/handler.h"

namespace vytrig::vytserver::handlers::getDeviceListHandler::v1 {

namespace httprest = vytrig::common::httprest;

std::vector<types::ResourceDeviceInfo> globalResourceDeviceToResourceDeviceInfo(
    const std::vector<vytrig::device::types::GlobalResourceDevice>& resourceDevices) {
  std::vector<types::ResourceDeviceInfo> out;
  for (const auto& r : resourceDevices) {
    types::ResourceDeviceInfo info;
    info.DeviceId = r.Id;
    if (!r.Features.empty()) {
      info.Features.emplace();
      for (const auto& f : r.Features) info.Features->push_back({f->Name, f->Version});
    }
    out.push_back(std::move(info));
  }
  return out;
}

httprest::ProcessResult Handler::Process(httprest::HttpSessionBase&, types::GetDeviceListRequest& r) {
  auto list = ConnectableManager().ListDevices(r.UniqueId);
  if (!list) return {nullptr, list.error()};
  types::GetDeviceListResponseData data;
  if (list->DeviceUnderTest) data.DeviceUnderTest = types::DeviceUnderTestInfo{list->DeviceUnderTest->DeviceInfo().Id};
  std::vector<vytrig::device::types::GlobalResourceDevice> records;
  for (const auto& d : list->Resources) records.push_back(d->ResourceDeviceInfo());
  data.Resources = globalResourceDeviceToResourceDeviceInfo(records);
  auto res = std::make_unique<types::GetDeviceListResponse>();
  res->Data = std::move(data);
  return {std::move(res), std::nullopt};
}

}  // namespace vytrig::vytserver::handlers::getDeviceListHandler::v1
