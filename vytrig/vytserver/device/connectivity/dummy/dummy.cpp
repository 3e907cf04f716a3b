#include "vytrig/vytserver/device/connectivity/dummy/dummy.h"

namespace vytrig::vytserver::device::connectivity::dummy {

namespace {

class dummySerialRunner : public SerialRunner {
 public:
  base::Status Open(const logger::LoggerPtr&) override { return {}; }
  base::Status Close(const logger::LoggerPtr&) override { return {}; }
  // "bytes" null and "eof" false: nothing arrives, and nothing ends.
  base::Result<ReadFromDeviceResponse> Read(const logger::LoggerPtr&) override { return ReadFromDeviceResponse{}; }
};

class dummyConnection : public connectable::Connection {
 public:
  std::shared_ptr<SerialRunner> AsSerialRunner() override { return std::make_shared<dummySerialRunner>(); }
  std::shared_ptr<ShellRunner> AsShellRunner() override { return nullptr; }
  base::Status Disconnect() override { return {}; }
};

class dummyConnectionCreator : public connectable::ConnectionCreator {
 public:
  base::Result<std::shared_ptr<connectable::Connection>> Connect(const vytrig::device::types::Connectivity&,
                                                                 const std::vector<std::string>&) override {
    return std::make_shared<dummyConnection>();
  }
  base::Status Validate(const vytrig::device::types::Connectivity&) override { return {}; }
};

}  // namespace

std::shared_ptr<connectable::ConnectionCreator> NewConnectionCreator() {
  return std::make_shared<dummyConnectionCreator>();
}

}  // namespace vytrig::vytserver::device::connectivity::dummy
