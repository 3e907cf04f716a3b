// Service metadata every client and request carries: names, endpoint and
// signing details. A plain value.
#pragma once

#include <string>

namespace kez::client::metadata {

struct ClientInfo {
  std::string ServiceName;
  std::string ServiceID;
  std::string APIVersion;
  std::string PartitionID;
  std::string Endpoint;
  std::string SigningName;
  std::string SigningRegion;
  std::string JSONVersion;
  std::string TargetPrefix;
  std::string ResolvedRegion;
};

}  // namespace kez::client::metadata
