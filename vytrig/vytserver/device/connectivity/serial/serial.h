// The "uart" connectivity: a device's serial console read through a serial
// port of this machine. Connecting makes a listener from the record's
// settings (defaults 115200 baud, 8 data bits, 1 stop bit, no parity)
// without opening the port; test cases open, read and close it through
// readFromDevice. The runner never writes to the port. Creators are
// read-only and shared; a connection's steps may come from any thread and
// are serialised by its listener.
#pragma once

#include <memory>
#include <string>

#include "base/result/result.h"
#include "vytrig/device/types/types.h"
#include "vytrig/uart/uart.h"
#include "vytrig/vytserver/device/connectable/connectable.h"

namespace vytrig::vytserver::device::connectivity::serial {

inline constexpr unsigned int baudRateDefaultValue = 115200;
inline constexpr unsigned int stopBitsDefaultValue = 1;
inline constexpr unsigned int sizeDefaultValue = 8;
inline constexpr std::uint8_t parityDefaultValue = 'N';

// A uart listener with the port's path for messages.
class SerialListener : public uart::Listener {
 public:
  virtual const std::string& Port() const = 0;
};

class SerialListenerCreator {
 public:
  virtual ~SerialListenerCreator() = default;
  // "serial port cannot be an empty string" without "serialPort"; keys
  // that are missing or 0 take their defaults.
  virtual base::Result<std::shared_ptr<SerialListener>> CreateSerialListener(
      const vytrig::device::types::Connectivity& connectivity) = 0;
};

std::shared_ptr<SerialListenerCreator> NewSerialListenerCreator();

// The creator for protocol "uart".
std::shared_ptr<connectable::ConnectionCreator> NewConnectionCreator(
    std::shared_ptr<SerialListenerCreator> listenerCreator = NewSerialListenerCreator());

}  // namespace vytrig::vytserver::device::connectivity::serial
