// A file's mode in the short text form the system's messages show: the
// type letters ("d" folder, "L" link, "D" device, "p" named pipe, "S"
// socket, "u" setuid, "g" setgid, "c" character device, "t" sticky), then
// the nine permission letters, "-" where one is missing ("Dcrw-rw-rw-");
// a lone "-" stands in for no type letter ("-rw-r--r--").
// Stateless; safe from any thread.
#pragma once

#include <sys/types.h>

#include <string>

namespace base::fileio {

std::string FileModeText(mode_t mode);

}  // namespace base::fileio
