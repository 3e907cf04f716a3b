// Errors as values. An Error carries its full text, optionally a code that
// callers decide by, and, when it wraps another error, that cause;
// Wrap("context", cause) reads "context: cause" and keeps the cause's code
// visible to Is. Errors are immutable values and may be copied across threads.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace base {

// A kind of failure that callers tell apart. Each code is one constant,
// declared once beside the code that fails with it and compared by identity:
//   inline constexpr base::ErrorCode kTimedOut{"timed out"};
// The name only helps debugging; no caller decides by it.
class ErrorCode {
 public:
  constexpr explicit ErrorCode(const char* name) : name_(name) {}
  ErrorCode(const ErrorCode&) = delete;
  ErrorCode& operator=(const ErrorCode&) = delete;
  const char* Name() const { return name_; }

 private:
  const char* name_;
};

class Error {
 public:
  Error() = default;
  explicit Error(std::string text) : text_(std::move(text)) {}
  Error(std::string text, Error cause)
      : text_(std::move(text)), cause_(std::make_shared<const Error>(std::move(cause))) {}
  Error(const ErrorCode& code, std::string text) : text_(std::move(text)), code_(&code) {}
  Error(const ErrorCode& code, std::string text, Error cause)
      : text_(std::move(text)), code_(&code), cause_(std::make_shared<const Error>(std::move(cause))) {}

  // "context: <cause text>", keeping the cause attached.
  static Error Wrap(const std::string& context, Error cause) {
    std::string text = context + ": " + cause.text_;
    return Error(std::move(text), std::move(cause));
  }
  static Error Wrap(const ErrorCode& code, const std::string& context, Error cause) {
    std::string text = context + ": " + cause.text_;
    return Error(code, std::move(text), std::move(cause));
  }

  const std::string& What() const { return text_; }
  const Error* Cause() const { return cause_.get(); }

  // The code this error was made with, not its causes'; null when none.
  const ErrorCode* Code() const { return code_; }

  // Whether this error or any error it wraps carries code.
  bool Is(const ErrorCode& code) const {
    for (const Error* e = this; e; e = e->cause_.get()) {
      if (e->code_ == &code) return true;
    }
    return false;
  }

  // The innermost error of the chain.
  const Error& Root() const {
    const Error* e = this;
    while (e->cause_) e = e->cause_.get();
    return *e;
  }

  bool operator==(const Error& other) const { return text_ == other.text_; }

 private:
  std::string text_;
  const ErrorCode* code_ = nullptr;
  std::shared_ptr<const Error> cause_;
};

// A value or the error that stopped it. Dropping one unread is a warning:
// a failure must be handled or visibly ignored with (void).
template <typename T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result(const std::expected<T, Error>& e) : std::expected<T, Error>(e) {}
  Result(std::expected<T, Error>&& e) : std::expected<T, Error>(std::move(e)) {}
};
using Status = Result<void>;

inline std::unexpected<Error> Fail(std::string text) { return std::unexpected<Error>(Error(std::move(text))); }
inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> Fail(const std::string& context, Error cause) {
  return std::unexpected<Error>(Error::Wrap(context, std::move(cause)));
}
inline std::unexpected<Error> Fail(const ErrorCode& code, std::string text) {
  return std::unexpected<Error>(Error(code, std::move(text)));
}
inline std::unexpected<Error> Fail(const ErrorCode& code, const std::string& context, Error cause) {
  return std::unexpected<Error>(Error::Wrap(code, context, std::move(cause)));
}

}  // namespace base
