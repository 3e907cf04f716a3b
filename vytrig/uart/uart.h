// A listener on a serial port of this machine: opens the port raw with the
// configured line settings (any baud rate), reads what arrived in pieces of
// at most 128 bytes, waiting at most one second for the first byte, and
// never writes. All operations may be called from any thread; they are
// serialised, so a Close waits for a read in progress (at most a second).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result/result.h"

namespace vytrig::uart {

inline constexpr std::uint8_t ParityNone = 'N';
inline constexpr std::uint8_t ParityOdd = 'O';
inline constexpr std::uint8_t ParityEven = 'E';

// Every field must be set (non-zero).
struct SerialConfig {
  std::string SerialPort;      // path of the port's device file
  unsigned int BaudRate = 0;   // bits per second
  unsigned int StopBits = 0;   // 1 or 2
  unsigned int Size = 0;       // data bits per character, 5 to 8
  std::uint8_t Parity = 0;     // ParityNone, ParityOdd or ParityEven
};

class Listener {
 public:
  virtual ~Listener() = default;
  // Succeeds when no port was ever opened; a second Close fails.
  virtual base::Status Close() = 0;
  // Closes a port opened earlier, then opens it anew; after a failure no
  // port is open.
  virtual base::Status Open() = 0;
  // The bytes that arrived, up to 128 and the caller's own; empty when
  // none arrived within a second (end of stream).
  virtual base::Result<std::string> Read() = 0;
  virtual base::Result<std::string> ReadString() = 0;
  // Closes the port when it is open; a port that is not open, or a close
  // the system reports as an invalid argument, is success.
  virtual base::Status CloseIfOpen() = 0;
};

// Checks that every field is set; the port is not opened.
base::Result<std::shared_ptr<Listener>> NewSerialListener(SerialConfig config);

}  // namespace vytrig::uart
