// Read-only views onto the table for callers that enumerate it: a partition,
// one of its regions, one of its services, one endpoint slot of a service.
// Each can resolve, always within its own partition. Views are small values
// sharing the immutable table; any thread may use them.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "kez-sdk/kez/endpoints/resolver.h"

namespace kez::endpoints {

class Region;
class Service;
class Endpoint;

class Partition {
 public:
  Partition(std::string id, std::string dnsSuffix, std::shared_ptr<const partition> p)
      : id_(std::move(id)), dnsSuffix_(std::move(dnsSuffix)), p_(std::move(p)) {}

  const std::string& ID() const { return id_; }
  const std::string& DNSSuffix() const { return dnsSuffix_; }
  ResolveResult EndpointFor(std::string_view service, std::string_view region, OptionFuncs opts = {}) const;
  std::unordered_map<std::string, Region> Regions() const;
  // Always holds kuvometadata, which every partition answers.
  std::unordered_map<std::string, Service> Services() const;

 private:
  std::string id_;
  std::string dnsSuffix_;
  std::shared_ptr<const partition> p_;
};

class Region {
 public:
  Region(std::string id, std::string desc, std::shared_ptr<const partition> p)
      : id_(std::move(id)), desc_(std::move(desc)), p_(std::move(p)) {}

  const std::string& ID() const { return id_; }
  const std::string& Description() const { return desc_; }
  ResolveResult ResolveEndpoint(std::string_view service, OptionFuncs opts = {}) const;
  // Services with an explicit plain record for exactly this region.
  std::unordered_map<std::string, Service> Services() const;

 private:
  std::string id_;
  std::string desc_;
  std::shared_ptr<const partition> p_;
};

class Service {
 public:
  Service(std::string id, std::shared_ptr<const partition> p) : id_(std::move(id)), p_(std::move(p)) {}

  const std::string& ID() const { return id_; }
  ResolveResult ResolveEndpoint(std::string_view region, OptionFuncs opts = {}) const;
  // Regions of the partition with a plain record of this service.
  std::unordered_map<std::string, Region> Regions() const;
  // Every slot with a plain record, non-region slots included.
  std::unordered_map<std::string, Endpoint> Endpoints() const;

 private:
  std::string id_;
  std::shared_ptr<const partition> p_;
};

class Endpoint {
 public:
  Endpoint(std::string id, std::string serviceID, std::shared_ptr<const partition> p)
      : id_(std::move(id)), serviceID_(std::move(serviceID)), p_(std::move(p)) {}

  const std::string& ID() const { return id_; }
  const std::string& ServiceID() const { return serviceID_; }
  ResolveResult ResolveEndpoint(OptionFuncs opts = {}) const;

 private:
  std::string id_;
  std::string serviceID_;
  std::shared_ptr<const partition> p_;
};

}  // namespace kez::endpoints
