#include "vytrig/vytserver/device/connectivity/serial/serial.h"

#include <limits>

namespace vytrig::vytserver::device::connectivity::serial {

namespace {

class serialListener : public SerialListener {
 public:
  serialListener(std::shared_ptr<uart::Listener> listener, std::string port)
      : listener_(std::move(listener)), port_(std::move(port)) {}
  base::Status Close() override { return listener_->Close(); }
  base::Status Open() override { return listener_->Open(); }
  base::Result<std::string> Read() override { return listener_->Read(); }
  base::Result<std::string> ReadString() override { return listener_->ReadString(); }
  base::Status CloseIfOpen() override { return listener_->CloseIfOpen(); }
  const std::string& Port() const override { return port_; }

 private:
  std::shared_ptr<uart::Listener> listener_;
  std::string port_;
};

class serialListenerCreator : public SerialListenerCreator {
 public:
  base::Result<std::shared_ptr<SerialListener>> CreateSerialListener(
      const vytrig::device::types::Connectivity& c) override {
    if (c.SerialPort.empty()) return base::Fail("serial port cannot be an empty string");
    // A value past what the line settings hold saturates rather than wraps
    // into a plausible one; the port then refuses it when it opens.
    auto orDefault = [](uint64_t v, unsigned int def) {
      if (v == 0) return def;
      return v > std::numeric_limits<unsigned int>::max() ? std::numeric_limits<unsigned int>::max()
                                                          : static_cast<unsigned int>(v);
    };
    uart::SerialConfig config;
    config.SerialPort = c.SerialPort;
    config.BaudRate = orDefault(c.BaudRate, baudRateDefaultValue);
    config.StopBits = orDefault(c.StopBits, stopBitsDefaultValue);
    config.Size = orDefault(c.DataBitsSize, sizeDefaultValue);
    config.Parity = c.Parity == 0 ? parityDefaultValue : c.Parity;
    auto listener = uart::NewSerialListener(std::move(config));
    if (!listener) return std::unexpected(listener.error());
    return std::make_shared<serialListener>(std::move(*listener), c.SerialPort);
  }
};

// The serial connection is its own serial runner; it offers no shell.
class Connection : public connectable::Connection,
                   public SerialRunner,
                   public std::enable_shared_from_this<Connection> {
 public:
  explicit Connection(std::shared_ptr<SerialListener> listener) : serialListener_(std::move(listener)) {}

  std::shared_ptr<SerialRunner> AsSerialRunner() override { return shared_from_this(); }
  std::shared_ptr<ShellRunner> AsShellRunner() override { return nullptr; }

  base::Status Disconnect() override {
    if (auto s = serialListener_->CloseIfOpen(); !s) return base::Fail(Context("failed to close"), s.error());
    return {};
  }

  base::Status Open(const logger::LoggerPtr&) override {
    if (auto s = serialListener_->Open(); !s) return base::Fail(Context("failed to open"), s.error());
    return {};
  }

  base::Result<ReadFromDeviceResponse> Read(const logger::LoggerPtr&) override {
    auto bytes = serialListener_->Read();
    if (!bytes) return base::Fail(Context("failed to read from"), bytes.error());
    ReadFromDeviceResponse r;
    r.Eof = bytes->empty();
    r.Bytes = std::move(*bytes);
    return r;
  }

  base::Status Close(const logger::LoggerPtr&) override {
    if (auto s = serialListener_->Close(); !s) return base::Fail(Context("failed to close"), s.error());
    return {};
  }

 private:
  // "<verb> serial port '<port>'", the context of a failure's cause.
  std::string Context(const char* verb) const {
    return std::string(verb) + " serial port '" + serialListener_->Port() + "'";
  }

  std::shared_ptr<SerialListener> serialListener_;
};

class connectionCreator : public connectable::ConnectionCreator {
 public:
  explicit connectionCreator(std::shared_ptr<SerialListenerCreator> c) : listenerCreator_(std::move(c)) {}

  base::Result<std::shared_ptr<connectable::Connection>> Connect(const vytrig::device::types::Connectivity& c,
                                                                 const std::vector<std::string>&) override {
    auto listener = listenerCreator_->CreateSerialListener(c);
    if (!listener) return base::Fail("failed to create serial listener", listener.error());
    return std::make_shared<Connection>(std::move(*listener));
  }

  base::Status Validate(const vytrig::device::types::Connectivity& c) override {
    auto listener = listenerCreator_->CreateSerialListener(c);
    if (!listener) return base::Fail("failed to create serial listener", listener.error());
    return {};
  }

 private:
  std::shared_ptr<SerialListenerCreator> listenerCreator_;
};

}  // namespace

std::shared_ptr<SerialListenerCreator> NewSerialListenerCreator() { return std::make_shared<serialListenerCreator>(); }

std::shared_ptr<connectable::ConnectionCreator> NewConnectionCreator(
    std::shared_ptr<SerialListenerCreator> listenerCreator) {
  return std::make_shared<connectionCreator>(std::move(listenerCreator));
}

}  // namespace vytrig::vytserver::device::connectivity::serial
