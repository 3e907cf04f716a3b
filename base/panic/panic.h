// The system's "panic": an unexpected failure that unwinds the thread to its
// outermost handler. A Panic carries its value (a text, an error, or another
// value known only by its type name) and the stack trace of the throwing
// thread, captured when it is made.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <variant>

#include "base/result/result.h"

namespace base {

class Panic : public std::exception {
 public:
  struct Other {
    std::string typeName;  // e.g. "int"
    std::string text;      // the value's printed form
  };
  using Value = std::variant<std::string, Error, Other>;

  explicit Panic(std::string text);
  explicit Panic(Error error);
  explicit Panic(Other other);

  const Value& GetValue() const { return value_; }
  const std::string& StackTrace() const { return stack_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  Value value_;
  std::string what_;
  std::string stack_;
};

// The current thread's stack as text, one frame a line.
std::string CurrentStackTrace();

// Describes an exception that was not a Panic as a Panic value: a
// std::exception becomes a text, anything else an Other.
Panic AsPanic(std::exception_ptr e);

}  // namespace base
