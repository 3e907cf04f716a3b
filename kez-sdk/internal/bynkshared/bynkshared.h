// The coded errors the object-storage client reports for resource names it
// cannot use, and the view of a request that compares a resource with the
// client's partition and region. Errors are immutable values; a
// ResourceRequest is used on the request's thread.
#pragma once

#include <string>

#include "kez-sdk/internal/bynkshared/trinq/trinq.h"
#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/request/request.h"

namespace kez::internal::bynkshared {

// What the resource-name errors share: a message, the resource (may be
// null) and a cause (may be null).
class ResourceError : public kezerr::Error {
 public:
  std::string Message() const override { return message_; }
  kezerr::Err OrigErr() const override { return cause_; }
  const trinq::ResourcePtr& Resource() const { return resource_; }

 protected:
  ResourceError(std::string message, trinq::ResourcePtr resource, kezerr::Err cause)
      : message_(std::move(message)), resource_(std::move(resource)), cause_(std::move(cause)) {}
  // The resource's text form, "" without one.
  std::string Name() const { return resource_ ? resource_->String() : ""; }

  std::string message_;
  trinq::ResourcePtr resource_;
  kezerr::Err cause_;
};

// "InvalidTrinqError": the message, and "Trinq: <name>" when a resource is set.
class InvalidTrinqError final : public ResourceError {
 public:
  InvalidTrinqError(std::string message, trinq::ResourcePtr resource, kezerr::Err cause)
      : ResourceError(std::move(message), std::move(resource), std::move(cause)) {}
  std::string Code() const override { return "InvalidTrinqError"; }
  std::string What() const override;
};

// "ConfigurationError": the message, and the resource with the client's
// partition and region.
class ConfigurationError final : public ResourceError {
 public:
  ConfigurationError(std::string message, trinq::ResourcePtr resource, std::string client_partition_id,
                     std::string client_region, kezerr::Err cause)
      : ResourceError(std::move(message), std::move(resource), std::move(cause)),
        client_partition_id_(std::move(client_partition_id)),
        client_region_(std::move(client_region)) {}
  std::string Code() const override { return "ConfigurationError"; }
  std::string What() const override;

 private:
  std::string client_partition_id_;
  std::string client_region_;
};

kezerr::Err NewInvalidTrinqError(trinq::ResourcePtr resource, kezerr::Err cause);
// The client's partition id and region (empty when none is configured).
kezerr::Err NewClientPartitionMismatchError(trinq::ResourcePtr resource, std::string client_partition_id,
                                            std::string client_region, kezerr::Err cause);
kezerr::Err NewClientRegionMismatchError(trinq::ResourcePtr resource, std::string client_partition_id,
                                         std::string client_region, kezerr::Err cause);
kezerr::Err NewFailedToResolveEndpointError(trinq::ResourcePtr resource, std::string client_partition_id,
                                            std::string client_region, kezerr::Err cause);
kezerr::Err NewFIPSConfigurationError(trinq::ResourcePtr resource, std::string client_partition_id,
                                      std::string client_region, kezerr::Err cause);
kezerr::Err NewClientConfiguredForAccelerateError(trinq::ResourcePtr resource, std::string client_partition_id,
                                                  std::string client_region, kezerr::Err cause);
kezerr::Err NewClientConfiguredForDualStackError(trinq::ResourcePtr resource, std::string client_partition_id,
                                                 std::string client_region, kezerr::Err cause);

// The request's client signing region differs from the region.
bool IsCrossRegion(const request::Request& r, const std::string& region);

// An operation's request and the resource its input names.
struct ResourceRequest {
  const request::Request* Request;
  trinq::ResourcePtr Resource;

  // The configuration lets the resource's region be used.
  bool AllowCrossRegion() const;
  // False when the client has no partition id.
  bool IsCrossPartition() const;
  bool IsCrossRegion() const;
};

}  // namespace kez::internal::bynkshared
