// Internal to the uart package and its tests: the termios2 record a
// SerialConfig asks for. Kept apart because the kernel's termios2 header
// clashes with <termios.h>, which includers of uart.h may use.
#pragma once

#include <asm/termbits.h>

#include "base/result/result.h"
#include "vytrig/uart/uart.h"

namespace vytrig::uart::detail {

// `current` with the configured speed, character size, parity and stop
// bits, raw, receiver on, modem lines and hardware flow control off, and
// reads that return the bytes there or after one second without any.
base::Result<termios2> LineSettings(const SerialConfig& config, termios2 current);

}  // namespace vytrig::uart::detail
