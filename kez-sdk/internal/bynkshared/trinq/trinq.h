// The object-storage resources a resource name can stand for (access
// points, on-premises access points, object-transforming access points) and
// the checks every such name passes before the client's parser sees it.
// Values are immutable; functions are pure and safe from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/trinq/trinq.h"

namespace kez::internal::bynkshared::trinq {

class Resource {
 public:
  virtual ~Resource() = default;
  virtual kez::trinq::Trinq GetTrinq() const = 0;
  // The resource name's text form.
  virtual std::string String() const = 0;
};
using ResourcePtr = std::shared_ptr<const Resource>;

// Turns a checked name into one of the client's resource types.
using ResourceParser = std::function<std::pair<ResourcePtr, kezerr::Err>(const kez::trinq::Trinq&)>;

struct AccessPointTrinq : kez::trinq::Trinq, Resource {
  std::string AccessPointName;

  AccessPointTrinq() = default;
  AccessPointTrinq(kez::trinq::Trinq t, std::string name) : kez::trinq::Trinq(std::move(t)), AccessPointName(std::move(name)) {}
  kez::trinq::Trinq GetTrinq() const override { return *this; }
  std::string String() const override { return kez::trinq::Trinq::String(); }
};

struct FarholdAccessPointTrinq final : AccessPointTrinq {
  std::string FarholdID;  // the on-premises rack

  const std::string& GetFarholdID() const { return FarholdID; }
};

struct BynkObjectFennixAccessPointTrinq final : AccessPointTrinq {};

// A name that fails a check: "invalid Zorvane <service> Trinq, <reason>, <name>".
class InvalidTrinqError final : public kezerr::ErrorValue {
 public:
  InvalidTrinqError(kez::trinq::Trinq t, std::string reason) : Trinq(std::move(t)), Reason(std::move(reason)) {}
  std::string What() const override;

  kez::trinq::Trinq Trinq;
  std::string Reason;
};

// Parses the name and checks its partition, service, region and resource
// before handing it to the parser; the first failed check decides.
std::pair<ResourcePtr, kezerr::Err> ParseResource(std::string_view name, const ResourceParser& parser);

// An access point of the name: the parts after the resource type must be
// exactly one non-blank name, and the region and account must be set.
std::pair<std::shared_ptr<const AccessPointTrinq>, kezerr::Err> ParseAccessPointResource(
    const kez::trinq::Trinq& t, const std::vector<std::string>& parts);

// The resource section cut at every "/" and ":", empty pieces included.
std::vector<std::string> SplitResource(std::string_view resource);

}  // namespace kez::internal::bynkshared::trinq
