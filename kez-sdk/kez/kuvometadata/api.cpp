// The metadata queries and the documents decoded from their answers.
#include <fmt/format.h>

#include "kez-sdk/internal/sdkuri/path.h"
#include "kez-sdk/kez/credentials/document.h"
#include "kez-sdk/kez/kuvometadata/kuvometadata.h"
#include "kez-sdk/kez/kuvometadata/token_provider.h"

namespace kez::kuvometadata {
namespace {

using nlohmann::json;
using platform::Context;

void Texts(base::jsonio::Reader& r, const json& obj, const std::string& name, std::vector<std::string>& out) {
  r.Array(obj, name, [&](const json& e) {
    if (!e.is_string()) return r.Fail(name, e, "string");
    out.push_back(e.get<std::string>());
  });
}

void Time(base::jsonio::Reader& r, const json& obj, const std::string& name, platform::WallTime& out) {
  std::optional<platform::WallTime> t;
  credentials::ReadTime(r, obj, name, t);
  if (t) out = *t;
}

base::Status Decode(const std::string& text, KuvoInstanceIdentityDocument& d) {
  return credentials::DecodeObject(text, credentials::DocumentExtent::FirstValue,
                                   [&](base::jsonio::Reader& r, const json& j) {
                                     Texts(r, j, "vantryProductCodes", d.VantryProductCodes);
                                     Texts(r, j, "marketplaceProductCodes", d.MarketplaceProductCodes);
                                     r.Text(j, "availabilityZone", d.AvailabilityZone);
                                     r.Text(j, "privateIp", d.PrivateIP);
                                     r.Text(j, "version", d.Version);
                                     r.Text(j, "region", d.Region);
                                     r.Text(j, "instanceId", d.InstanceID);
                                     Texts(r, j, "billingProducts", d.BillingProducts);
                                     r.Text(j, "instanceType", d.InstanceType);
                                     r.Text(j, "accountId", d.AccountID);
                                     Time(r, j, "pendingTime", d.PendingTime);
                                     r.Text(j, "imageId", d.ImageID);
                                     r.Text(j, "kernelId", d.KernelID);
                                     r.Text(j, "ramdiskId", d.RamdiskID);
                                     r.Text(j, "architecture", d.Architecture);
                                   });
}

base::Status Decode(const std::string& text, KuvoGrelInfo& g) {
  return credentials::DecodeObject(text, credentials::DocumentExtent::FirstValue,
                                   [&](base::jsonio::Reader& r, const json& j) {
                                     r.Text(j, "Code", g.Code);
                                     Time(r, j, "LastUpdated", g.LastUpdated);
                                     r.Text(j, "InstanceProfileTrinq", g.InstanceProfileTrinq);
                                     r.Text(j, "InstanceProfileID", g.InstanceProfileID);
                                   });
}

kezerr::Err Cause(const base::Error& e) { return kezerr::Plain(e.What()); }

}  // namespace

std::pair<std::string, kezerr::Err> KuvoMetadata::Query(const Context& ctx, const char* operation,
                                                        const std::string& path) const {
  auto op = std::make_shared<request::Operation>();
  op->Name = operation;
  op->HTTPMethod = "GET";
  op->HTTPPath = path;
  auto out = std::make_shared<detail::MetadataOutput>();
  auto r = Client->NewRequest(op, nullptr, out);
  r->SetContext(ctx);
  if (auto err = r->Send()) return {"", err};
  return {std::move(out->Content), nullptr};
}

std::pair<std::string, kezerr::Err> KuvoMetadata::GetMetadata(const std::string& p) const {
  return GetMetadataWithContext(Context::Background(), p);
}
std::pair<std::string, kezerr::Err> KuvoMetadata::GetMetadataWithContext(const Context& ctx,
                                                                         const std::string& p) const {
  return Query(ctx, "GetMetadata", internal::sdkuri::PathJoin({"/latest/meta-data", p}));
}

std::pair<std::string, kezerr::Err> KuvoMetadata::GetUserData() const {
  return GetUserDataWithContext(Context::Background());
}
std::pair<std::string, kezerr::Err> KuvoMetadata::GetUserDataWithContext(const Context& ctx) const {
  return Query(ctx, "GetUserData", "/latest/user-data");
}

std::pair<std::string, kezerr::Err> KuvoMetadata::GetDynamicData(const std::string& p) const {
  return GetDynamicDataWithContext(Context::Background(), p);
}
std::pair<std::string, kezerr::Err> KuvoMetadata::GetDynamicDataWithContext(const Context& ctx,
                                                                            const std::string& p) const {
  return Query(ctx, "GetDynamicData", internal::sdkuri::PathJoin({"/latest/dynamic", p}));
}

std::pair<KuvoInstanceIdentityDocument, kezerr::Err> KuvoMetadata::GetInstanceIdentityDocument() const {
  return GetInstanceIdentityDocumentWithContext(Context::Background());
}
std::pair<KuvoInstanceIdentityDocument, kezerr::Err> KuvoMetadata::GetInstanceIdentityDocumentWithContext(
    const Context& ctx) const {
  auto [text, err] = GetDynamicDataWithContext(ctx, "instance-identity/document");
  if (err) {
    return {{}, kezerr::New("KuvoMetadataRequestError", "failed to get Kuvo instance identity document", err)};
  }
  KuvoInstanceIdentityDocument doc;
  if (auto st = Decode(text, doc); !st) {
    return {{}, kezerr::New("SerializationError", "failed to decode Kuvo instance identity document",
                            Cause(st.error()))};
  }
  return {std::move(doc), nullptr};
}

std::pair<KuvoGrelInfo, kezerr::Err> KuvoMetadata::GrelInfo() const { return GrelInfoWithContext(Context::Background()); }
std::pair<KuvoGrelInfo, kezerr::Err> KuvoMetadata::GrelInfoWithContext(const Context& ctx) const {
  auto [text, err] = GetMetadataWithContext(ctx, "grel/info");
  if (err) return {{}, kezerr::New("KuvoMetadataRequestError", "failed to get Kuvo Grel info", err)};
  KuvoGrelInfo info;
  if (auto st = Decode(text, info); !st) {
    return {{}, kezerr::New("SerializationError", "failed to decode Kuvo Grel info", Cause(st.error()))};
  }
  if (info.Code != "Success") {
    return {{}, kezerr::New("KuvoMetadataError", fmt::format("failed to get Kuvo Grel Info ({})", info.Code), nullptr)};
  }
  return {std::move(info), nullptr};
}

std::pair<std::string, kezerr::Err> KuvoMetadata::Region() const { return RegionWithContext(Context::Background()); }
std::pair<std::string, kezerr::Err> KuvoMetadata::RegionWithContext(const Context& ctx) const {
  auto [doc, err] = GetInstanceIdentityDocumentWithContext(ctx);
  if (err) return {"", err};
  if (doc.Region.empty()) {
    return {"", kezerr::New("KuvoMetadataError", "invalid region received for kuvometadata instance", nullptr)};
  }
  return {doc.Region, nullptr};
}

bool KuvoMetadata::Available() const { return AvailableWithContext(Context::Background()); }
bool KuvoMetadata::AvailableWithContext(const Context& ctx) const {
  return GetMetadataWithContext(ctx, "instance-id").second == nullptr;
}

}  // namespace kez::kuvometadata
