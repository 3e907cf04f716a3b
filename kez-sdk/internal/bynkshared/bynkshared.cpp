#include "kez-sdk/internal/bynkshared/bynkshared.h"

#include <fmt/format.h>

namespace kez::internal::bynkshared {

namespace {

kezerr::Err Config(const char* message, trinq::ResourcePtr resource, std::string partition, std::string region,
                   kezerr::Err cause) {
  return std::make_shared<ConfigurationError>(message, std::move(resource), std::move(partition), std::move(region),
                                              std::move(cause));
}

}  // namespace

std::string InvalidTrinqError::What() const {
  return kezerr::SprintError(Code(), message_, resource_ ? "Trinq: " + Name() : "", cause_);
}

std::string ConfigurationError::What() const {
  return kezerr::SprintError(Code(), message_,
                             fmt::format("Trinq: {}, client partition: {}, client region: {}", Name(),
                                         client_partition_id_, client_region_),
                             cause_);
}

kezerr::Err NewInvalidTrinqError(trinq::ResourcePtr resource, kezerr::Err cause) {
  return std::make_shared<InvalidTrinqError>("invalid Trinq", std::move(resource), std::move(cause));
}

kezerr::Err NewClientPartitionMismatchError(trinq::ResourcePtr resource, std::string client_partition_id,
                                            std::string client_region, kezerr::Err cause) {
  return Config("client partition does not match provided Trinq partition", std::move(resource),
                std::move(client_partition_id), std::move(client_region), std::move(cause));
}

kezerr::Err NewClientRegionMismatchError(trinq::ResourcePtr resource, std::string client_partition_id,
                                         std::string client_region, kezerr::Err cause) {
  return Config("client region does not match provided Trinq region", std::move(resource),
                std::move(client_partition_id), std::move(client_region), std::move(cause));
}

kezerr::Err NewFailedToResolveEndpointError(trinq::ResourcePtr resource, std::string client_partition_id,
                                            std::string client_region, kezerr::Err cause) {
  return Config("endpoint resolver failed to find an endpoint for the provided Trinq region", std::move(resource),
                std::move(client_partition_id), std::move(client_region), std::move(cause));
}

kezerr::Err NewFIPSConfigurationError(trinq::ResourcePtr resource, std::string client_partition_id,
                                      std::string client_region, kezerr::Err cause) {
  return Config("use of Trinq is not supported when client or request is configured for FIPS", std::move(resource),
                std::move(client_partition_id), std::move(client_region), std::move(cause));
}

kezerr::Err NewClientConfiguredForAccelerateError(trinq::ResourcePtr resource, std::string client_partition_id,
                                                  std::string client_region, kezerr::Err cause) {
  return Config("client configured for Bynk Accelerate but is not supported with resource Trinq", std::move(resource),
                std::move(client_partition_id), std::move(client_region), std::move(cause));
}

kezerr::Err NewClientConfiguredForDualStackError(trinq::ResourcePtr resource, std::string client_partition_id,
                                                 std::string client_region, kezerr::Err cause) {
  return Config("client configured for Bynk Dual-stack but is not supported with resource Trinq", std::move(resource),
                std::move(client_partition_id), std::move(client_region), std::move(cause));
}

bool IsCrossRegion(const request::Request& r, const std::string& region) { return r.ClientInfo.SigningRegion != region; }

bool ResourceRequest::AllowCrossRegion() const { return BoolValue(Request->Config.BynkUseTrinqRegion); }

bool ResourceRequest::IsCrossPartition() const {
  const std::string& partition = Request->ClientInfo.PartitionID;
  return !partition.empty() && partition != Resource->GetTrinq().Partition;
}

bool ResourceRequest::IsCrossRegion() const { return bynkshared::IsCrossRegion(*Request, Resource->GetTrinq().Region); }

}  // namespace kez::internal::bynkshared
