// The standard-input relay: the process's standard input becomes the read
// end of a pipe that a relay thread fills line by line from the real input,
// so a prompt that timed out can release its own pending read by writing
// into the pipe. Set up once per process; safe to call from any thread.
#pragma once

#include <cstddef>

namespace vytrig::cliutils {

// The write end of the relay's pipe, setting the relay up on the first call:
// the real standard input moves to a new descriptor, the pipe's read end
// takes descriptor 0, and a relay thread copies lines (without a carriage
// return before the newline; a line over 64 KiB ends the relay) until the
// real input ends. The write end stays open for the life of the process.
// Returns -1 when the pipe cannot be made.
int GetPipeConnectedToStdin();

// Longest line the relay and the prompt's reader accept.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

}  // namespace vytrig::cliutils
