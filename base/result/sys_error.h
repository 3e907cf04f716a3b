// The one form of a failed system call: "<op> <subject>: <reason>", the
// reason being the C library's text for the errno value ("open /x: No such
// file or directory"). Pure functions; safe from any thread.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "base/result/result.h"

namespace base {

// The C library's text for err. strerror_r keeps it safe from any thread.
inline std::string ErrnoText(int err) {
  char buf[256];
  return std::string(::strerror_r(err, buf, sizeof buf));
}

// "<op> <subject>: <reason>"; "<op>: <reason>" when subject is empty.
inline Error SysError(std::string_view op, std::string_view subject, int err) {
  std::string text(op);
  if (!subject.empty()) {
    text += ' ';
    text += subject;
  }
  return Error(text + ": " + ErrnoText(err));
}
inline Error SysError(std::string_view op, int err) { return SysError(op, {}, err); }

}  // namespace base
