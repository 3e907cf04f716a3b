// The base of every service client: merged configuration, service metadata,
// client-wide handler lists and retry policy, and the factory of its
// requests. A Client is read-only after construction and may be shared by
// any number of threads; each request works on its own copies.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/kez/client/metadata/client_info.h"
#include "kez-sdk/kez/config.h"
#include "kez-sdk/kez/request/request.h"

namespace kez::client {

// What a configuration provider hands a service constructor.
struct Config {
  std::shared_ptr<kez::Config> Config;
  request::Handlers Handlers;
  std::string PartitionID;
  std::string Endpoint;
  std::string SigningRegion;
  std::string SigningName;
  std::string ResolvedRegion;
  bool SigningNameDerived = false;
};

class ConfigProvider {
 public:
  virtual ~ConfigProvider() = default;
  virtual client::Config ClientConfig(const std::string& service_name, const std::vector<kez::Config>& cfgs) = 0;
};

class Client {
 public:
  std::shared_ptr<request::Retryer> Retryer;
  metadata::ClientInfo ClientInfo;
  kez::Config Config;
  request::Handlers Handlers;

  std::unique_ptr<request::Request> NewRequest(std::shared_ptr<request::Operation> op, request::ShapePtr params,
                                               request::ShapePtr data) const;
  // The request dump at the front of Send, the response dump at its back.
  void AddDebugHandlers();

  int MaxRetries() const { return Retryer->MaxRetries(); }
};

using Option = std::function<void(Client&)>;

std::shared_ptr<Client> New(kez::Config cfg, metadata::ClientInfo info, const request::Handlers& handlers,
                            const std::vector<Option>& options = {});

}  // namespace kez::client
